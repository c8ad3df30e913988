# Runs the native `tallis apply` of RULES on SAMPLE into EXPECTED and compares it byte for
# byte with ACTUAL, the movie the Windows component wrote.
execute_process(COMMAND ${NATIVE} apply ${SAMPLE} ${RULES} -o ${EXPECTED} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the native tallis apply failed: ${status}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${EXPECTED} ${ACTUAL}
  RESULT_VARIABLE different)
if(different)
  message(FATAL_ERROR "${ACTUAL} differs from the native build's ${EXPECTED}")
endif()
message(STATUS "${ACTUAL} equals ${EXPECTED}")
