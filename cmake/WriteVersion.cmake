# Writes the program's version into OUTPUT (a C++ source) and TEXT_OUTPUT (one line), each
# only when it changed, so an unchanged version rebuilds nothing. Run with cmake -P:
#   -DSOURCE_DIR=<checkout> -DFALLBACK_VERSION=<project version> -DOUTPUT=<file> -DTEXT_OUTPUT=<file>
#
# A checkout at a tag "v1.2" is "1.2"; five commits later "1.2+5.g<hash>". Before the first
# such tag the commit count keeps versions in order: "0.1+812.g<hash>". Without git (a
# tarball) it is the project's version. Every form is a valid Debian upstream version.

set(version "${FALLBACK_VERSION}")
find_program(GIT git)
if(GIT AND EXISTS "${SOURCE_DIR}/.git")
  execute_process(COMMAND "${GIT}" -C "${SOURCE_DIR}" describe --tags --long --match "v[0-9]*" --abbrev=10
                  OUTPUT_VARIABLE describe RESULT_VARIABLE describe_failed
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT describe_failed AND describe MATCHES "^v([0-9][0-9A-Za-z.~]*)-([0-9]+)-g([0-9a-f]+)$")
    if(CMAKE_MATCH_2 EQUAL 0)
      set(version "${CMAKE_MATCH_1}")
    else()
      set(version "${CMAKE_MATCH_1}+${CMAKE_MATCH_2}.g${CMAKE_MATCH_3}")
    endif()
  else()
    execute_process(COMMAND "${GIT}" -C "${SOURCE_DIR}" rev-list --count HEAD
                    OUTPUT_VARIABLE count RESULT_VARIABLE count_failed
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    execute_process(COMMAND "${GIT}" -C "${SOURCE_DIR}" rev-parse --short=10 HEAD
                    OUTPUT_VARIABLE hash RESULT_VARIABLE hash_failed
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(NOT count_failed AND NOT hash_failed AND count MATCHES "^[0-9]+$" AND hash MATCHES "^[0-9a-f]+$")
      set(version "${FALLBACK_VERSION}+${count}.g${hash}")
    endif()
  endif()
endif()

function(write_if_changed file content)
  if(EXISTS "${file}")
    file(READ "${file}" old)
    if(old STREQUAL content)
      return()
    endif()
  endif()
  file(WRITE "${file}" "${content}")
endfunction()

write_if_changed("${OUTPUT}"
  "// Written by cmake/WriteVersion.cmake at build time.\n#include \"version/Version.h\"\n\nnamespace kelvora {\n\nstd::string_view ProgramVersion() { return \"${version}\"; }\n\n}  // namespace kelvora\n")
write_if_changed("${TEXT_OUTPUT}" "${version}\n")
