// Warnings on stderr, and the program's one switch for -q, which silences them and the
// progress bars; errors are said whatever it is.
#pragma once

#include <string>

namespace tgahost::cli {

void SetQuiet(bool quiet);
bool Quiet();
// `line` and a line end on stderr, unless quiet; a line holding a name raw is shown whole, as
// Messages.h says.
void Warn(const std::string& line);

}  // namespace tgahost::cli
