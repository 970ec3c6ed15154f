# Makes the sample again into OUT and fails unless it is byte for byte the committed SAMPLE.
execute_process(COMMAND ${GENERATOR} ${OUT} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the generator failed (${rc})")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${SAMPLE} ${OUT} RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  message(FATAL_ERROR "${SAMPLE} is not what the generator makes (${OUT}); make it again with the "
                      "gearbox-exploded-sample target")
endif()
