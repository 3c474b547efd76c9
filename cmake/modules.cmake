# Every source pays again for the headers nearly all of them include (the standard library, fmt,
# tl::expected, Boost.JSON's value, and in tests GoogleTest and GoogleMock): TV_PCH parses them
# once per target. TV_UNITY compiles a target's sources in batches, so inline code and template
# instances shared by its files are compiled once per batch. Both only change the build's cost;
# a packager may switch them off.
option(TV_PCH "Precompile the headers every source includes" ON)
option(TV_UNITY "Compile each target's sources in batches" ON)
set(TV_UNITY_BATCH 8 CACHE STRING "Sources per batch when TV_UNITY is on")
set(tv_pch_library <algorithm> <chrono> <cstdint> <functional> <map> <memory> <optional> <string>
    <string_view> <utility> <vector> <fmt/format.h> <tl/expected.hpp> <boost/json/value.hpp>)
set(tv_pch_test ${tv_pch_library} <gtest/gtest.h> <gmock/gmock.h>)
# GCC 12 keeps no diagnostic pragma in a precompiled header (mended in 13): the warnings libstdc++
# turns off around its own string copies would fire in its inlined code, falsely.
if(TV_PCH AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  add_compile_options(-Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread)
endif()

# tv_fast_build(TARGET library|test): the header set and batching above, as the options say.
function(tv_fast_build target kind)
  if(TV_PCH)
    target_precompile_headers(${target} PRIVATE ${tv_pch_${kind}})
  endif()
  if(TV_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${TV_UNITY_BATCH})
  endif()
endfunction()

# tv_library(NAME DIR [EXCLUDE sub...] DEPS ...): a static library of every .cc under DIR.
# A folder with no sources yet gives an interface library, so dependants still link.
function(tv_library name dir)
  cmake_parse_arguments(A "" "" "EXCLUDE;DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cc)
  foreach(ex IN LISTS A_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/${dir}/${ex}(/|$)")
  endforeach()
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${A_DEPS})
    tv_fast_build(${name} library)
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${A_DEPS})
  endif()
endfunction()

# tv_program(NAME PATH DEPS ...): PATH is a folder of sources or one source file.
function(tv_program name path)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  if(IS_DIRECTORY ${CMAKE_SOURCE_DIR}/${path})
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${path}/*.cc)
  elseif(EXISTS ${CMAKE_SOURCE_DIR}/${path})
    set(srcs ${CMAKE_SOURCE_DIR}/${path})
  endif()
  if(srcs)
    add_executable(${name} ${srcs})
    target_link_libraries(${name} PRIVATE ${A_DEPS})
    tv_fast_build(${name} library)
  endif()
endfunction()

# tv_tests(NAME DIR DEPS ...): one test program of every *_test.cc under DIR.
function(tv_tests name dir)
  cmake_parse_arguments(A "" "" "EXCLUDE;DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*_test.cc)
  foreach(ex IN LISTS A_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/${dir}/${ex}(/|$)")
  endforeach()
  if(srcs)
    add_executable(${name} ${srcs})
    target_link_libraries(${name} PRIVATE tv_testsupport ${A_DEPS} GTest::gmock GTest::gtest_main)
    tv_fast_build(${name} test)
    # Labelled with their program, so a run can pick programs (ctest -L).
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${TV_TEST_TIMEOUT} LABELS ${name})
  endif()
endfunction()
