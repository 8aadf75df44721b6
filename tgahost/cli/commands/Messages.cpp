#include "tgahost/cli/commands/Messages.h"

#include <cstdio>

#include "tgahost/cli/system/ShownNames.h"

namespace tgahost::cli {
namespace {

std::string Line(const std::string& command, const char* mark, const std::string& file,
                 const std::string& text) {
    std::string line = command.empty() ? "tgahost: " : "tgahost " + command + ": ";
    line += mark;
    const std::string shown = ShownName(file);
    if (!file.empty() && text.find(shown) == std::string::npos) line += shown + ": ";
    // The names in a text are shown so where it is made; a text that holds one raw all the same
    // is shown whole, so that nothing of it reaches the terminal raw.
    return line + (NeedsShowing(text) ? ShownName(text) : text);
}

void Print(const std::string& line) {
    std::fputs((line + "\n").c_str(), stderr);
    std::fflush(stderr);
}

}  // namespace

std::string ErrorLine(const std::string& command, const std::string& file,
                      const std::string& text) {
    return Line(command, "", file, text);
}

std::string WarningLine(const std::string& command, const std::string& file,
                        const std::string& text) {
    return Line(command, "warning: ", file, text);
}

void Error(const std::string& command, const std::string& file, const std::string& text) {
    Print(ErrorLine(command, file, text));
}

void Warn(const std::string& command, const std::string& file, const std::string& text) {
    // Calls the one-argument Warn from Warnings.h, not itself.
    Warn(WarningLine(command, file, text));
}

}  // namespace tgahost::cli
