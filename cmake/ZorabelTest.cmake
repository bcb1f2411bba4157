# zorabel_add_test(NAME SOURCES src... LIBS lib...): one GoogleTest program, its cases discovered.
find_package(GTest REQUIRED)
include(GoogleTest)
function(zorabel_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES ENVIRONMENT "ZORABEL_BUILD_DIR=${CMAKE_BINARY_DIR}" DISCOVERY_TIMEOUT 60)
endfunction()
