// Writing 8192 x 8192 pictures through the plug-in, beside stb_image_write, Pillow and plain
// write().
#pragma once

#include "bench/Context.h"
#include "bench/Verdict.h"

namespace tgabench {

// Returns false when a file the plug-in wrote differs from what it must hold.
bool RunWriteBench(const BenchContext& context, Verdicts* verdicts);

}  // namespace tgabench
