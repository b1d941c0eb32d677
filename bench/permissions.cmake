shell_benchmark(permissions_bench ${CMAKE_CURRENT_LIST_DIR}/permissions_bench.cpp)
