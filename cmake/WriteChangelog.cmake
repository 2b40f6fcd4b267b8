# Writes the package's changelog (Debian's format, one entry for the version being built)
# and compresses it as Debian wants: gzip -9 without a name or time stamp. Run with cmake -P:
#   -DSOURCE_DIR=<checkout> -DVERSION_FILE=<version.txt> -DOUTPUT=<changelog.gz>

file(STRINGS "${VERSION_FILE}" version LIMIT_COUNT 1)
# The date of the commit built, so the same commit gives the same file.
set(date "")
find_program(GIT git)
if(GIT AND EXISTS "${SOURCE_DIR}/.git")
  execute_process(COMMAND "${GIT}" -C "${SOURCE_DIR}" log -1 --format=%cD
                  OUTPUT_VARIABLE date OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
if(NOT date)
  string(TIMESTAMP date "%a, %d %b %Y %H:%M:%S +0000" UTC)
endif()

get_filename_component(folder "${OUTPUT}" DIRECTORY)
file(MAKE_DIRECTORY "${folder}")
string(REGEX REPLACE "\\.gz$" "" text_file "${OUTPUT}")
file(WRITE "${text_file}"
  "kelvora (${version}) unstable; urgency=medium\n\n"
  "  * Built from the Kelvora sources at version ${version}.\n\n"
  " -- Kelvora developers <developers@kelvora.org>  ${date}\n")
execute_process(COMMAND gzip -9nf "${text_file}" RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "cannot compress ${text_file}")
endif()
