# Renders each manual page, as this build tree wrote it out, with groff -man
# -ww and fails on any warning or on a placeholder left unfilled.
foreach(page ${PAGES})
  file(STRINGS ${page} unfilled REGEX "@[A-Z_]+@")
  if(unfilled)
    message(FATAL_ERROR "${page}: placeholder left in: ${unfilled}")
  endif()
  execute_process(COMMAND ${GROFF} -t -man -ww -z ${page}
                  RESULT_VARIABLE status ERROR_VARIABLE warnings)
  if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
    message(FATAL_ERROR "${page}: groff says:\n${warnings}")
  endif()
endforeach()
