# The Debian package, made by CPack from the build that is already there (./dev package):
# no second build of everything as a dpkg-buildpackage run would do. Dependencies come
# from dpkg-shlibdeps, not from a hand-kept list.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kelvora)
set(CPACK_PACKAGE_VENDOR "The Kelvora developers")
set(CPACK_PACKAGE_CONTACT "Kelvora developers <developers@kelvora.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "run environmental tests in a test chamber")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/package)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Run by name, not linked: opening and printing reports, PDF conversion.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, cups-client")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "libreoffice-writer-nogui")
# The long description; CPack puts the summary above it and indents it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Kelvora drives a test chamber's temperature, humidity and vibration
controllers along a test profile, records every reading against run time,
checks the readings against limits, and graphs, reports and exports the data.

The package holds the desktop program kelvora and kelvora-cli, a front end
without a desktop for scripts, supervising systems and unattended runs.")
# The version is read when cpack runs, so the package carries the build's version even
# when the build folder was configured several commits ago.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/PackageVersion.cmake)
set(CPACK_KELVORA_VERSION_FILE ${KELVORA_VERSION_TEXT})
include(CPack)
