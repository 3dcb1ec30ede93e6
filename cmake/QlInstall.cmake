# Where `cmake --install` and the Debian package put the program.
#
# The host, the module and every library of the project live together in one
# private folder, as they do in the build tree's bin/: the host looks up the
# module and the host libraries in its own folder, and each binary finds the
# libraries it links beside itself ($ORIGIN), so an unpacked copy (dpkg -x
# into any folder) runs as well as an installed one. The command on the path
# is a link to the host in that folder.
include(GNUInstallDirs)

# lib/<multiarch>/qlhost whatever the prefix: Debian's layout for a
# program's private, architecture-dependent files.
if(CMAKE_LIBRARY_ARCHITECTURE)
  set(QL_INSTALL_PRIVATEDIR lib/${CMAKE_LIBRARY_ARCHITECTURE}/qlhost)
else()
  set(QL_INSTALL_PRIVATEDIR lib/qlhost)
endif()
# The system's settings are where the system keeps them, whatever the
# prefix; the host reads this file first (module/host/Qliniutils.h).
set(QL_SYSTEM_SETTINGS_DIR /etc/qlhost)

set(CMAKE_INSTALL_RPATH "$ORIGIN")

# ql_install_library(TARGET): a shared library of the program, into the
# private folder. ql_add_library calls it for every library it adds.
function(ql_install_library target)
  install(TARGETS ${target}
    LIBRARY DESTINATION ${QL_INSTALL_PRIVATEDIR}
    PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  set_property(GLOBAL APPEND PROPERTY QL_INSTALLED_TARGETS ${target})
endfunction()

# ql_install_program(TARGET): an executable of the program (named as its
# target), into the private folder, with a link to it in the folder of
# commands.
function(ql_install_program target)
  install(TARGETS ${target} RUNTIME DESTINATION ${QL_INSTALL_PRIVATEDIR})
  set_property(GLOBAL APPEND PROPERTY QL_INSTALLED_TARGETS ${target})
  file(RELATIVE_PATH link_target /${CMAKE_INSTALL_BINDIR} /${QL_INSTALL_PRIVATEDIR}/${target})
  install(CODE "
    set(bindir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    file(MAKE_DIRECTORY \"\${bindir}\")
    message(STATUS \"Installing: \${bindir}/${target} -> ${link_target}\")
    file(CREATE_LINK \"${link_target}\" \"\${bindir}/${target}\" SYMBOLIC)")
endfunction()
