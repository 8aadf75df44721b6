#include "tgahost/cli/system/Warnings.h"

#include <atomic>
#include <cstdio>

#include "tgahost/cli/system/ShownNames.h"

namespace tgahost::cli {
namespace {

std::atomic<bool> quiet{false};

}  // namespace

void SetQuiet(bool on) {
    quiet = on;
}

bool Quiet() {
    return quiet.load();
}

void Warn(const std::string& line) {
    if (Quiet()) return;
    // A line that holds a name raw all the same is shown whole, as Messages.cpp does.
    std::fprintf(stderr, "%s\n", (NeedsShowing(line) ? ShownName(line) : line).c_str());
}

}  // namespace tgahost::cli
