#include <windows.h>

#include "tgahost/cli/system/System.h"
#include "tgahost/cli/system/WideNamesWin.h"
#include "tgahost/cli/system/Wildcards.h"

namespace tgahost::cli::sys {
namespace {

// Every name in the directory, files and directories alike, as a shell's wildcard sees them;
// none when the directory cannot be read, so that the argument stays as it is.
std::vector<std::string> NamesIn(const std::string& directory) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW(Wide(directory + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        names.push_back(Narrow(found.cFileName));
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

}  // namespace

std::vector<std::string> ProgramArguments(int argc, wchar_t** argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.push_back(Narrow(argv[i], wcslen(argv[i])));
    return ExpandWildcards(arguments, NamesIn);
}

}  // namespace tgahost::cli::sys
