#include "tgahost/cli/commands/Commands.h"

#include <cstdio>

namespace tgahost::cli {

bool WantsHelp(const std::vector<std::string>& args) {
    for (const std::string& arg : args) {
        if (arg == "--help" || arg == "-h") return true;
    }
    return false;
}

int UsageError(const std::string& command, const std::string& problem) {
    std::fprintf(stderr, "tgahost %s: %s; try 'tgahost %s --help'\n", command.c_str(),
                 problem.c_str(), command.c_str());
    return kExitUsage;
}

}  // namespace tgahost::cli
