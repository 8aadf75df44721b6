// The functions of runtime_probe.dll, a DLL built like the plug-in that exercises the run-time
// pieces of our own (platform/msvc/runtime) from inside a module that is loaded and unloaded.
// The test program finds them by name; each is declared here as the type it is called through.
#pragma once

#include <exception>

extern "C" {
// A function-local static whose construction takes a while: the number of the construction
// that made it, from any thread.
using ProbeSharedStaticFn = int();
// How many times that static has been constructed in this load of the DLL.
using ProbeStaticConstructionsFn = int();
// A local static whose initializer throws the first time: the attempts made until it held.
using ProbeRetriedStaticFn = int();
// The calling thread's own count of calls, kept in a thread_local object with a constructor and
// a destructor.
using ProbeThreadLocalFn = int();
// How many of those objects were constructed and destroyed in this load of the DLL.
using ProbeThreadCountsFn = void(int* constructed, int* destroyed);
// Throws a std::runtime_error inside the DLL and catches it there as std::exception: its what().
using ProbeThrowAndCatchFn = const char*();
// Throws a std::out_of_range inside the DLL and hands it out as an exception pointer.
using ProbeCaptureFn = void(std::exception_ptr* captured);
// Rethrows an exception pointer inside the DLL and catches it as std::exception: its what().
using ProbeRethrowFn = const char*(const std::exception_ptr* captured);
// The ways allocation fails inside the DLL, one bit each when it behaved: a huge new throws
// std::bad_alloc (1), nothrow new gives null (2), the new handler is called and the allocation
// tried again (4), an array whose size overflows throws std::bad_alloc (8).
using ProbeAllocationFailureFn = int();
// Registers a function that the DLL's static objects call with their number when destroyed.
using ProbeWatchFn = void(void (*destroyed)(int number));
// The DLL's stack cookie, as its start-up made it.
using ProbeCookieFn = unsigned long long();
// The undecorated name of a class of the DLL, from type_info::name.
using ProbeTypeNameFn = const char*();
}
