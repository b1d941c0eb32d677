# shell_add_frontend(<target> <folder> [FUNCTION <name>])
#
# A static library holding the embedded-file table of <folder>, reached through
# `shell::AssetTable shell::<name>()` (default `embedded_asset_table`). Give each table that
# links into one binary its own FUNCTION: the blob symbol is derived from it.
function(shell_add_frontend target folder)
  cmake_parse_arguments(ARG "" "FUNCTION" "" ${ARGN})
  if(NOT ARG_FUNCTION)
    set(ARG_FUNCTION embedded_asset_table)
  endif()
  get_filename_component(_folder "${folder}" ABSOLUTE)
  if(NOT IS_DIRECTORY "${_folder}")
    message(FATAL_ERROR "front-end folder '${_folder}' does not exist")
  endif()
  # The glob is re-checked on every build, so added and removed files re-run the embedder.
  file(GLOB_RECURSE _files CONFIGURE_DEPENDS LIST_DIRECTORIES false "${_folder}/*")
  set(_prefix ${CMAKE_CURRENT_BINARY_DIR}/${target})
  add_custom_command(
    OUTPUT ${_prefix}_table.cpp ${_prefix}_blob.cpp ${_prefix}.bin
    COMMAND shell_embed ${_folder} ${_prefix} ${ARG_FUNCTION}
    DEPENDS shell_embed ${_files}
    COMMENT "Embedding the front-end files of ${_folder}"
    VERBATIM)
  add_library(${target} STATIC ${_prefix}_table.cpp ${_prefix}_blob.cpp)
  # The assembler pulls the blob in by name; the compiler cannot see that dependency.
  set_source_files_properties(${_prefix}_blob.cpp PROPERTIES OBJECT_DEPENDS ${_prefix}.bin)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src)
endfunction()
