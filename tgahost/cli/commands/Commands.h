// The program's commands. Each lives in a file of its own and is listed once in main.cpp.
#pragma once

#include <string>
#include <vector>

namespace tgahost::cli {

struct Options {
    std::string pluginPath;  // the plug-in module to load
};

struct Command {
    const char* name;
    const char* arguments;  // "FILE..."
    const char* summary;    // the rest of its line in the program's --help
    int (*run)(const Options& options, const std::vector<std::string>& args);
};

// Exit codes: 0 success, 1 the work failed, 2 the command line was wrong, 130 cancelled (as
// shells report a program that Ctrl-C ended).
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitCancelled = 130;
inline constexpr int kExitTerminated = 143;  // as shells report a program that SIGTERM ended

// A wrong command line: prints "tgahost COMMAND: PROBLEM; try 'tgahost COMMAND --help'" on one
// line of stderr and returns kExitUsage; an empty COMMAND is the program's own command line.
int UsageError(const std::string& command, const std::string& problem);

bool WantsHelp(const std::vector<std::string>& args);

int RunConvert(const Options& options, const std::vector<std::string>& args);
int RunEstimate(const Options& options, const std::vector<std::string>& args);
int RunInfo(const Options& options, const std::vector<std::string>& args);
int RunPluginInfo(const Options& options, const std::vector<std::string>& args);

}  // namespace tgahost::cli
