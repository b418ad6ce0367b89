# Cross-build for 64-bit Windows with mingw-w64 (POSIX thread model, for std::thread), with
# Qt for Windows from tools/windows/build-qt.sh:
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=tools/windows/mingw-w64-x86_64.cmake \
#         -DKF_WIN_QT=QTDIR -DKF_WIN_DEPS=DEPSDIR
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
# Qt's own folder is searched too (its CMake packages), the build machine's never.
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${KF_WIN_QT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Programs built here run under Wine (test discovery, generated files).
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
