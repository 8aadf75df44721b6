// Reading 8192 x 8192 files through the plug-in, beside stb_image, Pillow and plain read().
#pragma once

#include "bench/Context.h"
#include "bench/Verdict.h"

namespace tgabench {

// Returns false when some reader delivered wrong rows.
bool RunReadBench(const BenchContext& context, Verdicts* verdicts);

}  // namespace tgabench
