# Read by cpack: the package's version is the one the build wrote.
file(STRINGS "${CPACK_KELVORA_VERSION_FILE}" CPACK_PACKAGE_VERSION LIMIT_COUNT 1)
set(CPACK_DEBIAN_PACKAGE_VERSION "${CPACK_PACKAGE_VERSION}")
