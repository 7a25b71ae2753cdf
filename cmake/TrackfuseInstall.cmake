# cmake --install: the library with its headers, its stand-ins (see
# TrackfuseStandin.cmake), the command line with its manual page, a pkg-config
# file and a CMake package. Nothing installed refers to the build tree.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(TRACKFUSE_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Trackfuse)

# Hosts compile the public headers as C++20, like the library.
target_compile_features(trackfuse PUBLIC cxx_std_20)
install(TARGETS trackfuse trackfuse_cdrom EXPORT TrackfuseTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY include/trackfuse DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

# The program finds the library relative to itself, wherever the prefix is.
file(RELATIVE_PATH TRACKFUSE_BIN_TO_LIB
  ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
set_target_properties(trackfuse_cli PROPERTIES INSTALL_RPATH "$ORIGIN/${TRACKFUSE_BIN_TO_LIB}")
install(TARGETS trackfuse_cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The example window, where Qt is there to build it, with its menu entry.
if(TARGET Trackfuse_Example)
  set_target_properties(Trackfuse_Example PROPERTIES
    INSTALL_RPATH "$ORIGIN/${TRACKFUSE_BIN_TO_LIB}")
  install(TARGETS Trackfuse_Example RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES example/Trackfuse_Example.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
endif()

# The manual page comes from the program's own option tables, like --help.
set(TRACKFUSE_MAN_PAGE ${CMAKE_BINARY_DIR}/share/man/man1/trackfuse.1)
add_custom_command(OUTPUT ${TRACKFUSE_MAN_PAGE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/share/man/man1
  COMMAND trackfuse_cli --man-page > ${TRACKFUSE_MAN_PAGE}
  DEPENDS trackfuse_cli
  COMMENT "Writing the trackfuse(1) manual page"
  VERBATIM)
add_custom_target(trackfuse_man ALL DEPENDS ${TRACKFUSE_MAN_PAGE})
install(FILES ${TRACKFUSE_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# find_package(Trackfuse) -> Trackfuse::trackfuse
install(EXPORT TrackfuseTargets NAMESPACE Trackfuse:: DESTINATION ${TRACKFUSE_CMAKE_DIR})
configure_package_config_file(cmake/TrackfuseConfig.cmake.in
  ${CMAKE_BINARY_DIR}/cmake/TrackfuseConfig.cmake
  INSTALL_DESTINATION ${TRACKFUSE_CMAKE_DIR})
# The soname changes with the major version; so does compatibility.
write_basic_package_version_file(${CMAKE_BINARY_DIR}/cmake/TrackfuseConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${CMAKE_BINARY_DIR}/cmake/TrackfuseConfig.cmake
  ${CMAKE_BINARY_DIR}/cmake/TrackfuseConfigVersion.cmake
  DESTINATION ${TRACKFUSE_CMAKE_DIR})

# trackfuse.pc names the prefix given to cmake --install, which is known only
# when installing: the template is filled in twice, the second time by the
# install script, straight into the destination (so that installs into two
# prefixes at once cannot mix up their files).
foreach(dir LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
    set(PC_${dir} "${CMAKE_INSTALL_${dir}}")
  else()
    set(PC_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()
set(PC_PREFIX "@CMAKE_INSTALL_PREFIX@")
set(TRACKFUSE_PC_TEMPLATE ${CMAKE_BINARY_DIR}/pkgconfig/trackfuse.pc.in)
configure_file(cmake/trackfuse.pc.in ${TRACKFUSE_PC_TEMPLATE} @ONLY)
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(TRACKFUSE_PC_DIR "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
else()
  set(TRACKFUSE_PC_DIR "\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig")
endif()
install(CODE "
  set(pc \"${TRACKFUSE_PC_DIR}/trackfuse.pc\")
  message(STATUS \"Installing: \$ENV{DESTDIR}\${pc}\")
  configure_file(\"${TRACKFUSE_PC_TEMPLATE}\" \"\$ENV{DESTDIR}\${pc}\" @ONLY)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${pc}\")
")

# The suite that installs this build into a temporary prefix and uses it.
if(TARGET test_install)
  add_subdirectory(tests/install)
endif()
