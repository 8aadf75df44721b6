// tgahost: drives the Targa format plug-in from the command line, as the real host would.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "tgahost/cli/commands/Commands.h"
#include "tgahost/cli/commands/Messages.h"
#include "tgahost/cli/system/Interrupt.h"
#include "tgahost/cli/system/System.h"
#include "tgahost/kit/Host.h"
#include "tgahost/kit/VersionResource.h"

namespace tgahost::cli {
namespace {

// Parses the options ahead of the command, finds the command in this table and runs it with the
// arguments that remain. Main settles --version and help itself, and passes other work through
// Run, which turns exceptions into a message and an exit code. The same table feeds the usage
// text, so an entry added here is both listed and callable. Each platform's entry point sets up
// console text first and then hands Main the arguments without the program's name.
const Command kCommands[] = {
    {"info", "[--json] FILE...", "what each TGA file holds: mode, size, depth, order, footer",
     RunInfo},
    {"convert", "IN OUT", "TGA to PNG, PAM, PPM or PGM; any of these to TGA", RunConvert},
    {"estimate", "WIDTH HEIGHT", "what the plug-in asks for to save such an image", RunEstimate},
    {"plugin-info", "", "the plug-in's property list, in words", RunPluginInfo},
};

void PrintUsage(FILE* out) {
    std::fputs(
        "usage: tgahost [--plugin PATH] COMMAND [ARGS]\n"
        "\n"
        "Drives the Targa format plug-in through its entry point, as the host application does.\n"
        "\n"
        "commands:\n",
        out);
    // Names are padded to 11 columns and arguments to 16; a longer one is not cut but pushes its
    // summary to the right. The row for help is printed separately below, as Main handles that
    // word without a table entry.
    for (const Command& command : kCommands) {
        std::fprintf(out, "  %-11s %-16s  %s\n", command.name, command.arguments, command.summary);
    }
    std::fprintf(out,
                 "  %-11s %-16s  %s\n"
                 "\n"
                 "options:\n"
                 "  --plugin PATH  the plug-in module (default: %s beside tgahost)\n"
                 "  --version      the versions of tgahost and of the plug-in\n"
                 "  -h, --help     this text; 'tgahost COMMAND --help' for a command's own\n",
                 "help", "COMMAND", "the same as 'tgahost COMMAND --help'", sys::kPluginFileName);
}

std::string DefaultPluginPath() {
    return sys::ProgramDirectory() + sys::kPluginFileName;
}

// Matches the whole name, case included. The pointer leads into the static table, so it stays
// valid; null means that no command has the name.
const Command* FindCommand(const std::string& name) {
    for (const Command& command : kCommands) {
        if (name == command.name) return &command;
    }
    return nullptr;
}

// The program's version from the build, the plug-in's from its version resource.
int PrintVersion(const Options& options) {
    // Printed before the plug-in is touched, so the program's own version appears even when the
    // plug-in then fails.
    std::printf("tgahost %s\n", TGAHOST_VERSION);
    Plugin plugin(options.pluginPath);
    VersionResource version;
    std::string error;
    if (!ReadVersionResource(plugin, &version, &error)) {
        Error("", "plug-in " + plugin.path(), error);
        return kExitFailure;
    }
    std::string description = version.String("FileDescription");
    std::printf("plug-in %s%s%s (%s)\n", VersionResource::Text(version.fileVersion).c_str(),
                description.empty() ? "" : ", ", description.c_str(), plugin.path().c_str());
    return 0;
}

int Run(const Options& options, const Command& command, const std::vector<std::string>& args) {
    try {
        // The command's own return value becomes the exit code; only exceptions are translated
        // here.
        return command.run(options, args);
    } catch (const Cancelled&) {
        Error(command.name, "", StoppedWord());
        return StoppedExitCode();
    } catch (const std::exception& error) {
        Error(command.name, "", error.what());
        return kExitFailure;
    }
}

int Main(std::vector<std::string> args) {
    WatchInterrupts();
    Options options{DefaultPluginPath()};
    bool wantsVersion = false;
    // Options end at the first argument without a dash. A lone "-" is too short to count as an
    // option, so it is taken as the command's name.
    while (!args.empty() && args[0].size() > 1 && args[0][0] == '-') {
        const std::string option = args[0];
        if (option == "--help" || option == "-h") {
            PrintUsage(stdout);
            return 0;
        }
        if (option == "--version") {
            // Only noted here, so that a --plugin after --version still decides which plug-in is
            // asked.
            wantsVersion = true;
            args.erase(args.begin());
        } else if (option.rfind("--plugin=", 0) == 0) {
            options.pluginPath = option.substr(std::string("--plugin=").size());
            args.erase(args.begin());
        } else if (option == "--plugin") {
            if (args.size() < 2) return UsageError("", "--plugin needs a path");
            options.pluginPath = args[1];
            args.erase(args.begin(), args.begin() + 2);
        } else {
            return UsageError("", "unknown option " + option);
        }
    }
    if (wantsVersion) {
        if (!args.empty()) return UsageError("", "--version takes no command, not " + args[0]);
        // This path does not go through Run, so a plug-in that throws while it is opened has to be
        // caught here.
        try {
            return PrintVersion(options);
        } catch (const std::exception& error) {
            Error("", "", error.what());
            return kExitFailure;
        }
    }
    if (args.empty()) return UsageError("", "no command given");
    std::vector<std::string> rest(args.begin() + 1, args.end());
    // Tested before the table is searched, so a command named help could never be reached.
    if (args[0] == "help") {
        if (rest.empty() || rest[0] == "--help" || rest[0] == "-h") {
            PrintUsage(stdout);
            return 0;
        }
        const Command* command = FindCommand(rest[0]);
        if (command == nullptr) return UsageError("", "help: unknown command '" + rest[0] + "'");
        if (rest.size() > 1) return UsageError("", "help takes one command");
        // "help convert" becomes "convert --help": the command prints its own text, and no other
        // argument reaches it.
        return Run(options, *command, {"--help"});
    }
    const Command* command = FindCommand(args[0]);
    if (command == nullptr) return UsageError("", "unknown command '" + args[0] + "'");
    return Run(options, *command, rest);
}

}  // namespace

}  // namespace tgahost::cli

#ifdef _WIN32
// The arguments come from the system as UTF-16 (the program is linked with -municode).
int wmain(int argc, wchar_t** argv) {
    using namespace tgahost::cli;
    sys::StartConsoleText();
    return Main(sys::ProgramArguments(argc, argv));
}
#else
int main(int argc, char** argv) {
    using namespace tgahost::cli;
    sys::StartConsoleText();
    // The shell has already expanded wildcards here, which ProgramArguments does itself on
    // Windows.
    return Main(std::vector<std::string>(argv + 1, argv + argc));
}
#endif
