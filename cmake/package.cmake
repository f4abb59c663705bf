# The Debian package of the suite, made by CPack from the install rules:
#   cmake --preset release && cmake --build --preset release
#   cpack --preset release        (or: cd build-release && cpack)
# The package installs under the prefix the build was configured with (/usr
# in the release preset). Its runtime dependencies (libsqlite3, libpq,
# ncurses, the C++ library) are computed from the programs by dpkg-shlibdeps;
# cups-client, for the Print option's lp, is recommended.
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
   biodiesel blends: the printed landscape schedule and the state's ASCII
   filing;
 - dispmnt maintains the retail-store fuel pumps through a ring menu.
dbinit creates the database's tables and can load a demo data set.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${DUNMARIS_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS cups-client)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)

include(CPack)
