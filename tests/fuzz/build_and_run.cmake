# Runs a fuzz target for a bounded number of inputs, from its seeds, after building it with
# clang++ when the build has no clang of its own.
# Arguments: BINARY, SEEDS (folder), DICT (file), SCRATCH (folder), ARGS (list); to build:
# CLANGXX, FLAGS (list), SOURCES (list), INCLUDES (list), LIBS (list).
if(CLANGXX)
  list(TRANSFORM INCLUDES PREPEND "-I")
  list(TRANSFORM LIBS PREPEND "-l")
  # Sources compile two at a time: execute_process runs the commands it is given side by side.
  set(_objects_dir ${BINARY}.objects)
  file(REMOVE_RECURSE ${_objects_dir})
  file(MAKE_DIRECTORY ${_objects_dir})
  set(_objects)
  set(_batch)
  list(LENGTH SOURCES _count)
  set(_index 0)
  foreach(_source IN LISTS SOURCES)
    get_filename_component(_name ${_source} NAME_WE)
    set(_object ${_objects_dir}/${_index}-${_name}.o)
    list(APPEND _objects ${_object})
    list(APPEND _batch COMMAND ${CLANGXX} -std=c++20 -O1 -g ${FLAGS} -pthread ${INCLUDES} -c
         ${_source} -o ${_object})
    math(EXPR _index "${_index} + 1")
    math(EXPR _parity "${_index} % 2")
    if(_parity EQUAL 0 OR _index EQUAL _count)
      execute_process(${_batch} RESULTS_VARIABLE _results)
      list(REMOVE_ITEM _results 0)
      if(_results)
        message(FATAL_ERROR "building the fuzz target failed")
      endif()
      set(_batch)
    endif()
  endforeach()
  execute_process(COMMAND ${CLANGXX} ${FLAGS} -pthread ${_objects} ${LIBS} -o ${BINARY}
                  RESULT_VARIABLE _linked)
  if(NOT _linked EQUAL 0)
    message(FATAL_ERROR "linking the fuzz target failed")
  endif()
endif()

# New inputs go to a scratch folder made afresh for each run, so that every run starts from
# the seeds alone and the seed folder stays as it is in the repository.
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH})
if(EXISTS ${DICT})
  list(APPEND ARGS -dict=${DICT})
endif()
execute_process(COMMAND ${BINARY} ${ARGS} ${SCRATCH} ${SEEDS} RESULT_VARIABLE _ran)
if(NOT _ran EQUAL 0)
  message(FATAL_ERROR "the fuzz target found a fault; the input that shows it is kept beside "
                      "${BINARY} (crash-*), replay it with: ${BINARY} <file>")
endif()
