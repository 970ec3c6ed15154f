# The i386 toolchain with clang in place of gcc: for the fuzz targets, whose engine comes with clang.
include(${CMAKE_CURRENT_LIST_DIR}/i386-linux.cmake)
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
