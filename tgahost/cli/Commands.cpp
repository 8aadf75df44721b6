/*
 * Finds --help or -h at any position in an argument list, by exact match.
 */
#include "tgahost/cli/Commands.h"

namespace tgahost::cli {

bool WantsHelp(const std::vector<std::string>& args) {
    for (const std::string& arg : args) {
        if (arg == "--help" || arg == "-h") return true;
    }
    return false;
}

}  // namespace tgahost::cli
