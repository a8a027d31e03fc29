# Cross build for 64-bit Windows with MinGW-w64 (Debian: g++-mingw-w64-x86-64-posix,
# mingw-w64). The "posix" flavour of the compiler provides std::thread.
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(DU_MINGW_PREFIX x86_64-w64-mingw32)
find_program(CMAKE_CXX_COMPILER NAMES ${DU_MINGW_PREFIX}-g++-posix ${DU_MINGW_PREFIX}-g++ REQUIRED)
find_program(CMAKE_C_COMPILER NAMES ${DU_MINGW_PREFIX}-gcc-posix ${DU_MINGW_PREFIX}-gcc)
find_program(CMAKE_RC_COMPILER NAMES ${DU_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${DU_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The executables run on a bare Windows: the compiler's own run-time libraries (libstdc++,
# libgcc, winpthread) are linked in, so nothing beyond the system's DLLs is needed.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# Tests and tools run under Wine on the build machine.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine64 CACHE FILEPATH "Runs the Windows executables")
# -O2 as the Linux build uses: at -O3 GCC 12 reports false -Wrestrict overlaps inside
# std::string, which the warnings-as-errors build would stop on. Release executables are
# stripped of their symbols.
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG" CACHE STRING "Flags of the Release build")
set(CMAKE_EXE_LINKER_FLAGS_RELEASE "-s" CACHE STRING "Link flags of the Release build")
