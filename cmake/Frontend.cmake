# shell_add_frontend(<target> <folder> [FUNCTION <name>] [FILES <files...>])
#
# A static library holding the embedded-file table of <folder>, reached through
# `shell::AssetTable shell::<name>()` (default `embedded_asset_table`). Give each table that
# links into one binary its own FUNCTION: the blob symbol is derived from it. FILES names the
# folder's files when a build step writes them (the folder need not exist at configure time).
function(shell_add_frontend target folder)
  cmake_parse_arguments(ARG "" "FUNCTION" "FILES" ${ARGN})
  if(NOT ARG_FUNCTION)
    set(ARG_FUNCTION embedded_asset_table)
  endif()
  get_filename_component(_folder "${folder}" ABSOLUTE)
  if(ARG_FILES)
    set(_files ${ARG_FILES})
  elseif(NOT IS_DIRECTORY "${_folder}")
    message(FATAL_ERROR "front-end folder '${_folder}' does not exist")
  else()
    # The glob is re-checked on every build, so added and removed files re-run the embedder.
    file(GLOB_RECURSE _files CONFIGURE_DEPENDS LIST_DIRECTORIES false "${_folder}/*")
  endif()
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
