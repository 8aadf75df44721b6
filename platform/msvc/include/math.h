// Wine's math.h with the long double functions and the few float ones that it leaves out. On this
// ABI long double is double: the C run time (ucrtbase.dll) exports some of them under their own
// names, and the others are the double functions, as the platform's own header has them inline.
#pragma once

#include_next <math.h>

#ifdef __cplusplus
#define __TGA_LONG_DOUBLE_INLINE inline
extern "C" {
#else
#define __TGA_LONG_DOUBLE_INLINE static __inline
#endif
__declspec(dllimport) float __cdecl erfcf(float);
__declspec(dllimport) float __cdecl fmaf(float, float, float);
__declspec(dllimport) float __cdecl nanf(const char*);
__declspec(dllimport) float __cdecl nexttowardf(float, long double);
__declspec(dllimport) long double __cdecl acoshl(long double);
__declspec(dllimport) long double __cdecl asinhl(long double);
__declspec(dllimport) long double __cdecl atanhl(long double);
__declspec(dllimport) long double __cdecl cbrtl(long double);
__declspec(dllimport) long double __cdecl copysignl(long double, long double);
__declspec(dllimport) long double __cdecl erfcl(long double);
__declspec(dllimport) long double __cdecl erfl(long double);
__declspec(dllimport) long double __cdecl exp2l(long double);
__declspec(dllimport) long double __cdecl expm1l(long double);
__declspec(dllimport) long double __cdecl fdiml(long double, long double);
__declspec(dllimport) long double __cdecl fmal(long double, long double, long double);
__declspec(dllimport) long double __cdecl fmaxl(long double, long double);
__declspec(dllimport) long double __cdecl fminl(long double, long double);
__declspec(dllimport) int __cdecl ilogbl(long double);
__declspec(dllimport) long double __cdecl lgammal(long double);
__declspec(dllimport) long long __cdecl llrintl(long double);
__declspec(dllimport) long long __cdecl llroundl(long double);
__declspec(dllimport) long double __cdecl log1pl(long double);
__declspec(dllimport) long double __cdecl log2l(long double);
__declspec(dllimport) long double __cdecl logbl(long double);
__declspec(dllimport) long __cdecl lrintl(long double);
__declspec(dllimport) long __cdecl lroundl(long double);
__declspec(dllimport) long double __cdecl nanl(const char*);
__declspec(dllimport) long double __cdecl nearbyintl(long double);
__declspec(dllimport) long double __cdecl nextafterl(long double, long double);
__declspec(dllimport) long double __cdecl nexttowardl(long double, long double);
__declspec(dllimport) long double __cdecl remainderl(long double, long double);
__declspec(dllimport) long double __cdecl remquol(long double, long double, int*);
__declspec(dllimport) long double __cdecl rintl(long double);
__declspec(dllimport) long double __cdecl roundl(long double);
__declspec(dllimport) long double __cdecl scalblnl(long double, long);
__declspec(dllimport) long double __cdecl scalbnl(long double, int);
__declspec(dllimport) long double __cdecl tgammal(long double);
__declspec(dllimport) long double __cdecl truncl(long double);

__TGA_LONG_DOUBLE_INLINE long double acosl(long double __x) {
    return acos((double)__x);
}
__TGA_LONG_DOUBLE_INLINE long double asinl(long double __x) {
    return asin((double)__x);
}
__TGA_LONG_DOUBLE_INLINE long double atanl(long double __x) {
    return atan((double)__x);
}
__TGA_LONG_DOUBLE_INLINE long double ceill(long double __x) {
    return ceil((double)__x);
}
__TGA_LONG_DOUBLE_INLINE long double cosl(long double __x) {
    return cos((double)__x);
}
__TGA_LONG_DOUBLE_INLINE long double coshl(long double __x) {
    return cosh((double)__x);
}
__TGA_LONG_DOUBLE_INLINE long double expl(long double __x) {
    return exp((double)__x);
}
__TGA_LONG_DOUBLE_INLINE long double fabsl(long double __x) {
    return fabs((double)__x);
}
__TGA_LONG_DOUBLE_INLINE long double floorl(long double __x) {
    return floor((double)__x);
}
__TGA_LONG_DOUBLE_INLINE long double log10l(long double __x) {
    return log10((double)__x);
}
__TGA_LONG_DOUBLE_INLINE long double logl(long double __x) {
    return log((double)__x);
}
__TGA_LONG_DOUBLE_INLINE long double sinhl(long double __x) {
    return sinh((double)__x);
}
__TGA_LONG_DOUBLE_INLINE long double sinl(long double __x) {
    return sin((double)__x);
}
__TGA_LONG_DOUBLE_INLINE long double sqrtl(long double __x) {
    return sqrt((double)__x);
}
__TGA_LONG_DOUBLE_INLINE long double tanhl(long double __x) {
    return tanh((double)__x);
}
__TGA_LONG_DOUBLE_INLINE long double tanl(long double __x) {
    return tan((double)__x);
}
__TGA_LONG_DOUBLE_INLINE long double atan2l(long double __y, long double __x) {
    return atan2((double)__y, (double)__x);
}
__TGA_LONG_DOUBLE_INLINE long double fmodl(long double __x, long double __y) {
    return fmod((double)__x, (double)__y);
}
__TGA_LONG_DOUBLE_INLINE long double powl(long double __x, long double __y) {
    return pow((double)__x, (double)__y);
}
__TGA_LONG_DOUBLE_INLINE long double hypotl(long double __x, long double __y) {
    return _hypot((double)__x, (double)__y);
}
__TGA_LONG_DOUBLE_INLINE long double frexpl(long double __x, int* __exponent) {
    return frexp((double)__x, __exponent);
}
__TGA_LONG_DOUBLE_INLINE long double ldexpl(long double __x, int __exponent) {
    return ldexp((double)__x, __exponent);
}
__TGA_LONG_DOUBLE_INLINE long double modfl(long double __x, long double* __whole) {
    double __w;
    double __f = modf((double)__x, &__w);
    *__whole = __w;
    return __f;
}

#ifdef __cplusplus
}
#endif
#undef __TGA_LONG_DOUBLE_INLINE
