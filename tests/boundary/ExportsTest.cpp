// The module's dynamic symbol table: the entry point and nothing else of ours.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <set>
#include <string>

namespace {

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

TEST(Exports, OnlyTheEntryPoint) {
    std::set<std::string> names = DefinedDynamicSymbols(TGA_PLUGIN_PATH);
    // Symbols that the toolchain itself may place in every shared object.
    for (const char* toolchain : {"_init", "_fini", "_edata", "_end", "__bss_start"}) {
        names.erase(toolchain);
    }
    EXPECT_EQ(names, std::set<std::string>{"FilterMain"});
}

}  // namespace
