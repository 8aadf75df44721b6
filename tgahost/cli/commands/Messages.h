// What the program says on stderr besides its usage: one prefix, "tgahost COMMAND:", on every
// line; a warning marked as one, an error (or any other line) not. Warnings go through the
// program's quiet switch (system/Warnings.h), errors are said whatever it is.
#pragma once

#include <string>

#include "tgahost/cli/system/Warnings.h"

namespace tgahost::cli {

// "tgahost COMMAND: FILE: TEXT"; without FILE when it is empty, or when TEXT names it already
// ("cannot write FILE: ..."). FILE is shown as ShownName shows it (system/ShownNames.h), and so
// must be every name that TEXT holds.
std::string ErrorLine(const std::string& command, const std::string& file, const std::string& text);
// "tgahost COMMAND: warning: FILE: TEXT", FILE left out as above.
std::string WarningLine(const std::string& command, const std::string& file,
                        const std::string& text);

// Each prints its line on stderr; the warning not while the program is quiet.
void Error(const std::string& command, const std::string& file, const std::string& text);
void Warn(const std::string& command, const std::string& file, const std::string& text);

}  // namespace tgahost::cli
