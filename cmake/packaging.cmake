# What `cmake --install` puts in place and the Debian package built from it with CPack.
# The version has one source, project(VERSION): the program's --version, the metainfo's
# release, the manual page and the package all take it from there.

include(GNUInstallDirs)

# Modes must not follow the umask of whoever checked the sources out.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(QUILLET_PACKAGING_DIR ${CMAKE_BINARY_DIR}/packaging)
configure_file(resources/com.quillhaus.app.metainfo.xml.in
               ${QUILLET_PACKAGING_DIR}/com.quillhaus.app.metainfo.xml @ONLY)
configure_file(resources/debian/quillet.1.in ${QUILLET_PACKAGING_DIR}/quillet.1 @ONLY)

# Debian wants manual pages and changelogs compressed at the highest level and without the
# name and time stamp gzip would record, so that the package is reproducible.
find_program(GZIP_PROGRAM gzip REQUIRED)
set(QUILLET_GZIPPED)
foreach(source IN ITEMS ${QUILLET_PACKAGING_DIR}/quillet.1
                        ${CMAKE_CURRENT_SOURCE_DIR}/resources/debian/changelog)
  get_filename_component(name ${source} NAME)
  add_custom_command(OUTPUT ${QUILLET_PACKAGING_DIR}/${name}.gz
                     COMMAND ${GZIP_PROGRAM} -9nc ${source} > ${QUILLET_PACKAGING_DIR}/${name}.gz
                     DEPENDS ${source} VERBATIM)
  list(APPEND QUILLET_GZIPPED ${QUILLET_PACKAGING_DIR}/${name}.gz)
endforeach()
add_custom_target(quillet_packaging_files ALL DEPENDS ${QUILLET_GZIPPED})

install(TARGETS quillet RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A stripped install (the package's) also drops the compilers' version notes, as Debian's own
# packaging does.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment
                            \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/quillet\"
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()")
install(FILES resources/quillet.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${QUILLET_PACKAGING_DIR}/com.quillhaus.app.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY resources/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES ${QUILLET_PACKAGING_DIR}/quillet.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES resources/debian/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quillet)
install(FILES ${QUILLET_PACKAGING_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quillet)

# The package: the build's own binary, stripped, under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillet)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "The Quillet developers <developers@quillhaus.example>")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "to-do widget for the desktop with a quick-entry hotkey
A small frameless board of today's tasks with coloured groups, urgent marks
and a history of completed tasks. Ctrl+Shift+Space opens a one-line quick
entry from anywhere; tasks left open move over to the next day. The board
can be pinned above other windows or down on the desktop and made
transparent to the mouse. Tasks are kept in a local SQLite file.")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Not linked, but the page's text falls back to them: Chinese, the marks, colour emoji.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-wqy-microhei, fonts-dejavu-core, fonts-noto-color-emoji")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
