# The Debian package of the suite, made by CPack from the install rules:
#   cmake --preset release && cmake --build --preset release
#   cpack --preset release        (or: cd build-release && cpack)
# The package installs under the prefix the build was configured with (/usr
# in the release preset). The runtime libraries the programs link (SQLite,
# ncurses, the C++ library) are computed from them by dpkg-shlibdeps; those
# they load when first needed (libpq, zlib) and the PDF's font
# are named below; cups-client, for the Print option's lp, is recommended.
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
# dpkg-shlibdeps sees only the libraries the programs link. The PostgreSQL
# backend loads libpq (libpq.so.5) with dlopen at the first PostgreSQL
# connection, and the PDF writer zlib (libz.so.1) at the first PDF, so that
# a program on SQLite that prints no PDF starts without them: their packages
# are named here, at the versions that dpkg-shlibdeps gives (from the
# libraries' symbols files) for the functions the programs call. The font
# the schedule's PDF is drawn in is read at run time too: fonts-dejavu-core
# holds DUNMARIS_PDF_FONT.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "zlib1g (>= 1:1.2.0), fonts-dejavu-core")
if(DUNMARIS_POSTGRES)
  string(PREPEND CPACK_DEBIAN_PACKAGE_DEPENDS "libpq5 (>= 9.0~), ")
endif()
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS cups-client)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)

# The package is made from the suite's own tree, with no release of the
# source apart from it: a native package in Debian's terms, whose version is
# the suite's (no Debian revision) and whose Debian changelog is installed as
# changelog.gz. Its first entry must name the version.
file(STRINGS ${PROJECT_SOURCE_DIR}/cmake/debian/changelog deb_changelog_top LIMIT_COUNT 1)
set(deb_version "${PROJECT_VERSION}")
if(NOT deb_changelog_top MATCHES "^dunmaris \\(${deb_version}\\) ")
  message(FATAL_ERROR "cmake/debian/changelog begins with \"${deb_changelog_top}\": its first "
                      "entry must be the package's version, ${deb_version}")
endif()

# /usr/share/doc/dunmaris: the machine-readable copyright file and the
# changelog, compressed as Debian keeps it (gzip -9 -n: the same bytes from
# every build).
set(deb_changelog_gz ${CMAKE_BINARY_DIR}/changelog.gz)
add_custom_command(
  OUTPUT ${deb_changelog_gz}
  COMMAND gzip -9 -n -c ${PROJECT_SOURCE_DIR}/cmake/debian/changelog > ${deb_changelog_gz}
  DEPENDS ${PROJECT_SOURCE_DIR}/cmake/debian/changelog
  COMMENT "Compressing the package's changelog")
add_custom_target(package_changelog ALL DEPENDS ${deb_changelog_gz})
install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/copyright ${deb_changelog_gz}
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Stripped programs lose the compilers' notes too (the .comment and .note
# sections), as Debian's own packages do: the rules of the programs have run
# by now, so their files are in place.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    foreach(program bdsched dispmnt dbinit)
      set(file \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/\${program}\")
      if(EXISTS \"\${file}\")
        execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment
                                --remove-section=.note \"\${file}\" COMMAND_ERROR_IS_FATAL ANY)
      endif()
    endforeach()
  endif()")

include(CPack)
