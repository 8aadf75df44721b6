// runtime_probe.dll: see RuntimeProbe.h.
#include "tests/runtime/RuntimeProbe.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>
#include <typeinfo>

// Gives a test program C-named exports that each set off one piece of C++ run-time behaviour from
// inside the DLL and report the outcome as a number, a string or an exception pointer. The
// counters and the watcher are namespace-scope state, so they start afresh with each load. Calls
// build on one another: thread counts reflect earlier thread-local use, and destructions are
// reported only once a watcher has been registered.
extern "C" uintptr_t __security_cookie;

namespace {

std::atomic<int> constructions{0};
std::atomic<int> threadConstructed{0};
std::atomic<int> threadDestroyed{0};
void (*watcher)(int) = nullptr;

struct Slow {
    // The number is taken before the sleep, so a second thread that wrongly constructed the object
    // too would leave the count at 2.
    Slow() : number(++constructions) { Sleep(100); }
    int number;
};

struct PerThread {
    PerThread() { ++threadConstructed; }
    ~PerThread() { ++threadDestroyed; }
    int calls = 0;
};

thread_local PerThread perThread;

int attempts = 0;
int Flaky() {
    if (++attempts == 1) throw std::runtime_error("not yet");
    return attempts;
}

// Destroyed when the DLL is unloaded: a namespace-scope static and, once its function has run, a
// local one.
struct Watched {
    explicit Watched(int number) : number(number) {}
    ~Watched() {
        // The global is destroyed at unload even if no watcher was ever registered.
        if (watcher != nullptr) watcher(number);
    }
    int number;
};
Watched global(1);

// Where an allocation that must fail would go: the compiler may not leave out a store to it.
char* volatile sink = nullptr;

int failedHandlerCalls = 0;
void GiveUp() {
    ++failedHandlerCalls;
    // With no handler left, the next failed attempt throws; otherwise operator new would call this
    // handler again and again.
    std::set_new_handler(nullptr);
}

}  // namespace

// Kept out of the unnamed namespace, which would otherwise show in the name that typeid gives.
struct ProbeShape {
    virtual ~ProbeShape() = default;
};

extern "C" {

__declspec(dllexport) int ProbeSharedStatic() {
    static Slow slow;
    return slow.number;
}

__declspec(dllexport) int ProbeStaticConstructions() {
    return constructions;
}

__declspec(dllexport) int ProbeRetriedStatic() {
    for (;;) {
        try {
            // An exception leaves the static uninitialized, so the next pass runs Flaky again:
            // attempt 1 throws, attempt 2 yields 2, and later calls return the held 2.
            static const int held = Flaky();
            return held;
        } catch (const std::runtime_error&) {
        }
    }
}

__declspec(dllexport) int ProbeThreadLocal() {
    return ++perThread.calls;
}

__declspec(dllexport) void ProbeThreadCounts(int* constructed, int* destroyed) {
    *constructed = threadConstructed;
    *destroyed = threadDestroyed;
}

__declspec(dllexport) const char* ProbeThrowAndCatch() {
    // Static so that the returned pointer outlives the call; the next call overwrites the text.
    static std::string message;
    try {
        throw std::runtime_error("thrown in the DLL");
    } catch (const std::exception& caught) {
        message = caught.what();
    }
    return message.c_str();
}

__declspec(dllexport) void ProbeCapture(std::exception_ptr* captured) {
    try {
        throw std::out_of_range("captured in the DLL");
    } catch (...) {
        *captured = std::current_exception();
    }
}

__declspec(dllexport) const char* ProbeRethrow(const std::exception_ptr* captured) {
    static std::string message;
    try {
        std::rethrow_exception(*captured);
    } catch (const std::exception& caught) {
        message = caught.what();
    }
    return message.c_str();
}

__declspec(dllexport) int ProbeAllocationFailure() {
    // More than any address space holds, yet a valid size.
    volatile size_t huge = SIZE_MAX / 2;
    int behaved = 0;
    try {
        sink = new char[huge];
    } catch (const std::bad_alloc&) {
        behaved |= 1;
    }
    sink = new (std::nothrow) char[huge];
    if (sink == nullptr) behaved |= 2;
    failedHandlerCalls = 0;
    std::set_new_handler(&GiveUp);
    try {
        sink = new char[huge];
    } catch (const std::bad_alloc&) {
        if (failedHandlerCalls == 1 && std::get_new_handler() == nullptr) behaved |= 4;
    }
    // As a size_t, -1 is the largest value, so multiplying by sizeof(int) overflows.
    volatile long long count = -1;
    try {
        sink = reinterpret_cast<char*>(new int[static_cast<size_t>(count)]);
    } catch (const std::bad_alloc&) {
        // The platform's ABI asks operator new[] for the largest size rather than throwing
        // std::bad_array_new_length, which derives from std::bad_alloc.
        behaved |= 8;
    }
    return behaved;
}

__declspec(dllexport) void ProbeWatch(void (*destroyed)(int)) {
    watcher = destroyed;
    // Constructed on the first call only, after the global, so it is destroyed before it: the
    // watcher gets 2, then 1.
    static Watched local(2);
    (void)local;
}

__declspec(dllexport) unsigned long long ProbeCookie() {
    return __security_cookie;
}

__declspec(dllexport) const char* ProbeTypeName() {
    return typeid(ProbeShape).name();
}
}
