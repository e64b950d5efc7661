# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (posix threads,
# for std::thread and std::mutex). Used by the preset "windows".
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CREWDESK_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${CREWDESK_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${CREWDESK_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${CREWDESK_MINGW_TRIPLET}-windres)

# Libraries and headers come from the MinGW sysroot only; programs (minisign,
# python) from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${CREWDESK_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads the sysroot's .pc files, never the build machine's.
set(ENV{PKG_CONFIG_LIBDIR} /usr/${CREWDESK_MINGW_TRIPLET}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# Only static archives: the programs then import system DLLs alone and run
# without any DLL beside them.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
