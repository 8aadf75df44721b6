// Ctrl-C and SIGTERM: the first one asks the work under way to stop, which the plug-in learns
// through the host's abort test, and the program ends with 130 after Ctrl-C, 143 after SIGTERM,
// as shells report programs that those signals ended. Every later one changes nothing: the work
// ends as the first asked, with the same words, and removes what it had not finished. A program
// that must end at once is killed; its working files go with it (System.h, CreateToPlace).
#pragma once

namespace tgahost::cli {

void WatchInterrupts();
bool Interrupted();
// After Interrupted(): the exit code and the word for the person ("cancelled", "terminated").
int StoppedExitCode();
const char* StoppedWord();

// Thrown when the work stopped at the user's request.
struct Cancelled {};

}  // namespace tgahost::cli
