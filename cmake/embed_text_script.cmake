# Turns a text file into a raw string literal. The delimiter is chosen so that it does not
# occur in the text.
file(READ ${INPUT} _text)
set(_delim "shell_text")
string(FIND "${_text}" ")${_delim}\"" _clash)
if(NOT _clash EQUAL -1)
  message(FATAL_ERROR "${INPUT} contains the raw-string delimiter")
endif()
set(_content "// Generated from ${INPUT}; do not edit.\n#include <string_view>\n\nnamespace ${NAMESPACE} {\n\nstd::string_view ${FUNCTION}() {\n  static constexpr std::string_view text = R\"${_delim}(${_text})${_delim}\";\n  return text;\n}\n\n}  // namespace ${NAMESPACE}\n")
# Written beside the output and copied only when different, like the other generators' output.
file(WRITE ${OUTPUT}.part "${_content}")
file(COPY_FILE ${OUTPUT}.part ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.part)
