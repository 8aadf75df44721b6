// Reading: files of every kind the targets name, read through the plug-in, stb_image and a
// plain read() loop in the same run.
#pragma once

#include "bench/Verdict.h"
#include "bench/WorkDir.h"
#include "tgahost/kit/Host.h"

namespace tgabench {

// Returns false when a reader failed or delivered the wrong rows.
bool RunReadBench(const tgahost::Plugin& plugin, WorkDir& dir, int size, int repetitions,
                  Verdicts* verdicts);

}  // namespace tgabench
