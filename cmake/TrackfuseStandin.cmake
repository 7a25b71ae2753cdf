include(GNUInstallDirs)

# The stand-in libraries the component binds by name at run time
# (libtrackfuse-wmvcore.so, libtrackfuse-mac.so, libtrackfuse-aspi.so).
#
#   trackfuse_add_standin(<name> <source>...)
#
# declares the shared library libtrackfuse-<name>.so as target
# trackfuse_standin_<name>. It is built into build/lib, beside libtrackfuse.so,
# and installed beside it, because that is where the component looks first.
# It has no version in its name: the component opens it by that plain name.
# Link what it needs with target_link_libraries as usual.

function(trackfuse_add_standin name)
  set(target trackfuse_standin_${name})
  add_library(${target} SHARED ${ARGN})
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME trackfuse-${name}
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/include)
  install(TARGETS ${target} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
  set_property(GLOBAL APPEND PROPERTY TRACKFUSE_STANDINS ${name})
endfunction()

# A program built on trackfuse_core (tests, fuzz targets) rather than on
# libtrackfuse.so: the stand-ins are built before it. It finds them in the
# lib/ beside its bin/, as the component looks there too.
#
#   trackfuse_uses_standins(<target>)
function(trackfuse_uses_standins target)
  get_property(standins GLOBAL PROPERTY TRACKFUSE_STANDINS)
  foreach(name IN LISTS standins)
    add_dependencies(${target} trackfuse_standin_${name})
  endforeach()
endfunction()
