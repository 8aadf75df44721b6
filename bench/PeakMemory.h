// Peak memory of a read: a child process that does nothing but read one large file through the
// plug-in and the host kit, measured by the largest resident set the system saw it use.
#pragma once

#include <string>

#include "bench/Verdict.h"
#include "bench/WorkDir.h"

namespace tgabench {

// Measures a child that only loads the plug-in, then children that each read one large
// 24-bit file, `size` pixels wide, made when the directory has room and removed afterwards:
// run-length encoded at size x size, uncompressed at the largest height whose file stays
// below 2 GiB, and uncompressed at size x size when that file reaches 2 GiB, which the
// format's signed 32-bit file size must refuse.
bool RunPeakBench(const std::string& self, const std::string& pluginPath, WorkDir& dir, int size,
                  Verdicts* verdicts);

// The child's side: `--child-read PLUGIN FILE CHECKSUM` or `--child-idle PLUGIN`; prints the
// read's result code, whether the rows were right and its peak resident set in KiB. Returns
// the process's exit code.
int RunChild(int argc, char** argv);

}  // namespace tgabench
