# The bare WebKitGTK program that the start-up benchmark compares the shell with.
add_executable(bare_webkit ${CMAKE_CURRENT_LIST_DIR}/bare_webkit.cpp)
target_link_libraries(bare_webkit PRIVATE PkgConfig::GTK PkgConfig::WEBKIT)
add_dependencies(benchmarks bare_webkit)
