# `cpack -G DEB` in the build folder: a Debian package of everything that
# `cmake --install` puts in place, under /usr. Its dependencies come from the
# shared libraries the binaries use (dpkg-shlibdeps), never from a list here
# that could fall out of date.
set(TESSALY_PACKAGE_MAINTAINER "Tessaly developers <maintainers@tessaly.invalid>"
    CACHE STRING "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tessaly)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${TESSALY_PACKAGE_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "disassembler, assembler and editor for RKP game files")
# The first line of the Debian description is the summary above; this is the rest.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Tessaly reads and writes the game files (RKP files) of Rockchip-based handheld
media players. It turns a game into an editable listing of its header, its DSP
code (with branch labels) and its data, and assembles such a listing back into
a game file; an unchanged listing gives the same file.")
if(TESSALY_BUILD_GUI)
  string(APPEND CPACK_DEBIAN_PACKAGE_DESCRIPTION "
This package holds the desktop program, tessaly, and the command-line tool,
rkptool, for scripts and batch work.")
else()
  string(APPEND CPACK_DEBIAN_PACKAGE_DESCRIPTION "
This package holds the command-line tool, rkptool, for scripts and batch work.")
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

include(CPack)
