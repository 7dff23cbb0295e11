# Installation on Linux and the Debian package that `cpack -G DEB` makes from it (scripts/package.sh):
# the program as /usr/bin/dravolin-spammer, its desktop entry, icons and AppStream metadata, and
# the Debian documentation files and the manual page.
include(GNUInstallDirs)
set(_linux ${PROJECT_SOURCE_DIR}/src/linux)
set(_package dravolin-spammer)
set(_id com.dravolin.spammer)

install(PROGRAMS $<TARGET_FILE:dravolin_spammer> DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME ${_package})
# Without the debugging information, which is most of the built file.
install(CODE "execute_process(COMMAND ${CMAKE_STRIP} --strip-unneeded --remove-section=.comment
                              --remove-section=.note \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${_package}\"
                              COMMAND_ERROR_IS_FATAL ANY)")
install(FILES ${_linux}/${_id}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${_linux}/${_id}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY ${_linux}/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)

# Debian's documentation files and the manual page; the changelog and the page compressed without
# a time stamp, so that rebuilds give the same bytes.
set(_changelog ${CMAKE_BINARY_DIR}/changelog.gz)
set(_manual ${CMAKE_BINARY_DIR}/${_package}.1.gz)
foreach(_pair "changelog;${_changelog}" "${_package}.1;${_manual}")
    list(GET _pair 0 _source)
    list(GET _pair 1 _compressed)
    add_custom_command(OUTPUT ${_compressed}
                       COMMAND gzip -9 -n -c ${_linux}/${_source} > ${_compressed}
                       DEPENDS ${_linux}/${_source} VERBATIM)
endforeach()
add_custom_target(debian_docs ALL DEPENDS ${_changelog} ${_manual})
install(FILES ${_linux}/copyright ${_changelog}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${_package})
install(FILES ${_manual} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE _architecture
                OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(NOT _architecture)
    set(_architecture amd64)
endif()
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${_package})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_DEBIAN_FILE_NAME ${_package}_${PROJECT_VERSION}_${_architecture}.deb)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${_architecture})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER
    "DRAVOLIN SPAMMER maintainers <maintainers@users.noreply.c-seed-a440f86b.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "key and mouse auto-presser with human-like timing")
# The summary is the control file's first line; CPack indents these lines below it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "DRAVOLIN SPAMMER presses a list of keys and mouse buttons over and over, in
an order shuffled anew for each pass, with human-like hold times and delays.
Global hotkeys start and stop it from any X11 application; spamming can pause
while none of the chosen target windows is in front. Settings live in named
profiles in the per-user data folder.")
# The libraries from the program itself; the fonts that the theme falls back on by name.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, fonts-liberation2")
# Chinese, Japanese and Korean profile names: without a face that has them they show as boxes.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wqy-microhei")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
                                                GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
