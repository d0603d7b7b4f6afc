# The shipped programs use no threads of the C++ library: the win32 thread model keeps the
# pthread emulation out of them (the tests need the posix model, see mingw-i686.cmake).
include(${CMAKE_CURRENT_LIST_DIR}/mingw-i686.cmake)
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-win32)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-win32)
