# What the program installs beside its binaries (the system's settings, the
# menu entry, the icon, the manual pages, the package's documents) and the
# Debian package that CPack makes of it all (scripts/package.sh).
set(packaging ${PROJECT_SOURCE_DIR}/packaging)
set(made ${PROJECT_BINARY_DIR}/packaging)

# The system's settings: a configuration file, kept on upgrade (conffiles).
install(FILES host/app/qlhost.ini DESTINATION ${QL_SYSTEM_SETTINGS_DIR})

install(FILES ${packaging}/qlhost.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# The icon: the drawing, and the sizes desktops ask for rendered from it.
find_program(QL_RSVG_CONVERT rsvg-convert REQUIRED)
install(FILES ${packaging}/qlhost.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
set(made_files)
foreach(size 16 22 24 32 48 64 128 256)
  set(png ${made}/icons/${size}x${size}/qlhost.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${made}/icons/${size}x${size}
    COMMAND ${QL_RSVG_CONVERT} --width ${size} --height ${size} --output ${png} ${packaging}/qlhost.svg
    DEPENDS ${packaging}/qlhost.svg
    VERBATIM)
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  list(APPEND made_files ${png})
endforeach()

# Manual pages and the change log are shipped compressed, without a time
# stamp in the compressed file, so that a rebuild gives the same package.
find_program(QL_GZIP gzip REQUIRED)
function(ql_compressed source output)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${made}
    COMMAND ${QL_GZIP} -9nc ${source} > ${output}
    DEPENDS ${source}
    VERBATIM)
endfunction()
ql_compressed(${packaging}/qlhost.1 ${made}/man/qlhost.1.gz)
ql_compressed(${packaging}/qlhost.zh_CN.1 ${made}/man/zh_CN/qlhost.1.gz)
ql_compressed(${packaging}/changelog ${made}/changelog.gz)
list(APPEND made_files ${made}/man/qlhost.1.gz ${made}/man/zh_CN/qlhost.1.gz ${made}/changelog.gz)
install(FILES ${made}/man/qlhost.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${made}/man/zh_CN/qlhost.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/zh_CN/man1)
install(FILES ${packaging}/copyright ${made}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/qlhost)
# Everything the package holds, for building it without the tests: these
# files and every target installed (ql_install_library, ql_install_program),
# gathered once all folders are read, whichever folder adds them.
add_custom_target(qlhost_installable ALL DEPENDS ${made_files})
function(ql_depend_on_installed_targets)
  get_property(installed GLOBAL PROPERTY QL_INSTALLED_TARGETS)
  add_dependencies(qlhost_installable ${installed})
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL ql_depend_on_installed_targets)

# The Debian package. The libraries it needs are computed from what the
# binaries link (dpkg-shlibdeps); only what is loaded by name at run time is
# named here: the Song face the forms ask for (宋体), and Qt's own Chinese
# translations for its buttons and dialogs, without which they stay English.
set(QL_PACKAGE_MAINTAINER "qlKMSXWH team <qlhost@example.org>" CACHE STRING
  "The Maintainer field of the Debian package")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qlhost)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "财务核算系统 - Financial Accounting System")
set(CPACK_PACKAGE_DESCRIPTION
  "The host application qlhost with its account filter maintenance module
(科目筛选维护): the table that ties a business category and a debit or
credit direction to an account code, kept in an SQLite database of the
user's or shared on a PostgreSQL server. Its windows are in Chinese.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${QL_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-arphic-uming")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${packaging}/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
