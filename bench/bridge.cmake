shell_benchmark(bridge_bench ${CMAKE_CURRENT_LIST_DIR}/bridge_bench.cpp
                ${CMAKE_CURRENT_LIST_DIR}/allocation_counter.cpp)
