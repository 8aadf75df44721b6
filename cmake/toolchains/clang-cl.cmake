# Builds for 64-bit Windows in the platform's own C++ ABI: clang-cl and lld-link, the Windows and
# C run-time headers of Wine, import libraries made from the export tables of the system's DLLs
# as Wine provides them, and libc++ with compiler-rt's builtins built for this target by
# "bash scripts/setup.sh windows" (scripts/msvc-toolchain.sh) into build/msvc-toolchain.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(CMAKE_C_COMPILER clang-cl-14)
set(CMAKE_CXX_COMPILER clang-cl-14)
set(CMAKE_LINKER lld-link-14)
set(CMAKE_AR llvm-lib-14)
set(CMAKE_RC_COMPILER llvm-rc-14)
set(CMAKE_MT llvm-mt-14)
set(CMAKE_C_COMPILER_TARGET x86_64-pc-windows-msvc)
set(CMAKE_CXX_COMPILER_TARGET x86_64-pc-windows-msvc)

get_filename_component(TGA_MSVC_ROOT "${CMAKE_CURRENT_LIST_DIR}/../../build/msvc-toolchain"
                       ABSOLUTE)
get_filename_component(TGA_MSVC_HEADERS "${CMAKE_CURRENT_LIST_DIR}/../../platform/msvc/include"
                       ABSOLUTE)
set(TGA_WINE_INCLUDE /usr/include/wine/wine)
set(TGA_WINE_DLLS /usr/lib/x86_64-linux-gnu/wine/x86_64-windows)
# Checks compile and archive only: the start-up that links a program is built with the project.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
# A check for a library therefore finds any name: that threads need no library is said here.
foreach(check CMAKE_HAVE_LIBC_PTHREAD CMAKE_HAVE_PTHREADS_CREATE CMAKE_HAVE_PTHREAD_CREATE
              THREADS_HAVE_PTHREAD_ARG)
    set(${check} "" CACHE INTERNAL "Windows' threads are the system's own")
endforeach()
# The values travel into the projects that the checks configure.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TGA_MSVC_BOOTSTRAP)

# libc++ comes first, as its C headers wrap the C run time's; then our additions to Wine's C
# headers, which include Wine's own. WINE_UNICODE_NATIVE makes WCHAR the platform's wchar_t;
# NOMINMAX keeps <windows.h> from defining min and max as macros. The prelude, forced into every
# file, settles what Wine's headers and clang disagree on.
set(includes "")
if(NOT TGA_MSVC_BOOTSTRAP)
    string(APPEND includes " -imsvc ${TGA_MSVC_ROOT}/include/c++/v1")
endif()
string(APPEND includes " -imsvc ${TGA_MSVC_HEADERS} -imsvc ${TGA_WINE_INCLUDE}/msvcrt"
       " -imsvc ${TGA_WINE_INCLUDE}/windows")
set(common "--target=x86_64-pc-windows-msvc -fms-compatibility-version=19.29 /FI${TGA_MSVC_HEADERS}/tga_msvc_prelude.h -DWINE_UNICODE_NATIVE -DNOMINMAX ${includes}")
set(CMAKE_C_FLAGS_INIT "${common}")
set(CMAKE_CXX_FLAGS_INIT "${common} /EHsc")
set(CMAKE_RC_FLAGS_INIT "")
# No default libraries: the run time is named by the project, and the linker takes only what the
# system's DLLs export.
set(link "/nodefaultlib /manifest:no /libpath:${TGA_MSVC_ROOT}/lib")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${link}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${link}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${link}")

# Every program and DLL: libc++, compiler-rt's builtins (128-bit division), the C++ run time's
# exception pointers (msvcp140.dll), the C++ and C run time DLLs and the system's kernel. The
# project's own start-up library comes with the project.
set(libraries "libc++.lib clang_rt.builtins-x86_64.lib msvcp140.lib vcruntime140.lib ucrtbase.lib kernel32.lib")
set(CMAKE_C_STANDARD_LIBRARIES "${libraries}")
set(CMAKE_CXX_STANDARD_LIBRARIES "${libraries}")

# The project adds the start-up and the static run-time pieces itself (platform/msvc).
set(TGA_OWN_RUNTIME ON)

set(CMAKE_FIND_ROOT_PATH ${TGA_MSVC_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)
