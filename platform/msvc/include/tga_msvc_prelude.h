// Forced ahead of every file of the Windows build. Wine's winnt.h declares
// _InterlockedCompareExchange128 itself, which clang-cl has as a builtin of another signature:
// Wine's declaration is renamed out of the builtin's way.
#pragma once
#define _InterlockedCompareExchange128 __tga_wine_InterlockedCompareExchange128
