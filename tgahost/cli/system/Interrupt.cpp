#include "tgahost/cli/system/Interrupt.h"

#include <atomic>

#include "tgahost/cli/system/System.h"

namespace tgahost::cli {
namespace {

constexpr int kExitInterrupted = 130;  // what shells report for a program ended by SIGINT
constexpr int kExitTerminated = 143;   // and by SIGTERM

std::atomic<int> stopped{0};  // 0, or the exit code of the first signal

void OnSignal(sys::Signal signal) {
    const int code = signal == sys::Signal::kTerminate ? kExitTerminated : kExitInterrupted;
    // The first signal decides; the work is already ending as it asked.
    int expected = 0;
    stopped.compare_exchange_strong(expected, code);
}

}  // namespace

void WatchInterrupts() {
    sys::OnInterrupt(OnSignal);
}

bool Interrupted() {
    return stopped.load() != 0;
}

int StoppedExitCode() {
    return stopped.load() == kExitTerminated ? kExitTerminated : kExitInterrupted;
}

const char* StoppedWord() {
    return stopped.load() == kExitTerminated ? "terminated" : "cancelled";
}

}  // namespace tgahost::cli
