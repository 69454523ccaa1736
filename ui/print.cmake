# Printing the step display: the print sequence (no Qt) and the printer text channel on
# Qt PrintSupport. Included by ui/CMakeLists.txt, and by the print tests when the build
# has no Qt.
if(NOT TARGET kalvora_print_steps)
  add_library(kalvora_print_steps STATIC ${CMAKE_CURRENT_LIST_DIR}/print_steps.cpp)
  target_include_directories(kalvora_print_steps PUBLIC ${PROJECT_SOURCE_DIR})
  # Linked into the print module as well.
  set_target_properties(kalvora_print_steps PROPERTIES POSITION_INDEPENDENT_CODE ON
                                                      CXX_VISIBILITY_PRESET hidden)
endif()

# The printer channel is a module of its own that the window loads on its first print, so
# that Qt PrintSupport and CUPS (with gnutls, Kerberos, Avahi behind it) are not linked at
# every start. It lives in lib/<multiarch>/kalvora/ below the installation prefix (a private
# directory that the dynamic linker's cache does not cover), in the build tree as in the
# installed system; the window finds it relative to its own executable.
if(KALVORA_WITH_QT AND NOT TARGET kalvora_print)
  find_package(Qt6 REQUIRED COMPONENTS Gui PrintSupport)
  find_package(Cups REQUIRED)
  if(CMAKE_LIBRARY_ARCHITECTURE)
    set(KALVORA_PRINT_MODULE_DIR lib/${CMAKE_LIBRARY_ARCHITECTURE}/kalvora)
  else()
    set(KALVORA_PRINT_MODULE_DIR lib/kalvora)
  endif()
  add_library(kalvora_print MODULE ${CMAKE_CURRENT_LIST_DIR}/printer_channel.cpp)
  target_link_libraries(kalvora_print PRIVATE kalvora_print_steps Qt6::Gui Qt6::PrintSupport
                                              Cups::Cups)
  set_target_properties(kalvora_print PROPERTIES
    PREFIX ""
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/${KALVORA_PRINT_MODULE_DIR}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_link_options(kalvora_print PRIVATE -Wl,--no-undefined)
  install(TARGETS kalvora_print LIBRARY DESTINATION ${KALVORA_PRINT_MODULE_DIR})
  # The module's path as the window looks it up: relative to the directory of the program.
  file(RELATIVE_PATH KALVORA_PRINT_MODULE_PATH /prefix/${CMAKE_INSTALL_BINDIR}
       /prefix/${KALVORA_PRINT_MODULE_DIR}/kalvora_print.so)
  if(TARGET kalvora_window)
    add_dependencies(kalvora_window kalvora_print)
    target_compile_definitions(kalvora_window
                               PRIVATE KALVORA_PRINT_MODULE="${KALVORA_PRINT_MODULE_PATH}")
  endif()
endif()
