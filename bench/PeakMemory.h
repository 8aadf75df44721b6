// Peak memory of a read: a child process that does nothing but read one large file through the
// plug-in and the host kit, measured by the largest resident set the system saw it use.
#pragma once

#include <string>

#include "bench/Verdict.h"
#include "bench/WorkDir.h"

namespace tgabench {

// Makes a size x size 24-bit file when the directory has room for it, measures a child that
// only loads the plug-in and one that reads the file, and removes the file.
bool RunPeakBench(const std::string& self, const std::string& pluginPath, WorkDir& dir, int size,
                  Verdicts* verdicts);

// The child's side: `--child-read PLUGIN FILE CHECKSUM` or `--child-idle PLUGIN`. Returns the
// process's exit code.
int RunChild(int argc, char** argv);

}  // namespace tgabench
