// The module's initializer tables and its exit table. The compiler places a pointer to each
// initializer in .CRT$XCU (C++) or .CRT$XIx (C); the linker sorts the sections of one name by the
// text after '$', so the markers in .CRT$XCA and .CRT$XCZ bound the C++ ones, .CRT$XIA and
// .CRT$XIZ the C ones. Padding between two objects' pieces reads as null entries, which are
// skipped.
//
// atexit is the module's own, as the static part of the platform's C run time has it: a DLL's
// destructors must run when that DLL is unloaded, not when the process exits. It is not
// exported; the C run time DLL's own exit table is reached only through exit.
#include <stdlib.h>
#include <windows.h>

#include "platform/msvc/runtime/Module.h"

using Initializer = void(__cdecl*)();
using CInitializer = int(__cdecl*)();

#pragma section(".CRT$XIA", read)
#pragma section(".CRT$XIZ", read)
#pragma section(".CRT$XCA", read)
#pragma section(".CRT$XCZ", read)

extern "C" __declspec(allocate(".CRT$XIA")) const CInitializer tga_c_initializers_begin = nullptr;
extern "C" __declspec(allocate(".CRT$XIZ")) const CInitializer tga_c_initializers_end = nullptr;
extern "C" __declspec(allocate(".CRT$XCA")) const Initializer tga_cxx_initializers_begin = nullptr;
extern "C" __declspec(allocate(".CRT$XCZ")) const Initializer tga_cxx_initializers_end = nullptr;

namespace {

// The bounds are read through volatile pointers: to the compiler they are distinct objects,
// and it must not reason about the entries between them.
template <typename Entry>
const Entry* Bound(const Entry& marker) {
    const Entry* volatile bound = &marker;
    return bound;
}

SRWLOCK exitLock = SRWLOCK_INIT;
Initializer* exitTable = nullptr;
size_t exitCount = 0;
size_t exitRoom = 0;
bool ended = false;

}  // namespace

extern "C" int __cdecl atexit(Initializer function) {
    AcquireSRWLockExclusive(&exitLock);
    int result = 0;
    if (exitCount == exitRoom) {
        size_t room = exitRoom == 0 ? 32 : exitRoom * 2;
        auto* grown = static_cast<Initializer*>(realloc(exitTable, room * sizeof(Initializer)));
        if (grown == nullptr) {
            result = -1;
        } else {
            exitTable = grown;
            exitRoom = room;
        }
    }
    if (result == 0) exitTable[exitCount++] = function;
    ReleaseSRWLockExclusive(&exitLock);
    return result;
}

namespace tga::crt {

bool StartModule() {
    const CInitializer* end = Bound(tga_c_initializers_end);
    for (const CInitializer* entry = Bound(tga_c_initializers_begin) + 1; entry < end; ++entry) {
        if (*entry != nullptr && (*entry)() != 0) return false;
    }
    const Initializer* cxxEnd = Bound(tga_cxx_initializers_end);
    for (const Initializer* entry = Bound(tga_cxx_initializers_begin) + 1; entry < cxxEnd;
         ++entry) {
        if (*entry != nullptr) (*entry)();
    }
    return true;
}

void EndModule() {
    // A destructor may register another function; each is taken from the table under the lock
    // and run outside it.
    for (;;) {
        AcquireSRWLockExclusive(&exitLock);
        if (ended || exitCount == 0) {
            ended = true;
            ReleaseSRWLockExclusive(&exitLock);
            break;
        }
        Initializer function = exitTable[--exitCount];
        ReleaseSRWLockExclusive(&exitLock);
        function();
    }
    free(exitTable);
    exitTable = nullptr;
    exitRoom = 0;
    ReleaseTypeNames();
}

}  // namespace tga::crt
