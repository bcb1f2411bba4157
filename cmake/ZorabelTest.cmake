# zorabel_add_test(NAME SOURCES src... LIBS lib...): one GoogleTest program, its cases discovered.
include(GoogleTest)
if(CMAKE_CROSSCOMPILING)
  # No GoogleTest for the target on the build machine: built here from Debian's sources.
  set(ZORABEL_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources (Debian package googletest)")
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${ZORABEL_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
else()
  find_package(GTest REQUIRED)
endif()
function(zorabel_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  # A suite sees its own folder's helpers, the suites' shared ones and the harness, and the
  # layers it links.
  cmake_path(RELATIVE_PATH CMAKE_CURRENT_SOURCE_DIR BASE_DIRECTORY ${CMAKE_SOURCE_DIR}
    OUTPUT_VARIABLE folder)
  zorabel_folder_headers(${folder} own)
  zorabel_folder_headers(tests/support support)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} ${own} ${support} zorabel_harness GTest::gmock GTest::gtest_main)
  if(CMAKE_CROSSCOMPILING)
    # Under the emulator each start costs a second or more: one test per program, not per case.
    add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${name} PROPERTIES
      ENVIRONMENT "ZORABEL_BUILD_DIR=${CMAKE_BINARY_DIR}" SKIP_RETURN_CODE 77)
  else()
    gtest_discover_tests(${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
      PROPERTIES ENVIRONMENT "ZORABEL_BUILD_DIR=${CMAKE_BINARY_DIR}" DISCOVERY_TIMEOUT 60)
  endif()
endfunction()
