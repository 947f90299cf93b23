# groff with every warning on must have nothing to say about the manual pages.
foreach(page ${PAGES})
  execute_process(COMMAND ${GROFF} -man -ww -z ${page}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0 OR NOT "${out}${err}" STREQUAL "")
    message(FATAL_ERROR "groff -man -ww -z ${page} (status ${status}):\n${out}${err}")
  endif()
endforeach()
