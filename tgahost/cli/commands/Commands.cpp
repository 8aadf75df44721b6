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
    const std::string name = command.empty() ? "tgahost" : "tgahost " + command;
    std::fprintf(stderr, "%s: %s; try '%s --help'\n", name.c_str(), problem.c_str(), name.c_str());
    return kExitUsage;
}

}  // namespace tgahost::cli
