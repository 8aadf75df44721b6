// Wine's stdlib.h with what the C run time (ucrtbase.dll) exports and Wine's header leaves out:
// the locale-taking conversions to floating point, the longest multibyte character, the number
// of system error messages, what abort does; and atexit as each module has it.
#pragma once

#include_next <stdlib.h>

#ifdef __cplusplus
extern "C" {
#endif
__declspec(dllimport) float __cdecl _strtof_l(const char*, char**, _locale_t);
__declspec(dllimport) double __cdecl _strtod_l(const char*, char**, _locale_t);
__declspec(dllimport) int __cdecl ___mb_cur_max_l_func(_locale_t);
__declspec(dllimport) int* __cdecl __sys_nerr(void);
__declspec(dllimport) unsigned int __cdecl _set_abort_behavior(unsigned int __flags,
                                                               unsigned int __mask);
#ifdef __cplusplus
}
#endif

#ifndef MB_CUR_MAX
#define MB_CUR_MAX ___mb_cur_max_func()
#endif
#ifndef _sys_nerr
#define _sys_nerr (*__sys_nerr())
#endif

// atexit is each module's own (platform/msvc/runtime), not the C run time DLL's: declared again
// without the import that Wine's header gives it.
#ifdef __cplusplus
extern "C" {
#endif
int __cdecl atexit(void(__cdecl* __function)(void));
#ifdef __cplusplus
}
#endif
