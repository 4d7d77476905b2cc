# The Debian package: `cpack -G DEB` in a build directory gives
# logweed_<version>_<arch>.deb with the binary, the manual page and the
# examples that the install rules name. Included at the end of the
# top-level CMakeLists.txt, after every install rule. The package is made
# from a Release build (CMAKE_BUILD_TYPE=Release), the hardened one.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME logweed)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The LOGWEED developers")
set(CPACK_PACKAGE_CONTACT "LOGWEED developers <logweed@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "trims FidoNet mailer and BBS logs to their last days")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The long description; CPack puts the summary line above it and indents
# it as Debian's control file wants.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"LOGWEED keeps the last N days of the activity logs that FidoNet mailers,
tossers and BBS tools write (binkd, BinkleyTerm, D'Bridge, FrontDoor,
RemoteAccess, TosScan, FileMgr, Tick and EzyCom, and the husky tossers
hpt and htick, whose logs read as TosScan's) and drops everything
older. Unlike logrotate, it trims inside the one file, by the dates in
its lines, and keeps the log's name, permission bits, owner and group,
access control list and user attributes. It uses no file and works in
no directory that another user could have changed.

The trimmed-off lines can be written to a date-named file and packed by
an archiver such as zip, 7-Zip or arj, or appended to one compressed file
by gzip or xz. Masks drop unwanted lines from the kept part, and the
program adds its own entries to the log in the log's own format. A
configuration for each of these archivers, a cron line and a systemd
service and timer are included as examples.")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "zip | p7zip-full | arj | xz-utils")

# dpkg-shlibdeps (package dpkg-dev) computes the library dependencies;
# without it the two libraries the binary links are named by hand.
find_program(LOGWEED_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(LOGWEED_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.34), libgcc-s1 (>= 3.0), libstdc++6 (>= 11)")
endif()

# Debian's changelog, gzipped, and lintian's notes on the two tags it
# gives this package wrongly (packaging/lintian-overrides), placed where
# Debian keeps them.
if(LOGWEED_GZIP)
  set(logweed_changelog ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
  add_custom_command(OUTPUT ${logweed_changelog}
    COMMAND ${LOGWEED_GZIP} -9 -n -c ${CMAKE_CURRENT_SOURCE_DIR}/packaging/changelog > ${logweed_changelog}
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/packaging/changelog
    COMMENT "Compressing the Debian changelog")
  add_custom_target(logweed_changelog ALL DEPENDS ${logweed_changelog})
  install(FILES ${logweed_changelog} DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/packaging/lintian-overrides
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME logweed)

include(CPack)
