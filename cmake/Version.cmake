# One version number for both programs, the About box and the package, taken from git at
# every build (cmake/WriteVersion.cmake). Only the two programs link it, so a new commit
# relinks them and not every test program.
set(KELVORA_VERSION_SOURCE ${CMAKE_BINARY_DIR}/generated/Version.cpp)
set(KELVORA_VERSION_TEXT ${CMAKE_BINARY_DIR}/generated/version.txt)
set(KELVORA_WRITE_VERSION
    ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DFALLBACK_VERSION=${PROJECT_VERSION}
    -DOUTPUT=${KELVORA_VERSION_SOURCE} -DTEXT_OUTPUT=${KELVORA_VERSION_TEXT}
    -P ${CMAKE_CURRENT_LIST_DIR}/WriteVersion.cmake)
execute_process(COMMAND ${KELVORA_WRITE_VERSION})
add_custom_target(kelvora_version_check COMMAND ${KELVORA_WRITE_VERSION}
                  BYPRODUCTS ${KELVORA_VERSION_SOURCE} ${KELVORA_VERSION_TEXT} VERBATIM)
add_library(kelvora_version STATIC ${KELVORA_VERSION_SOURCE})
add_dependencies(kelvora_version kelvora_version_check)
kelvora_include_root(version)
target_include_directories(kelvora_version PUBLIC ${KELVORA_INCLUDE_ROOT})
