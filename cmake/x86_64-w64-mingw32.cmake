# Cross toolchain for the 64-bit Windows side: the packer built for 64-bit
# Windows and the 64-bit build of the runtime stand-in.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TOOLCHAIN_PREFIX x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
