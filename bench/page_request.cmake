# Serving a large script against the bare decoder, and lookups that miss.
shell_add_frontend(bench_frontend ${PROJECT_SOURCE_DIR}/tests/fixtures/frontend
                   FUNCTION bench_asset_table)
shell_benchmark(page_request_bench ${CMAKE_CURRENT_LIST_DIR}/page_request_bench.cpp)
target_link_libraries(page_request_bench PRIVATE bench_frontend PkgConfig::BROTLIENC)
