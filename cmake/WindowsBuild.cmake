# What the Windows build takes from Debian instead of MinGW packages it lacks:
# the header-only libraries (fmt, CLI11, SimpleIni) and the client library's
# ibase.h, copied into an include folder of the build's own (never the whole
# /usr/include), and GoogleTest built from Debian's source package.
# MinGW's GCC 12 warns falsely of overlapping copies in std::string's
# assignment of a literal where it inlines it (GCC bug 105329).
add_compile_options(-Wno-restrict)

set(VANTIRO_WINDOWS_INCLUDE ${CMAKE_BINARY_DIR}/windows-include)
foreach(_dir fmt CLI)
  if(NOT EXISTS /usr/include/${_dir})
    message(FATAL_ERROR "/usr/include/${_dir} is missing: run scripts/install-deps.sh")
  endif()
  file(COPY /usr/include/${_dir} DESTINATION ${VANTIRO_WINDOWS_INCLUDE})
endforeach()
foreach(_file SimpleIni.h ibase.h)
  if(NOT EXISTS /usr/include/${_file})
    message(FATAL_ERROR "/usr/include/${_file} is missing: run scripts/install-deps.sh")
  endif()
  file(COPY /usr/include/${_file} DESTINATION ${VANTIRO_WINDOWS_INCLUDE})
endforeach()

add_library(vantiro_windows_headers INTERFACE)
target_include_directories(vantiro_windows_headers SYSTEM INTERFACE ${VANTIRO_WINDOWS_INCLUDE})

add_library(fmt_header_only INTERFACE)
target_link_libraries(fmt_header_only INTERFACE vantiro_windows_headers)
target_compile_definitions(fmt_header_only INTERFACE FMT_HEADER_ONLY)
add_library(fmt::fmt ALIAS fmt_header_only)

add_library(cli11_header_only INTERFACE)
target_link_libraries(cli11_header_only INTERFACE vantiro_windows_headers)
add_library(CLI11::CLI11 ALIAS cli11_header_only)

if(VANTIRO_TESTS)
  set(VANTIRO_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources (Debian package googletest)")
  if(NOT EXISTS ${VANTIRO_GTEST_SOURCE}/CMakeLists.txt)
    message(FATAL_ERROR "${VANTIRO_GTEST_SOURCE} is missing: apt-get install googletest")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
  add_subdirectory(${VANTIRO_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # GoogleTest names its targets GTest::gtest, GTest::gtest_main, GTest::gmock.
  foreach(_t gtest gtest_main gmock gmock_main)
    target_compile_options(${_t} PRIVATE -w)
  endforeach()
endif()

# The test programs run no gzip under Wine: Firebird's employee.sql is unpacked
# into the build folder for them.
set(VANTIRO_EMPLOYEE_SQL ${CMAKE_BINARY_DIR}/employee.sql)
foreach(_gz /usr/share/doc/firebird3.0-common-doc/examples/employee.sql.gz
            /usr/share/doc/firebird3.0-examples/examples/empbuild/employee.sql.gz)
  if(EXISTS ${_gz} AND NOT EXISTS ${VANTIRO_EMPLOYEE_SQL})
    execute_process(COMMAND gzip -dc ${_gz} OUTPUT_FILE ${VANTIRO_EMPLOYEE_SQL} COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()
