#include "tgahost/cli/system/Interrupt.h"

#include <atomic>
#include <csignal>
#include <cstring>

#include "tgahost/cli/system/System.h"

namespace tgahost::cli {
namespace {

constexpr int kExitInterrupted = 130;  // what shells report for a program ended by SIGINT
constexpr int kExitTerminated = 143;   // and by SIGTERM

std::atomic<int> stopped{0};  // 0, or the exit code of the first signal

// The files that a second interrupt removes. The handler may only read memory, never a
// std::string, so each path is kept as bytes, and a slot's state says when they are whole.
constexpr int kSlots = 256;
constexpr size_t kLongestPath = 4096;
enum SlotState : int { kFree, kBusy, kHeld };
std::atomic<int> slotStates[kSlots];
char slotPaths[kSlots][kLongestPath];

// The lines that a second signal prints as the program ends at once, whole before any signal
// can come: "tgahost COMMAND: cancelled" and "tgahost COMMAND: terminated".
constexpr size_t kLongestLine = 96;
char cancelledLine[kLongestLine] = "tgahost: cancelled\n";
char terminatedLine[kLongestLine] = "tgahost: terminated\n";

void SetLine(char* line, const std::string& command, const char* word) {
    const std::string text = "tgahost " + command + ": " + word + "\n";
    if (command.empty() || text.size() >= kLongestLine) return;
    std::memcpy(line, text.c_str(), text.size() + 1);
}

void OnSignal(sys::Signal signal) {
    const int code = signal == sys::Signal::kTerminate ? kExitTerminated : kExitInterrupted;
    int expected = 0;
    if (stopped.compare_exchange_strong(expected, code)) return;
    for (int slot = 0; slot < kSlots; ++slot) {
        if (slotStates[slot].load() == kHeld) sys::RemoveAtOnce(slotPaths[slot]);
    }
    sys::ExitAtOnce(code == kExitTerminated ? terminatedLine : cancelledLine, code);
}

}  // namespace

void WatchInterrupts() {
    sys::OnInterrupt(OnSignal);
}

void NameInterruptedCommand(const std::string& command) {
    SetLine(cancelledLine, command, "cancelled");
    SetLine(terminatedLine, command, "terminated");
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

RemovedOnSecondInterrupt::RemovedOnSecondInterrupt(const std::string& path) : slot_(-1) {
    if (path.empty() || path.size() >= kLongestPath) return;
    for (int slot = 0; slot < kSlots; ++slot) {
        int expected = kFree;
        if (!slotStates[slot].compare_exchange_strong(expected, kBusy)) continue;
        std::memcpy(slotPaths[slot], path.c_str(), path.size() + 1);
        slotStates[slot].store(kHeld);
        slot_ = slot;
        return;
    }
}

RemovedOnSecondInterrupt::~RemovedOnSecondInterrupt() {
    if (slot_ >= 0) slotStates[slot_].store(kFree);
}

}  // namespace tgahost::cli
