// What the program says on stderr besides its usage: one prefix, "tgahost COMMAND:", on every
// line; a warning marked as one, an error not.
#pragma once

#include <string>

namespace tgahost::cli {

// "tgahost COMMAND: FILE: TEXT"; without FILE when it is empty, or when TEXT names it already
// ("cannot write FILE: ...").
std::string ErrorLine(const std::string& command, const std::string& file, const std::string& text);
// "tgahost COMMAND: warning: FILE: TEXT", FILE left out as above.
std::string WarningLine(const std::string& command, const std::string& file,
                        const std::string& text);

// Each prints its line on stderr, in one write.
void Error(const std::string& command, const std::string& file, const std::string& text);
void Warn(const std::string& command, const std::string& file, const std::string& text);

// While set, warnings are not printed; errors always are.
void SetQuiet(bool quiet);
bool Quiet();

}  // namespace tgahost::cli
