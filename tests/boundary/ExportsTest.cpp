// The module's dynamic symbol table: the entry point and the exported abstract class, nothing
// else of ours.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <set>
#include <string>

#if defined(_WIN32)
#include <stdlib.h>
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

#if defined(_WIN32)
// The names in the DLL's export table, read from its image as the loader mapped it.
std::set<std::string> DefinedDynamicSymbols(const std::string& path) {
    std::set<std::string> names;
    HMODULE module = LoadLibraryA(path.c_str());
    if (module == nullptr) return names;
    auto* base = reinterpret_cast<const uint8_t*>(module);
    auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& entry =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    if (entry.Size != 0) {
        auto* exports =
            reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + entry.VirtualAddress);
        auto* nameOffsets = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
        for (DWORD i = 0; i < exports->NumberOfNames; ++i) {
            names.insert(reinterpret_cast<const char*>(base + nameOffsets[i]));
        }
    }
    FreeLibrary(module);
    return names;
}
#else
std::set<std::string> DefinedDynamicSymbols(const std::string& path) {
    std::string command = "nm -D --defined-only --format=posix '" + path + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::set<std::string> names;
    if (!pipe) return names;
    char line[1024];
    while (std::fgets(line, sizeof line, pipe.get())) {
        std::string text(line);
        names.insert(text.substr(0, text.find(' ')));
    }
    return names;
}
#endif

#if defined(_WIN32)
// The platform's C++ ABI decorates each member once: no variants of constructors and destructor,
// no exported type information (a class derived in another module refers to the table only).
TEST(Exports, EntryPointAndTheAbstractSession) {
    const std::set<std::string> expected = {
        "FilterMain",
        "??0RQSession@@IEAA@XZ",             // protected default constructor
        "??0RQSession@@QEAA@AEBV0@@Z",       // copy constructor
        "??1RQSession@@UEAA@XZ",             // virtual destructor
        "??4RQSession@@QEAAAEAV0@AEBV0@@Z",  // copy assignment
        "??_7RQSession@@6B@",                // table of virtual operations, as data
    };
    EXPECT_EQ(DefinedDynamicSymbols(TGA_PLUGIN_PATH), expected);
}

// The pure-call handler of the thread that called the pure virtual: it records the call and
// ends that thread, as a handler must not return.
LONG pureCalls = 0;
void __cdecl NotePureCall() {
    InterlockedIncrement(&pureCalls);
    ExitThread(0);
}

DWORD WINAPI CallPureVirtual(void* table) {
    // An object begins with the pointer to its table; this one's is the exported table.
    void* object[1] = {table};
    auto pure = reinterpret_cast<void (*)(void*)>(static_cast<void**>(table)[1]);
    pure(object);
    return 1;
}

// Two slots: the virtual destructor, then the pure virtual, which reaches the run time's
// pure-call handler. Both are code inside the module's own image (slot 1 the module's way to
// the C++ run time DLL); the table is preceded by the pointer to its type information.
TEST(Exports, SessionTableEndsInThePureCall) {
    HMODULE module = LoadLibraryA(TGA_PLUGIN_PATH);
    ASSERT_NE(module, nullptr);
    auto** table = reinterpret_cast<void**>(GetProcAddress(module, "??_7RQSession@@6B@"));
    ASSERT_NE(table, nullptr);
    auto* base = reinterpret_cast<const uint8_t*>(module);
    auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(
        base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
    auto inside = [&](const void* address) {
        auto* at = static_cast<const uint8_t*>(address);
        return at >= base && at < base + nt->OptionalHeader.SizeOfImage;
    };
    EXPECT_TRUE(inside(table[-1])) << "type information " << table[-1];
    EXPECT_TRUE(inside(table[0])) << "destructor " << table[0];
    EXPECT_TRUE(inside(table[1])) << "pure virtual " << table[1];
    EXPECT_NE(table[0], table[1]);

    _purecall_handler previous = _set_purecall_handler(&NotePureCall);
    HANDLE thread = CreateThread(nullptr, 0, &CallPureVirtual, table, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    ASSERT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
    DWORD code = 1;
    GetExitCodeThread(thread, &code);
    CloseHandle(thread);
    _set_purecall_handler(previous);
    EXPECT_EQ(pureCalls, 1);
    EXPECT_EQ(code, 0u) << "the pure virtual returned";
    FreeLibrary(module);
}
#else
TEST(Exports, EntryPointAndTheAbstractSession) {
    std::set<std::string> names = DefinedDynamicSymbols(TGA_PLUGIN_PATH);
    // Symbols that the toolchain itself may place in every shared object.
    for (const char* toolchain : {"_init", "_fini", "_edata", "_end", "__bss_start"}) {
        names.erase(toolchain);
    }
    // The C++ ABI of this system gives each constructor and the destructor a complete-object
    // and a base-object variant, the virtual destructor a deleting one, and a class with a
    // virtual table its type information, which a class derived in another module needs.
    const std::set<std::string> expected = {
        "FilterMain",
        // protected default constructor, copy constructor
        "_ZN9RQSessionC1Ev",
        "_ZN9RQSessionC2Ev",
        "_ZN9RQSessionC1ERKS_",
        "_ZN9RQSessionC2ERKS_",
        // virtual destructor, copy assignment
        "_ZN9RQSessionD0Ev",
        "_ZN9RQSessionD1Ev",
        "_ZN9RQSessionD2Ev",
        "_ZN9RQSessionaSERKS_",
        // table of virtual operations, type information
        "_ZTV9RQSession",
        "_ZTI9RQSession",
        "_ZTS9RQSession",
    };
    EXPECT_EQ(names, expected);
}

// After the destructor's two entries (never called through the table of an abstract class) the
// table holds the pure virtual operation, which reaches the run time's pure-call handler.
TEST(Exports, SessionTableEndsInThePureCall) {
    void* module = dlopen(TGA_PLUGIN_PATH, RTLD_NOW | RTLD_NOLOAD);
    if (module == nullptr) module = dlopen(TGA_PLUGIN_PATH, RTLD_NOW);
    ASSERT_NE(module, nullptr);
    auto** table = static_cast<void**>(dlsym(module, "_ZTV9RQSession"));
    ASSERT_NE(table, nullptr);
    // Offset to top and type information precede the slots.
    EXPECT_EQ(table[0], nullptr);
    EXPECT_EQ(table[1], dlsym(module, "_ZTI9RQSession"));
    EXPECT_EQ(table[4], dlsym(RTLD_DEFAULT, "__cxa_pure_virtual"));
    dlclose(module);
}
#endif

}  // namespace
