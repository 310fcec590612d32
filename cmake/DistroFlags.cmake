# The release build is the one that is packaged: it takes the distribution's
# own compiler and linker flags (dpkg-buildflags): stack protector,
# _FORTIFY_SOURCE, -z relro and -z now, and -g for the debug symbols package.
# The sanitizer builds keep theirs: fortified functions hide errors from ASan.
find_program(EB_DPKG_BUILDFLAGS dpkg-buildflags)
set(EB_DISTRO_FLAGS_DEFAULT OFF)
if(EB_DPKG_BUILDFLAGS AND CMAKE_BUILD_TYPE STREQUAL "Release" AND NOT EB_SANITIZE)
  set(EB_DISTRO_FLAGS_DEFAULT ON)
endif()
option(EB_DISTRO_FLAGS "Build with the flags of dpkg-buildflags, as a Debian package is" ${EB_DISTRO_FLAGS_DEFAULT})

if(EB_DISTRO_FLAGS)
  if(NOT EB_DPKG_BUILDFLAGS)
    message(FATAL_ERROR "EB_DISTRO_FLAGS needs dpkg-buildflags (apt-get install dpkg-dev)")
  endif()
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    # hardening=+all adds -z now (bindnow) to the default set.
    execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                            ${EB_DPKG_BUILDFLAGS} --get ${kind}
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    OUTPUT_VARIABLE EB_DISTRO_${kind} OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
  # The build type's optimisation (-O3) comes after these on the command line and wins over -O2.
  string(APPEND CMAKE_CXX_FLAGS " ${EB_DISTRO_CPPFLAGS} ${EB_DISTRO_CXXFLAGS}")
  foreach(kind EXE SHARED MODULE)
    string(APPEND CMAKE_${kind}_LINKER_FLAGS " ${EB_DISTRO_LDFLAGS}")
  endforeach()
  message(STATUS "Distribution flags: ${EB_DISTRO_CPPFLAGS} ${EB_DISTRO_CXXFLAGS} / ${EB_DISTRO_LDFLAGS}")
endif()
