# Emitting an event beside many listeners on other events, against a hub that holds none.
shell_benchmark(events_bench ${CMAKE_CURRENT_LIST_DIR}/events_bench.cpp)
