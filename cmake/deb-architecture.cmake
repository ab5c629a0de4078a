# The .deb's Architecture is that of the programs, not of the machine that
# built them: a cross build's package holds the target's programs. The
# compiler says what it builds for (-dumpmachine: aarch64-linux-gnu) and
# dpkg-architecture gives dpkg's name for it (arm64); without dpkg-dev, the
# common names are mapped here.
function(door_deb_architecture out)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -dumpmachine OUTPUT_VARIABLE triple
                  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  find_program(DPKG_ARCHITECTURE_PROGRAM dpkg-architecture)
  set(arch)
  if(DPKG_ARCHITECTURE_PROGRAM)
    execute_process(COMMAND ${DPKG_ARCHITECTURE_PROGRAM} -t${triple} -qDEB_HOST_ARCH
                    OUTPUT_VARIABLE arch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
    if(failed)
      set(arch)
    endif()
  endif()
  if(NOT arch)
    string(REGEX REPLACE "-.*" "" cpu "${triple}")
    if(cpu STREQUAL "x86_64")
      set(arch amd64)
    elseif(cpu MATCHES "^i[3-6]86$")
      set(arch i386)
    elseif(cpu STREQUAL "aarch64")
      set(arch arm64)
    elseif(cpu MATCHES "^arm" AND triple MATCHES "hf$")
      set(arch armhf)
    elseif(cpu MATCHES "^arm")
      set(arch armel)
    elseif(cpu STREQUAL "powerpc64le")
      set(arch ppc64el)
    else()
      set(arch ${cpu})  # s390x, riscv64, ... are the same in both
    endif()
  endif()
  set(${out} ${arch} PARENT_SCOPE)
endfunction()
