#include "tgahost/cli/system/Interrupt.h"

#include <csignal>
#include <cstring>

#include "tgahost/cli/system/System.h"

namespace tgahost::cli {
namespace {

volatile std::sig_atomic_t interrupted = 0;
// Kept as plain bytes: the handler may only read memory, never a std::string.
char partialOutput[4096] = {};

constexpr int kExitInterrupted = 130;  // what shells report for a program ended by SIGINT

void OnInterrupt() {
    if (interrupted) {
        if (partialOutput[0] != '\0') sys::RemoveAtOnce(partialOutput);
        sys::ExitAtOnce("cancelled\n", kExitInterrupted);
    }
    interrupted = 1;
}

}  // namespace

void WatchInterrupts() {
    sys::OnInterrupt(OnInterrupt);
}

bool Interrupted() {
    return interrupted != 0;
}

void RemoveOnSecondInterrupt(const std::string& path) {
    // Cleared first, so that an interrupt in between never sees half a path.
    partialOutput[0] = '\0';
    if (path.empty() || path.size() >= sizeof partialOutput) return;
    std::memcpy(partialOutput + 1, path.c_str() + 1, path.size());
    partialOutput[0] = path[0];
}

}  // namespace tgahost::cli
