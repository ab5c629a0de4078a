# Renders each manual page with groff -man -ww and fails on any warning.
foreach(page ${PAGES})
  execute_process(COMMAND ${GROFF} -man -ww -z ${page}
                  RESULT_VARIABLE status ERROR_VARIABLE warnings)
  if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
    message(FATAL_ERROR "${page}: groff says:\n${warnings}")
  endif()
endforeach()
