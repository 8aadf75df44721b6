/*
 * Builds each message as one string, so that errors and warnings share a prefix and file rule;
 * errors are printed and flushed here, while warnings are handed on.
 */
#include "tgahost/cli/commands/Messages.h"

#include <cstdio>

namespace tgahost::cli {
namespace {

std::string Line(const std::string& command, const char* mark, const std::string& file,
                 const std::string& text) {
    std::string line = command.empty() ? "tgahost: " : "tgahost " + command + ": ";
    line += mark;
    // A plain substring search: the name is left out wherever in the text it appears.
    if (!file.empty() && text.find(file) == std::string::npos) line += file + ": ";
    return line + text;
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
