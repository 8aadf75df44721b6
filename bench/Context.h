// What every part of the benchmark runs with: the plug-in, where the files go, the picture
// size and repetitions, and the peers started once for the whole run.
#pragma once

#include <string>

#include "bench/Pillow.h"
#include "bench/Verdict.h"
#include "bench/WorkDir.h"
#include "tgahost/kit/Host.h"

namespace tgabench {

struct BenchContext {
    const tgahost::Plugin& plugin;
    WorkDir& dir;
    std::string storage;  // "tmpfs" or "disk", as the summary names it
    int size;
    int repetitions;  // the median of these is reported
    PillowPeer& pillow;
    std::string match;  // only the cases whose names contain it; empty: all

    bool Wanted(const std::string& name) const {
        return match.empty() || name.find(match) != std::string::npos;
    }
};

}  // namespace tgabench
