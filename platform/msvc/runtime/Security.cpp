// The /GS stack cookie. Functions with a buffer on the stack store the cookie, mixed with the
// stack pointer, on entry and hand it back to __security_check_cookie before they return; a
// difference ends the process at once. The cookie starts at the platform's documented default
// and is made unpredictable by the start-up, before any function that checks it has returned;
// on 64-bit Windows its top 16 bits stay clear.
#include <stdint.h>
#include <windows.h>

#include "platform/msvc/runtime/Module.h"

namespace {

constexpr uintptr_t kDefaultCookie = 0x00002B992DDFA232;
constexpr uintptr_t kCookieBits = 0x0000FFFFFFFFFFFF;

}  // namespace

extern "C" {
uintptr_t __security_cookie = kDefaultCookie;

void __cdecl __security_check_cookie(uintptr_t cookie) {
    if (cookie != __security_cookie) __fastfail(FAST_FAIL_STACK_COOKIE_CHECK_FAILURE);
}
}

namespace tga::crt {

void InitSecurityCookie() {
    if (__security_cookie != kDefaultCookie) return;
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    uintptr_t cookie = static_cast<uintptr_t>(counter.QuadPart);
    cookie ^= (static_cast<uintptr_t>(now.dwHighDateTime) << 32) ^ now.dwLowDateTime;
    cookie ^= static_cast<uintptr_t>(GetCurrentProcessId()) << 16;
    cookie ^= static_cast<uintptr_t>(GetCurrentThreadId());
    cookie ^= reinterpret_cast<uintptr_t>(&cookie);
    cookie &= kCookieBits;
    if (cookie == kDefaultCookie || cookie == 0) cookie = kDefaultCookie + 1;
    __security_cookie = cookie;
}

}  // namespace tga::crt
