# Saves a document with one example program (WRITER OUTPUT), prints it with
# the reading example (READER) and checks the printed text against EXPECTED
# (lines that must appear, separated by '%').
file(REMOVE "${OUTPUT}")
execute_process(COMMAND "${WRITER}" "${OUTPUT}" RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${WRITER} exited with ${status}")
endif()
execute_process(COMMAND "${READER}" "${OUTPUT}" RESULT_VARIABLE status OUTPUT_VARIABLE printed ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${READER} exited with ${status}: ${errors}")
endif()
string(REPLACE "%" ";" expected "${EXPECTED}")
foreach(line IN LISTS expected)
  string(FIND "${printed}" "${line}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "\"${line}\" is missing from the output of ${READER}:\n${printed}")
  endif()
endforeach()
