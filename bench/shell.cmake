# The benchmark build of the shell: the shipped program with a generated front end (a start
# page and two large scripts), the bare handlers of bare_scheme.cpp and the main-loop probe.
set(_bench_site ${CMAKE_CURRENT_BINARY_DIR}/bench_site)
set(_bench_site_files ${_bench_site}/index.html ${_bench_site}/bundle-9.js ${_bench_site}/bundle-10.js)
add_custom_command(
  OUTPUT ${_bench_site_files}
  COMMAND ${NODE_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/make_frontend.mjs ${_bench_site}
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/make_frontend.mjs
  COMMENT "Writing the benchmark front end"
  VERBATIM)
shell_add_frontend(bench_site_frontend ${_bench_site} FILES ${_bench_site_files})
add_executable(tarnivo_bench ${CMAKE_CURRENT_LIST_DIR}/shell_probe.cpp ${CMAKE_CURRENT_LIST_DIR}/bare_scheme.cpp
               ${CMAKE_CURRENT_LIST_DIR}/loop_probe.cpp)
target_link_libraries(tarnivo_bench PRIVATE shell_main bench_site_frontend)
add_dependencies(benchmarks tarnivo_bench)
