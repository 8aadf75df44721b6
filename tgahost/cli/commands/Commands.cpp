/*
 * Recognises a request for help and reports command-line mistakes with a pointer to it.
 */
#include "tgahost/cli/commands/Commands.h"

#include <cstdio>

#include "tgahost/cli/commands/Messages.h"

namespace tgahost::cli {

bool WantsHelp(const std::vector<std::string>& args) {
    for (const std::string& arg : args) {
        // No option is parsed here, so a match after "--" counts too.
        if (arg == "--help" || arg == "-h") return true;
    }
    return false;
}

int UsageError(const std::string& command, const std::string& problem) {
    const std::string name = command.empty() ? "tgahost" : "tgahost " + command;
    Error(command, "", problem + "; try '" + name + " --help'");
    return kExitUsage;
}

}  // namespace tgahost::cli
