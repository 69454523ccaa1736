# The window (Qt 6 Widgets), included by ui/CMakeLists.txt.
find_package(Qt6 6.4 REQUIRED COMPONENTS Widgets)

add_library(kalvora_window STATIC
  ${CMAKE_CURRENT_LIST_DIR}/main_window.h
  ${CMAKE_CURRENT_LIST_DIR}/main_window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/resources/kalvora_window.qrc)
set_target_properties(kalvora_window PROPERTIES AUTOMOC ON AUTORCC ON)
target_link_libraries(kalvora_window PUBLIC kalvora_step Qt6::Widgets)

# "&Drucken" prints through the printer channel (ui/print.cmake links it to the window).
if(EXISTS ${CMAKE_CURRENT_LIST_DIR}/print.cmake)
  include(${CMAKE_CURRENT_LIST_DIR}/print.cmake)
endif()
if(TARGET kalvora_print)
  target_link_libraries(kalvora_window PUBLIC kalvora_print)
  target_compile_definitions(kalvora_window PRIVATE KALVORA_WITH_PRINT=1)
endif()

# The program's icon, when the packaging provides one.
if(EXISTS ${PROJECT_SOURCE_DIR}/packaging/kalvora.svg)
  qt_add_resources(kalvora_window kalvora_icon
    PREFIX /kalvora/icon
    BASE ${PROJECT_SOURCE_DIR}/packaging
    FILES ${PROJECT_SOURCE_DIR}/packaging/kalvora.svg)
endif()
