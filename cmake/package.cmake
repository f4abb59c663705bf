# The Debian package of the suite, made by CPack from the install rules:
#   cmake --preset release && cmake --build --preset release
#   cpack --preset release        (or: cd build-release && cpack)
# The package installs under the prefix the build was configured with (/usr
# in the release preset). Its runtime libraries (SQLite, libpq, ncurses,
# cairo, the C++ library) are computed from the programs by dpkg-shlibdeps;
# the PDF's font is named below; cups-client, for the Print option's lp, is
# recommended.
set(DUNMARIS_PACKAGE_MAINTAINER "Dunmaris back-office maintainers <backoffice@dunmaris.example>"
    CACHE STRING "The Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME dunmaris)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Dunmaris")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "fuel back-office: Michigan blender schedule and retail pump maintenance")
set(CPACK_PACKAGE_DESCRIPTION
    "Two character-terminal programs of a fuel distribution and retail back-office
suite, on one SQLite or PostgreSQL database:
 - bdsched produces the Michigan Blender Schedule of Sales and Purchases for
   biodiesel blends: the printed landscape schedule (text or PDF) and the
   state's ASCII filing, checked before it is filed; on the terminal or
   unattended from the command line;
 - dispmnt maintains the retail-store fuel pumps through a ring menu.
dbinit creates the database's tables and can load a demo data set.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${DUNMARIS_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The font the schedule's PDF is drawn in is read at run time, so no library
# dependency brings it: fonts-dejavu-core holds DUNMARIS_PDF_FONT.
set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-dejavu-core)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS cups-client)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)

include(CPack)
