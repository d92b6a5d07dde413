# vantiro_area(NAME DIR [DEPS ...]): a static library of every .cpp in DIR
# (not below it), or an interface library while DIR has none yet. Includes
# name their layer from src/ on ("engine/model/dbcClasses.h").
function(vantiro_area name dir)
  file(GLOB _src CONFIGURE_DEPENDS "${dir}/*.cpp")
  if(_src)
    add_library(${name} STATIC ${_src})
    target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
    target_link_libraries(${name} PUBLIC ${ARGN})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "${PROJECT_SOURCE_DIR}/src")
    target_link_libraries(${name} INTERFACE ${ARGN})
  endif()
endfunction()

# vantiro_test(NAME LABEL DIR LIBS...): one GoogleTest executable of every .cpp
# in DIR, its cases registered with CTest under LABEL. Nothing while DIR is empty.
function(vantiro_test name label dir)
  file(GLOB _src CONFIGURE_DEPENDS "${dir}/*.cpp")
  if(NOT _src)
    return()
  endif()
  add_executable(${name} ${_src})
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(${name} PRIVATE "${dir}" "${PROJECT_SOURCE_DIR}/tests/support")
  target_compile_definitions(${name} PRIVATE
    VANTIRO_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    VANTIRO_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data")
  if(VANTIRO_EMPLOYEE_SQL)
    target_compile_definitions(${name} PRIVATE VANTIRO_EMPLOYEE_SQL="${VANTIRO_EMPLOYEE_SQL}")
  endif()
  if(CMAKE_CROSSCOMPILING)
    # One test a program, run under the toolchain's emulator (Wine).
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES LABELS ${label})
    return()
  endif()
  gtest_discover_tests(${name} PROPERTIES LABELS ${label} DISCOVERY_TIMEOUT 60)
  # The integration cases run against each Firebird server: once as they are
  # (Firebird 3), once more against Firebird 4 ("<case>@fb4", label
  # integration_fb4, which -L integration also matches), but for the suites
  # of VANTIRO_NO_FIREBIRD_SUITES (tests/CMakeLists.txt says which and why).
  if(label STREQUAL "integration")
    set(_skip "")
    foreach(_suite IN LISTS VANTIRO_NO_FIREBIRD_SUITES)
      string(APPEND _skip "${_suite}.*:")
    endforeach()
    gtest_discover_tests(${name} TEST_SUFFIX "@fb4" TEST_FILTER "-${_skip}"
      PROPERTIES LABELS integration_fb4 ENVIRONMENT VANTIRO_TEST_FB_SERVER=4 DISCOVERY_TIMEOUT 60)
  endif()
endfunction()
