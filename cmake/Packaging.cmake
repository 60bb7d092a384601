# Where `cmake --install` puts casesync, and the Debian package CPack makes
# of that (`cpack -G DEB`, or `make package`).
#
#   bin/                      casesync, casesync-appserver
#   lib/                      libpublicdll.so: hosts link against it
#   lib/casesync/             libcasesync.so, the plug-in a host loads, with
#                             casesync-host beside it, which loads the plug-in
#                             from its own folder as a host program does
#   include/casesync/         the C headers of the plug-in and the services
#   share/doc/casesync/       README, systemd and cron examples for unattended runs,
#                             the application server's systemd unit and MariaDB schema
#
# The static libraries behind the programs are not installed: the plug-in's C
# entry points and the services' C functions are the interface.
include(GNUInstallDirs)

set(CASESYNC_PLUGIN_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/casesync)

install(TARGETS casesync casesync-appserver RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
install(TARGETS publicdll LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime)
install(TARGETS casesync_plugin LIBRARY DESTINATION ${CASESYNC_PLUGIN_INSTALL_DIR} COMPONENT runtime)
install(TARGETS casesync-host RUNTIME DESTINATION ${CASESYNC_PLUGIN_INSTALL_DIR} COMPONENT runtime)

install(DIRECTORY ${CMAKE_CURRENT_LIST_DIR}/../include/casesync
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT runtime FILES_MATCHING PATTERN "*.h")
install(FILES ${CMAKE_CURRENT_LIST_DIR}/../README.md DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT runtime)
install(DIRECTORY ${CMAKE_CURRENT_LIST_DIR}/../packaging/systemd ${CMAKE_CURRENT_LIST_DIR}/../packaging/cron
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples COMPONENT runtime)
# The county schema for MariaDB behind casesync-appserver.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/../scripts/county-schema.mariadb.sql
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples COMPONENT runtime)

# The package. Only the top-level project packages, not a build (like the
# fuzz build) that adds this tree below its own.
if(PROJECT_IS_TOP_LEVEL)
  set(CPACK_PACKAGE_NAME casesync)
  set(CPACK_PACKAGE_VENDOR "casesync developers")
  set(CPACK_PACKAGE_CONTACT "casesync developers <casesync@example.org>")
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "case exchange of a childhood-immunisation information system")
  # One string: Debian folds the lines of the long description itself.
  string(CONCAT CPACK_PACKAGE_DESCRIPTION
      "casesync downloads the child case records that changed upstream and concern a vaccination unit, "
      "merges them into the unit's database, uploads what changed locally and forwards it along the "
      "reporting hierarchy. It contains the plug-in for the host application, the headless casesync "
      "command for unattended runs and the application server.")
  set(CPACK_RESOURCE_FILE_README ${CMAKE_CURRENT_LIST_DIR}/../README.md)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_STRIP_FILES ON)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION misc)
  # Library dependencies are read from the programs themselves; the ODBC
  # drivers are what a real SQL Server or the SQLite ODBC path needs.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/host)
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "tdsodbc, odbcinst")
  set(CPACK_DEBIAN_PACKAGE_SUGGESTS "libsqliteodbc, mariadb-server, odbc-mariadb")
  include(CPack)
endif()
