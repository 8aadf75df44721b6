// The program's own paths, timed as a person runs them: `tgahost convert` from a large PAM file
// to TGA against a plain write() of as many bytes, and from a TGA photo to PNG against
// ImageMagick and Pillow converting the same file in the same run. Each runs with its files in
// memory (tmpfs) and on a disk.
#pragma once

#include <string>

#include "bench/Verdict.h"

namespace tgabench {

struct ProgramBenchSetup {
    std::string programDir;  // where tgahost lies, ending in '/'
    std::string dir;         // the files go here alone; empty: /dev/shm, then a disk
    int pngSize = 8192;      // width and height of the photo converted to PNG
    int pamSize = 30000;     // width and height of the PAM file converted to TGA
    int repetitions = 3;     // the median is reported
};

bool RunProgramBench(const ProgramBenchSetup& setup, Verdicts* verdicts);

}  // namespace tgabench
