# shell_add_frontend(<target> <folder>): a library holding the embedded front-end table.
# Placeholder until the embedder lands: an empty table.
function(shell_add_frontend target folder)
  set(_source ${CMAKE_CURRENT_BINARY_DIR}/${target}_table.cpp)
  file(WRITE ${_source} "#include \"context/asset_table.h\"\nnamespace shell { AssetTable embedded_asset_table() { return {}; } }\n")
  add_library(${target} STATIC ${_source})
  target_link_libraries(${target} PUBLIC shell_core)
endfunction()
