# Cross-compiling for 64-bit Windows with Debian's mingw-w64 toolchain (the
# POSIX-threads flavour). Built programs run here under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

# Libraries and headers for the target: mingw's own, and the OpenSSL built
# for it when its prefix is given as OPENSSL_ROOT_DIR.
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${OPENSSL_ROOT_DIR})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(TAVRIK_WINE NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
if(TAVRIK_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TAVRIK_WINE})
endif()

# Every program links statically, so it needs none of mingw's DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
