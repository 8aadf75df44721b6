// Ctrl-C: the first one asks the operation under way to stop, which the plug-in learns through
// the host's abort test; a second one ends the program at once, removing the partial output.
#pragma once

#include <string>

namespace tgahost::cli {

void WatchInterrupts();
bool Interrupted();
// The partial output that a second Ctrl-C removes; an empty path forgets it.
void RemoveOnSecondInterrupt(const std::string& path);

// Thrown when the work stopped at the user's request.
struct Cancelled {};

}  // namespace tgahost::cli
