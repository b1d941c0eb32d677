# Builds a fuzz target with clang++ and runs it for a bounded number of inputs.
# Arguments: CLANGXX, SOURCES (list), INCLUDES (list), LIBS (list), OUTPUT, ARGS (list).
list(TRANSFORM INCLUDES PREPEND "-I")
list(TRANSFORM LIBS PREPEND "-l")
execute_process(
  COMMAND ${CLANGXX} -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -pthread ${INCLUDES}
          ${SOURCES} ${LIBS} -o ${OUTPUT}
  RESULT_VARIABLE _built)
if(NOT _built EQUAL 0)
  message(FATAL_ERROR "building the fuzz target failed")
endif()
execute_process(COMMAND ${OUTPUT} ${ARGS} RESULT_VARIABLE _ran)
if(NOT _ran EQUAL 0)
  message(FATAL_ERROR "the fuzz target found a fault")
endif()
