// The module's thread-local storage: the TLS directory that the loader reads, the dynamic
// initializers of thread_local variables, and their destructors.
//
// The compiler puts thread_local data in .tls$ sections, which the markers in .tls and .tls$ZZZ
// bound; the loader copies that template for each thread and stores the module's slot number in
// _tls_index. The directory's symbol must be named _tls_used: the linker points the image's TLS
// entry at it. Its callbacks, in .CRT$XLA to .CRT$XLZ, run for each thread that starts or ends
// and for the module's own attach and detach: ours runs the initializers that the compiler puts
// in .CRT$XDU (bounded by .CRT$XDA and .CRT$XDZ) for a thread that starts, and the destructors
// that __tlregdtor registered on a thread when it ends. A thread that was running before a DLL
// was loaded has no start for that DLL: the compiler's code tests the thread's __tls_guard before
// it touches a thread_local variable with an initializer, and calls __dyn_tls_on_demand_init
// while the guard is clear.
#include <stdlib.h>
#include <windows.h>

using Initializer = void(__cdecl*)();

#pragma section(".tls", read, write)
#pragma section(".tls$ZZZ", read, write)
#pragma section(".CRT$XDA", read)
#pragma section(".CRT$XDZ", read)
#pragma section(".CRT$XLA", read)
#pragma section(".CRT$XLC", read)
#pragma section(".CRT$XLZ", read)
#pragma section(".rdata$T", read)

namespace {

struct ThreadExits {
    Initializer* functions;
    size_t count;
    size_t room;
};

// Zero in every thread's copy without any initializer of its own.
thread_local ThreadExits threadExits;

void RunThreadInitializers();

template <typename Entry>
const Entry* Bound(const Entry& marker) {
    const Entry* volatile bound = &marker;
    return bound;
}

}  // namespace

// The callback, under the name by which the compiler's code asks the linker to keep it.
extern "C" void NTAPI __dyn_tls_init(PVOID, DWORD reason, PVOID);

extern "C" ULONG _tls_index = 0;
extern "C" __declspec(allocate(".tls")) char tga_tls_begin = 0;
extern "C" __declspec(allocate(".tls$ZZZ")) char tga_tls_end = 0;

extern "C" __declspec(allocate(".CRT$XDA")) const Initializer tga_thread_initializers_begin =
    nullptr;
extern "C" __declspec(allocate(".CRT$XDZ")) const Initializer tga_thread_initializers_end = nullptr;

// Nothing refers to the callback's entry: the linker is told to keep it.
#pragma comment(linker, "/include:tga_tls_callback")
extern "C" __declspec(allocate(".CRT$XLA")) const PIMAGE_TLS_CALLBACK tga_tls_callbacks_begin =
    nullptr;
extern "C" __declspec(allocate(".CRT$XLC")) const PIMAGE_TLS_CALLBACK tga_tls_callback =
    &__dyn_tls_init;
extern "C" __declspec(allocate(".CRT$XLZ")) const PIMAGE_TLS_CALLBACK tga_tls_callbacks_end =
    nullptr;

extern "C" __declspec(allocate(".rdata$T")) const IMAGE_TLS_DIRECTORY64 _tls_used = {
    reinterpret_cast<ULONGLONG>(&tga_tls_begin),
    reinterpret_cast<ULONGLONG>(&tga_tls_end),
    reinterpret_cast<ULONGLONG>(&_tls_index),
    reinterpret_cast<ULONGLONG>(&tga_tls_callbacks_begin + 1),
    0,
    0,
};

extern "C" {
// Set once the calling thread's initializers have run.
thread_local unsigned char __tls_guard = 0;

void __cdecl __dyn_tls_on_demand_init() {
    RunThreadInitializers();
}

// The compiler's registration of a thread_local variable's destructor, for the calling thread.
int __cdecl __tlregdtor(Initializer function) {
    ThreadExits& exits = threadExits;
    if (exits.count == exits.room) {
        size_t room = exits.room == 0 ? 8 : exits.room * 2;
        auto* grown =
            static_cast<Initializer*>(realloc(exits.functions, room * sizeof(Initializer)));
        if (grown == nullptr) return -1;
        exits.functions = grown;
        exits.room = room;
    }
    exits.functions[exits.count++] = function;
    return 0;
}
}

namespace {

void RunThreadInitializers() {
    if (__tls_guard != 0) return;
    __tls_guard = 1;
    const Initializer* end = Bound(tga_thread_initializers_end);
    for (const Initializer* entry = Bound(tga_thread_initializers_begin) + 1; entry < end;
         ++entry) {
        if (*entry != nullptr) (*entry)();
    }
}

}  // namespace

extern "C" void NTAPI __dyn_tls_init(PVOID, DWORD reason, PVOID) {
    if (reason == DLL_PROCESS_ATTACH || reason == DLL_THREAD_ATTACH) {
        RunThreadInitializers();
        return;
    }
    // Newest first; a destructor that registers another is followed by it.
    ThreadExits& exits = threadExits;
    while (exits.count > 0)
        exits.functions[--exits.count]();
    free(exits.functions);
    exits = ThreadExits{};
}
