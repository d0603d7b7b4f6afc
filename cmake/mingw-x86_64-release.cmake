# The shipped programs use no threads of the C++ library: the win32 thread model keeps the
# pthread emulation out of them (the tests need the posix model, see mingw-x86_64.cmake).
include(${CMAKE_CURRENT_LIST_DIR}/mingw-x86_64.cmake)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-win32)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-win32)
