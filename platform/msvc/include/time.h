// Wine's time.h with what the C run time (ucrtbase.dll) has and Wine's header leaves out: the
// time in seconds and nanoseconds, the locale-taking formatting, localtime_s (time_t is 64 bits).
#pragma once

#include_next <time.h>

#ifdef __cplusplus
extern "C" {
#endif
struct timespec {
    time_t tv_sec;
    long tv_nsec;
};
#ifndef TIME_UTC
#define TIME_UTC 1
#endif
__declspec(dllimport) int __cdecl _timespec64_get(struct timespec* __time, int __base);
static __inline int __cdecl timespec_get(struct timespec* __time, int __base) {
    return _timespec64_get(__time, __base);
}
__declspec(dllimport) size_t
    __cdecl _strftime_l(char*, size_t, const char*, const struct tm*, _locale_t);
__declspec(dllimport) size_t
    __cdecl _wcsftime_l(wchar_t*, size_t, const wchar_t*, const struct tm*, _locale_t);
static __inline errno_t __cdecl localtime_s(struct tm* __parts, const time_t* __time) {
    return _localtime64_s(__parts, __time);
}
#ifdef __cplusplus
}
#endif
