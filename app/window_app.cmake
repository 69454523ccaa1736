# The window program, included by app/CMakeLists.txt.
find_package(Qt6 6.4 REQUIRED COMPONENTS Widgets)
add_executable(kalvora ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(kalvora PRIVATE kalvora_window)
install(TARGETS kalvora RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
