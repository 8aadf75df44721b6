#include "tgahost/cli/Interrupt.h"

#include <limits.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

namespace tgahost::cli {
namespace {

volatile std::sig_atomic_t interrupted = 0;
// Kept as plain bytes: the signal handler may only read memory, never a std::string.
char partialOutput[PATH_MAX] = {};

constexpr int kExitInterrupted = 130;  // what shells report for a program ended by SIGINT

extern "C" void OnInterrupt(int) {
    if (interrupted) {
        if (partialOutput[0] != '\0') unlink(partialOutput);
        static const char kCancelled[] = "cancelled\n";
        ssize_t ignored = write(STDERR_FILENO, kCancelled, sizeof kCancelled - 1);
        (void)ignored;
        _exit(kExitInterrupted);
    }
    interrupted = 1;
}

}  // namespace

void WatchInterrupts() {
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool Interrupted() {
    return interrupted != 0;
}

void RemoveOnSecondInterrupt(const std::string& path) {
    // Cleared first, so that a signal in between never sees half a path.
    partialOutput[0] = '\0';
    if (path.empty() || path.size() >= sizeof partialOutput) return;
    std::memcpy(partialOutput + 1, path.c_str() + 1, path.size());
    partialOutput[0] = path[0];
}

}  // namespace tgahost::cli
