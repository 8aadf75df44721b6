// tgahost: drives the Targa format plug-in from the command line, as the real host would.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "tgahost/cli/commands/Commands.h"
#include "tgahost/cli/system/Interrupt.h"
#include "tgahost/cli/system/System.h"

namespace tgahost::cli {
namespace {

const Command kCommands[] = {
    {"info", "FILE...        what the plug-in reports for each TGA file", RunInfo},
    {"convert", "IN OUT         TGA to PNG, PAM, PPM or PGM; any of these to TGA", RunConvert},
    {"estimate", "WIDTH HEIGHT   what the plug-in needs to save such an image", RunEstimate},
    {"plugin-info", "              the plug-in's property list, decoded", RunPluginInfo},
};

void PrintUsage(FILE* out) {
    std::fputs(
        "usage: tgahost [--plugin PATH] COMMAND [ARGS]\n"
        "\n"
        "Drives the Targa format plug-in through its entry point, as the host application does.\n"
        "\n"
        "commands:\n",
        out);
    for (const Command& command : kCommands) {
        std::fprintf(out, "  %-10s %s\n", command.name, command.summary);
    }
    std::fprintf(out,
                 "\n"
                 "options:\n"
                 "  --plugin PATH  the plug-in module (default: %s beside tgahost)\n"
                 "  -h, --help     this text; 'tgahost COMMAND --help' for a command's own\n",
                 sys::kPluginFileName);
}

std::string DefaultPluginPath() {
    return sys::ProgramDirectory() + sys::kPluginFileName;
}

}  // namespace

}  // namespace tgahost::cli

int main(int argc, char** argv) {
    using namespace tgahost::cli;
    WatchInterrupts();
    Options options{DefaultPluginPath()};
    std::vector<std::string> args(argv + 1, argv + argc);
    while (!args.empty() && args[0] == "--plugin") {
        if (args.size() < 2) {
            std::fputs("tgahost: --plugin needs a path\n", stderr);
            return kExitUsage;
        }
        options.pluginPath = args[1];
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
        PrintUsage(args.empty() ? stderr : stdout);
        return args.empty() ? kExitUsage : 0;
    }
    for (const Command& command : kCommands) {
        if (args[0] != command.name) continue;
        try {
            return command.run(options, std::vector<std::string>(args.begin() + 1, args.end()));
        } catch (const Cancelled&) {
            std::fprintf(stderr, "%s\n", StoppedWord());
            return StoppedExitCode();
        } catch (const std::exception& error) {
            std::fprintf(stderr, "tgahost: %s\n", error.what());
            return kExitFailure;
        }
    }
    std::fprintf(stderr, "tgahost: unknown command '%s'\n\n", args[0].c_str());
    PrintUsage(stderr);
    return kExitUsage;
}
