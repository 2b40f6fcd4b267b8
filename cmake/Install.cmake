# Installation with the usual prefixes (cmake --install, and the Debian package that
# cmake/Package.cmake makes from it). The build folder gets the same layout under
# build/share/, so a program run from build/bin/ finds its shipped files as an installed
# one does, and nothing is ever written beside an executable.
include(GNUInstallDirs)
set(KELVORA_BUILD_SHARE ${CMAKE_BINARY_DIR}/share)
set(KELVORA_DIST ${CMAKE_SOURCE_DIR}/dist)

# The programs look for their shipped files at ../share/kelvora/ from their own folder.
if(NOT CMAKE_INSTALL_BINDIR STREQUAL "bin" OR NOT CMAKE_INSTALL_DATADIR STREQUAL "share")
  message(FATAL_ERROR "Kelvora finds its shipped files at ../share/kelvora/ from its bin/ folder: "
                      "keep CMAKE_INSTALL_BINDIR=bin and CMAKE_INSTALL_DATADIR=share")
endif()

set(KELVORA_BUILT_SHARE_FILES)

# Read-only shipped files: data/ becomes share/kelvora/.
file(GLOB_RECURSE KELVORA_DATA_FILES CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}/data ${CMAKE_SOURCE_DIR}/data/*)
foreach(file ${KELVORA_DATA_FILES})
  set(copy ${KELVORA_BUILD_SHARE}/kelvora/${file})
  add_custom_command(OUTPUT ${copy}
                     COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/data/${file} ${copy}
                     DEPENDS ${CMAKE_SOURCE_DIR}/data/${file} VERBATIM)
  list(APPEND KELVORA_BUILT_SHARE_FILES ${copy})
endforeach()
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/ DESTINATION ${CMAKE_INSTALL_DATADIR}/kelvora)

# Manual pages, compressed as Debian wants them (no name or time stamp in the gzip header).
set(KELVORA_MAN_PAGES kelvora-cli.1)
if(KELVORA_BUILD_GUI)
  list(APPEND KELVORA_MAN_PAGES kelvora.1)
endif()
foreach(page ${KELVORA_MAN_PAGES})
  set(compressed ${KELVORA_BUILD_SHARE}/man/man1/${page}.gz)
  add_custom_command(OUTPUT ${compressed}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${KELVORA_BUILD_SHARE}/man/man1
                     COMMAND sh -c "gzip -9n < \"$0\" > \"$1\"" ${KELVORA_DIST}/${page} ${compressed}
                     DEPENDS ${KELVORA_DIST}/${page} VERBATIM)
  list(APPEND KELVORA_BUILT_SHARE_FILES ${compressed})
  install(FILES ${compressed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

install(FILES ${KELVORA_DIST}/kelvora-cli.bash DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME kelvora-cli)

# The changelog names the version built, so it follows the version at every build.
set(KELVORA_CHANGELOG ${KELVORA_BUILD_SHARE}/doc/kelvora/changelog.gz)
add_custom_command(OUTPUT ${KELVORA_CHANGELOG}
                   COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DVERSION_FILE=${KELVORA_VERSION_TEXT}
                           -DOUTPUT=${KELVORA_CHANGELOG} -P ${CMAKE_CURRENT_LIST_DIR}/WriteChangelog.cmake
                   DEPENDS ${KELVORA_VERSION_TEXT} ${CMAKE_CURRENT_LIST_DIR}/WriteChangelog.cmake VERBATIM)
list(APPEND KELVORA_BUILT_SHARE_FILES ${KELVORA_CHANGELOG})
install(FILES ${KELVORA_DIST}/copyright ${KELVORA_CHANGELOG} DESTINATION ${CMAKE_INSTALL_DOCDIR})

install(TARGETS kelvora-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

if(KELVORA_BUILD_GUI)
  install(TARGETS kelvora RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${KELVORA_DIST}/org.kelvora.Kelvora.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${KELVORA_DIST}/org.kelvora.Kelvora.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  install(FILES ${KELVORA_DIST}/kelvora-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
          RENAME kelvora.xml)

  # The icon in the theme's sizes, drawn by the same code as the window icon.
  add_executable(kelvora-render-icons ${KELVORA_DIST}/render-icons.cpp ${CMAKE_SOURCE_DIR}/src/ui/AppIcon.cpp)
  target_include_directories(kelvora-render-icons PRIVATE ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(kelvora-render-icons PRIVATE Qt6::Gui)
  set_target_properties(kelvora-render-icons PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/dist)
  set(KELVORA_ICON_SIZES 16 22 24 32 48 64 128 256 512)
  set(KELVORA_ICONS)
  foreach(size ${KELVORA_ICON_SIZES})
    list(APPEND KELVORA_ICONS ${KELVORA_BUILD_SHARE}/icons/hicolor/${size}x${size}/apps/kelvora.png)
  endforeach()
  add_custom_command(OUTPUT ${KELVORA_ICONS}
                     COMMAND kelvora-render-icons ${KELVORA_BUILD_SHARE}/icons/hicolor ${KELVORA_ICON_SIZES}
                     DEPENDS kelvora-render-icons VERBATIM)
  list(APPEND KELVORA_BUILT_SHARE_FILES ${KELVORA_ICONS})
  install(DIRECTORY ${KELVORA_BUILD_SHARE}/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
endif()

add_custom_target(kelvora_share_files ALL DEPENDS ${KELVORA_BUILT_SHARE_FILES})
add_dependencies(kelvora_share_files kelvora_version_check)

include(${CMAKE_CURRENT_LIST_DIR}/Package.cmake)
