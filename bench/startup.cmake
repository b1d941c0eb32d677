# The bare WebKitGTK program the shell is compared with, with the main-loop probe.
add_executable(bare_webkit ${CMAKE_CURRENT_LIST_DIR}/bare_webkit.cpp ${CMAKE_CURRENT_LIST_DIR}/bare_scheme.cpp
               ${CMAKE_CURRENT_LIST_DIR}/loop_probe.cpp)
target_link_libraries(bare_webkit PRIVATE PkgConfig::GTK PkgConfig::WEBKIT)
add_dependencies(benchmarks bare_webkit)
