# shell_embed_text(<output.cpp> <namespace> <function> <file>): a C++ source whose function
# returns the file's text. The generator writes only when the text changed.
function(shell_embed_text output namespace function file)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${file} -DOUTPUT=${output} -DNAMESPACE=${namespace}
            -DFUNCTION=${function} -P ${PROJECT_SOURCE_DIR}/cmake/embed_text_script.cmake
    DEPENDS ${file} ${PROJECT_SOURCE_DIR}/cmake/embed_text_script.cmake
    COMMENT "Embedding ${file}")
endfunction()
