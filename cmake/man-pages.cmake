# The manual pages name where the sample board is installed. Each page (a
# .in source has @DOOR_EXAMPLES_DIR@ in its text) is written out into `dir`
# with that path filled in, and gzipped beside it when `gzip` is given.
function(door_write_man_pages dir examples_dir gzip)
  set(DOOR_EXAMPLES_DIR ${examples_dir})
  foreach(source ${ARGN})
    get_filename_component(page ${source} NAME)
    string(REGEX REPLACE "\\.in$" "" page ${page})
    configure_file(${source} ${dir}/${page} @ONLY)
    if(gzip)
      execute_process(COMMAND ${gzip} -9nc ${dir}/${page} OUTPUT_FILE ${dir}/${page}.gz
                      RESULT_VARIABLE status)
      if(NOT status EQUAL 0)
        message(FATAL_ERROR "gzip ${dir}/${page}: failed")
      endif()
    endif()
  endforeach()
endfunction()
