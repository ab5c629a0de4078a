# cpack, before it packs the staged files: the programs lose the .comment
# and .note sections that a plain strip leaves (the compiler's name), as
# Debian's dh_strip does.
file(GLOB programs "${CPACK_TEMPORARY_DIRECTORY}/usr/bin/*")
foreach(program ${programs})
  execute_process(COMMAND ${CPACK_DOOR_STRIP} --remove-section=.comment --remove-section=.note ${program}
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()
