// The locale-taking character tests that the C run time (ucrtbase.dll) exports and Wine's
// headers leave out; shared by the ctype.h, wctype.h and wchar.h beside this file.
#pragma once

#include <corecrt.h>

#ifdef __cplusplus
extern "C" {
#endif
__declspec(dllimport) int __cdecl _isalnum_l(int, _locale_t);
__declspec(dllimport) int __cdecl _isalpha_l(int, _locale_t);
__declspec(dllimport) int __cdecl _iscntrl_l(int, _locale_t);
__declspec(dllimport) int __cdecl _isdigit_l(int, _locale_t);
__declspec(dllimport) int __cdecl _isgraph_l(int, _locale_t);
__declspec(dllimport) int __cdecl _islower_l(int, _locale_t);
__declspec(dllimport) int __cdecl _ispunct_l(int, _locale_t);
__declspec(dllimport) int __cdecl _isupper_l(int, _locale_t);
__declspec(dllimport) int __cdecl _isxdigit_l(int, _locale_t);
__declspec(dllimport) int __cdecl _iswcntrl_l(wint_t, _locale_t);
__declspec(dllimport) int __cdecl _iswxdigit_l(wint_t, _locale_t);
__declspec(dllimport) const unsigned short* __cdecl __pctype_func(void);
__declspec(dllimport) const unsigned short* __cdecl __pwctype_func(void);
#ifdef __cplusplus
}
#endif
