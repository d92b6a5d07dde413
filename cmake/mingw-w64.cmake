# Cross-building for 64-bit Windows with Debian's MinGW-w64 (the -posix
# variant: std::thread and std::mutex work). Programs link the MinGW runtime
# statically and run under Wine here.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${_mingw}-windres)

# Only MinGW's own tree is searched for libraries and headers: nothing of the
# build machine's /usr/include or /usr/lib leaks in.
set(CMAKE_FIND_ROOT_PATH /usr/${_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# CTest runs the test programs under Wine.
find_program(VANTIRO_WINE NAMES wine wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
if(NOT VANTIRO_WINE)
  find_program(VANTIRO_WINE NAMES wine wine64)
endif()
if(VANTIRO_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VANTIRO_WINE})
endif()
