// Ctrl-C and SIGTERM: the first one asks the work under way to stop, which the plug-in learns
// through the host's abort test, and the program ends with 130 after Ctrl-C, 143 after SIGTERM,
// as shells report programs that those signals ended; a second one ends the program at once,
// removing the files it had not finished.
#pragma once

#include <string>

namespace tgahost::cli {

void WatchInterrupts();
// The command whose name begins the line that a second signal prints as the program ends.
void NameInterruptedCommand(const std::string& command);
bool Interrupted();
// After Interrupted(): the exit code and the word for the person ("cancelled", "terminated").
int StoppedExitCode();
const char* StoppedWord();

// A file that a second interrupt removes as long as this object lives: a partial output, or a
// copy of standard input. Several may live at once, one for each conversion under way.
class RemovedOnSecondInterrupt {
  public:
    explicit RemovedOnSecondInterrupt(const std::string& path);
    ~RemovedOnSecondInterrupt();
    RemovedOnSecondInterrupt(const RemovedOnSecondInterrupt&) = delete;
    RemovedOnSecondInterrupt& operator=(const RemovedOnSecondInterrupt&) = delete;

  private:
    int slot_;
};

// Thrown when the work stopped at the user's request.
struct Cancelled {};

}  // namespace tgahost::cli
