// Thread-safe initialization of local statics, in the platform's scheme. Each static has a guard:
// 0 before its initialization, -1 while a thread runs it, and afterwards the value of a global
// epoch that every completed initialization advances. A thread that has seen the epoch reach a
// guard's value skips the call entirely: the compiler compares the guard with the thread's own
// copy of the epoch, _Init_thread_epoch, and calls _Init_thread_header only when the guard is
// newer. Threads that find a static being initialized wait for it to complete or be abandoned.
#include <limits.h>
#include <windows.h>

namespace {

SRWLOCK guardLock = SRWLOCK_INIT;
CONDITION_VARIABLE guardChanged = CONDITION_VARIABLE_INIT;
constexpr int kUninitialized = 0;
constexpr int kBeingInitialized = -1;

}  // namespace

extern "C" {
int _Init_global_epoch = INT_MIN;
thread_local int _Init_thread_epoch = INT_MIN;

// On return the guard is -1 when the calling thread is to run the initialization.
void __cdecl _Init_thread_header(int* guard) {
    AcquireSRWLockExclusive(&guardLock);
    while (*guard == kBeingInitialized) {
        SleepConditionVariableSRW(&guardChanged, &guardLock, INFINITE, 0);
    }
    if (*guard == kUninitialized) {
        *guard = kBeingInitialized;
    } else {
        _Init_thread_epoch = _Init_global_epoch;
    }
    ReleaseSRWLockExclusive(&guardLock);
}

void __cdecl _Init_thread_footer(int* guard) {
    AcquireSRWLockExclusive(&guardLock);
    ++_Init_global_epoch;
    *guard = _Init_global_epoch;
    _Init_thread_epoch = _Init_global_epoch;
    ReleaseSRWLockExclusive(&guardLock);
    WakeAllConditionVariable(&guardChanged);
}

// The initialization threw: the next thread to come tries again.
void __cdecl _Init_thread_abort(int* guard) {
    AcquireSRWLockExclusive(&guardLock);
    *guard = kUninitialized;
    ReleaseSRWLockExclusive(&guardLock);
    WakeAllConditionVariable(&guardChanged);
}
}
