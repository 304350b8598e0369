# mingw-w64-x86_64.cmake -- CMake toolchain for the 64-bit Windows build with
# Debian's mingw-w64 (posix thread model, which has std::thread and
# std::mutex).
#
# VELOMIR_WIN_PREFIX names the folder that scripts/windows/build.sh fills with
# the Windows builds of Tcl/Tk, libwebp, libspng, libjpeg-turbo, libpng and
# GoogleTest, and with the pkg-config files that describe them.  Only that
# folder and the mingw-w64 sysroot are searched: nothing of the Linux system
# can stand in for a Windows library.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(VELOMIR_MINGW_HOST x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VELOMIR_MINGW_HOST}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VELOMIR_MINGW_HOST}-g++-posix)
set(CMAKE_RC_COMPILER ${VELOMIR_MINGW_HOST}-windres)

if(NOT VELOMIR_WIN_PREFIX)
  set(VELOMIR_WIN_PREFIX "$ENV{VELOMIR_WIN_PREFIX}")
endif()
if(NOT VELOMIR_WIN_PREFIX)
  message(FATAL_ERROR "set VELOMIR_WIN_PREFIX to the folder scripts/windows/build.sh installs into")
endif()
# Try-compile projects see the same prefix.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VELOMIR_WIN_PREFIX)

set(CMAKE_FIND_ROOT_PATH ${VELOMIR_WIN_PREFIX} /usr/${VELOMIR_MINGW_HOST})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads the prefix's own .pc files only.
set(ENV{PKG_CONFIG_LIBDIR} "${VELOMIR_WIN_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# Test programs (and GoogleTest's discovery of their cases) run under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/windows/wine_run.sh)
