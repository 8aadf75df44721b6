# Cross-builds the 64-bit Windows DLL with MinGW-w64. The posix-thread compiler, because the
# win32-thread one has no std::mutex; everything linked statically, so that the DLL and the
# programs need no run-time DLLs beside the system's own.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TGA_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TGA_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TGA_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${TGA_MINGW_TRIPLET}-windres)

# The cross compiler's own libraries (zlib from Debian), and libpng, which Debian does not package
# for it: "bash scripts/setup.sh windows" builds it from Debian's source into the build tree.
get_filename_component(TGA_MINGW_LIBPNG "${CMAKE_CURRENT_LIST_DIR}/../../build/mingw-libpng/prefix"
                       ABSOLUTE)
set(CMAKE_FIND_ROOT_PATH /usr/${TGA_MINGW_TRIPLET} ${TGA_MINGW_LIBPNG})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -static)
set(CMAKE_MODULE_LINKER_FLAGS_INIT -static)
# zlib's import library would want zlib1.dll beside the program.
set(ZLIB_USE_STATIC_LIBS ON)

# Test programs, and the discovery of their tests, run under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)
