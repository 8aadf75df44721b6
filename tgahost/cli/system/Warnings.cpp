/*
 * Prints warning lines to stderr unless an atomic flag, which threads may share without a lock, is
 * set.
 */
#include "tgahost/cli/system/Warnings.h"

#include <atomic>
#include <cstdio>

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
    if (!Quiet()) std::fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace tgahost::cli
