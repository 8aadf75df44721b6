// Writing: photo-like and flat pictures at 24 and 32 bits, RLE on and off, through the plug-in
// and stb_image_write, and a plain write() of the raw bytes, in the same run.
#pragma once

#include "bench/Verdict.h"
#include "bench/WorkDir.h"
#include "tgahost/kit/Host.h"

namespace tgabench {

// Returns false when a writer failed or the plug-in wrote other bytes than it must.
bool RunWriteBench(const tgahost::Plugin& plugin, WorkDir& dir, int size, int repetitions,
                   Verdicts* verdicts);

}  // namespace tgabench
