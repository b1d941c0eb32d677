# Builds the page-request fuzz target with clang++ and runs it for a bounded number of inputs.
# Arguments: CLANGXX, SOURCES (list), INCLUDE, OUTPUT.
execute_process(
  COMMAND ${CLANGXX} -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -I${INCLUDE} ${SOURCES}
          -lbrotlidec -o ${OUTPUT}
  RESULT_VARIABLE _built)
if(NOT _built EQUAL 0)
  message(FATAL_ERROR "building the fuzz target failed")
endif()
execute_process(COMMAND ${OUTPUT} -runs=20000 -seed=1 RESULT_VARIABLE _ran)
if(NOT _ran EQUAL 0)
  message(FATAL_ERROR "the fuzz target found a fault")
endif()
