// Wine's wchar.h with the restartable conversion of the secure kind, which the C run time
// (ucrtbase.dll) exports and libc++ calls, wcstold, and the locale-taking tests of tga_ctype_l.h.
#pragma once

#include_next <wchar.h>

#include <tga_ctype_l.h>

#ifdef __cplusplus
extern "C" {
#endif
__declspec(dllimport) errno_t __cdecl wcrtomb_s(size_t* __written, char* __to, size_t __room,
                                                wchar_t __character, mbstate_t* __state);
__declspec(dllimport) long double __cdecl wcstold(const wchar_t* __text, wchar_t** __end);
#ifdef __cplusplus
}
#endif
