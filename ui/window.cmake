# The window (Qt 6 Widgets), included by ui/CMakeLists.txt.
find_package(Qt6 6.4 REQUIRED COMPONENTS Widgets)

add_library(kalvora_window STATIC
  ${CMAKE_CURRENT_LIST_DIR}/main_window.h
  ${CMAKE_CURRENT_LIST_DIR}/main_window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/resources/kalvora_window.qrc)
set_target_properties(kalvora_window PROPERTIES AUTOMOC ON AUTORCC ON)
target_link_libraries(kalvora_window PUBLIC kalvora_step Qt6::Widgets)

# "&Drucken" prints through the print module (ui/print.cmake tells the window where it is).
if(EXISTS ${CMAKE_CURRENT_LIST_DIR}/print.cmake)
  include(${CMAKE_CURRENT_LIST_DIR}/print.cmake)
endif()

# The window icon, in the sizes the X11 window icon carries: drawn at build time from the
# packaging's SVG and stored as raw pixels, uncompressed, so that showing the window neither
# needs SVG support nor decodes an image.
find_program(KALVORA_RSVG_CONVERT rsvg-convert)
if(EXISTS ${PROJECT_SOURCE_DIR}/packaging/kalvora.svg AND KALVORA_RSVG_CONVERT)
  add_executable(kalvora_icon_pixels ${CMAKE_CURRENT_LIST_DIR}/resources/icon_pixels.cpp)
  target_link_libraries(kalvora_icon_pixels PRIVATE Qt6::Gui)
  set(icon_dir ${CMAKE_CURRENT_BINARY_DIR}/window_icon)
  set(icon_files "")
  foreach(size IN ITEMS 16 32 64 128)
    set(png ${icon_dir}/kalvora-${size}.png)
    set(pixels ${icon_dir}/kalvora-${size}.argb)
    add_custom_command(
      OUTPUT ${pixels}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${icon_dir}
      COMMAND ${KALVORA_RSVG_CONVERT} -w ${size} -h ${size} -o ${png}
              ${PROJECT_SOURCE_DIR}/packaging/kalvora.svg
      COMMAND kalvora_icon_pixels ${png} ${size} ${pixels}
      DEPENDS ${PROJECT_SOURCE_DIR}/packaging/kalvora.svg kalvora_icon_pixels
      COMMENT "Window icon ${size}x${size}"
      VERBATIM)
    list(APPEND icon_files ${pixels})
  endforeach()
  qt_add_resources(kalvora_window kalvora_icon PREFIX /kalvora/icon BASE ${icon_dir}
                   OPTIONS --no-compress FILES ${icon_files})
  target_compile_definitions(kalvora_window PRIVATE KALVORA_WITH_ICON=1)
else()
  message(WARNING "rsvg-convert not found: the window has no icon (scripts/deps.sh ui)")
endif()
