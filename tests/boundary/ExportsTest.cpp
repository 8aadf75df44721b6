// The module's dynamic symbol table: the entry point and nothing else of ours.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <set>
#include <string>

#if defined(_WIN32)
#include <windows.h>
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

TEST(Exports, OnlyTheEntryPoint) {
    std::set<std::string> names = DefinedDynamicSymbols(TGA_PLUGIN_PATH);
    // Symbols that the toolchain itself may place in every shared object.
    for (const char* toolchain : {"_init", "_fini", "_edata", "_end", "__bss_start"}) {
        names.erase(toolchain);
    }
    EXPECT_EQ(names, std::set<std::string>{"FilterMain"});
}

}  // namespace
