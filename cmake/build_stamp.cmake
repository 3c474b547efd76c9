# tv_build_stamp: the library that holds tarnvale's build stamp (cmd::BuildVersion, cmd::BuildDate).
# Every build runs write_build_stamp.cmake, which rewrites the one small generated source only
# when the git revision has changed, so a build of the same commit recompiles nothing and a new
# commit recompiles one file and relinks tarnvale.
set(TV_BUILD_STAMP_CC ${CMAKE_BINARY_DIR}/generated/build_stamp.cc)
add_custom_target(tv_build_stamp_source
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_SOURCE_DIR} -DOUT=${TV_BUILD_STAMP_CC}
          -P ${CMAKE_SOURCE_DIR}/cmake/write_build_stamp.cmake
  BYPRODUCTS ${TV_BUILD_STAMP_CC}
  COMMENT "Checking the build stamp"
  VERBATIM)
add_library(tv_build_stamp STATIC ${TV_BUILD_STAMP_CC})
target_include_directories(tv_build_stamp PRIVATE ${CMAKE_SOURCE_DIR}/src)
add_dependencies(tv_build_stamp tv_build_stamp_source)
