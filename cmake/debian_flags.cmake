# The compiler and linker flags Debian builds its packages with, from
# dpkg-buildflags, every hardening feature on: fortified functions, the
# stack protector, read-only relocations bound at start (relro, bindnow)
# and, as Debian's compiler makes by default, position-independent
# programs. The release preset (the package's build) sets
# DUNMARIS_DEBIAN_FLAGS; the flags come after the build type's own.
option(DUNMARIS_DEBIAN_FLAGS "Build with dpkg-buildflags' flags, hardening included" OFF)
if(DUNMARIS_DEBIAN_FLAGS)
  find_program(DPKG_BUILDFLAGS dpkg-buildflags)
  if(NOT DPKG_BUILDFLAGS)
    message(FATAL_ERROR "DUNMARIS_DEBIAN_FLAGS needs dpkg-buildflags (Debian package dpkg-dev; "
                        "scripts/install-deps installs it)")
  endif()
  foreach(flags CFLAGS CXXFLAGS CPPFLAGS LDFLAGS)
    # From the top of the tree, so that -ffile-prefix-map maps it to ".".
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
              ${DPKG_BUILDFLAGS} --get ${flags}
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      OUTPUT_VARIABLE deb_${flags} OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
  string(APPEND CMAKE_C_FLAGS " ${deb_CFLAGS} ${deb_CPPFLAGS}")
  string(APPEND CMAKE_CXX_FLAGS " ${deb_CXXFLAGS} ${deb_CPPFLAGS}")
  string(APPEND CMAKE_EXE_LINKER_FLAGS " ${deb_LDFLAGS}")
  string(APPEND CMAKE_SHARED_LINKER_FLAGS " ${deb_LDFLAGS}")
endif()
