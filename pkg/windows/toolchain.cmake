# The Windows cross build: Debian's mingw-w64 as the shared Qt for Windows was
# built with (QUINDLE_MINGW_TOOLCHAIN), and the libraries scripts/windows-deps.sh
# cross-built (QUINDLE_WINDOWS_PREFIX) found as part of the target system.
# Chained from Qt's own toolchain file.
set(CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QUINDLE_MINGW_TOOLCHAIN QUINDLE_WINDOWS_PREFIX)
include(${QUINDLE_MINGW_TOOLCHAIN})
list(APPEND CMAKE_FIND_ROOT_PATH ${QUINDLE_WINDOWS_PREFIX})
set(ENV{PKG_CONFIG_LIBDIR} ${QUINDLE_WINDOWS_PREFIX}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
