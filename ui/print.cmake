# Printing the step display: the print sequence (no Qt) and the printer text channel on
# Qt PrintSupport. Included by ui/CMakeLists.txt, and by the print tests when the build
# has no Qt.
if(NOT TARGET kalvora_print_steps)
  add_library(kalvora_print_steps STATIC ${CMAKE_CURRENT_LIST_DIR}/print_steps.cpp)
  target_include_directories(kalvora_print_steps PUBLIC ${PROJECT_SOURCE_DIR})
endif()

if(KALVORA_WITH_QT AND NOT TARGET kalvora_print)
  find_package(Qt6 REQUIRED COMPONENTS Gui PrintSupport)
  find_package(Cups REQUIRED)
  add_library(kalvora_print STATIC ${CMAKE_CURRENT_LIST_DIR}/printer_channel.cpp)
  target_link_libraries(kalvora_print PUBLIC kalvora_print_steps PRIVATE Qt6::Gui
                        Qt6::PrintSupport Cups::Cups)
  if(TARGET kalvora_window)
    target_link_libraries(kalvora_window PUBLIC kalvora_print)
  endif()
endif()
