// The outcome of one target, gathered for the summary at the end of the run.
#pragma once

#include <string>
#include <vector>

namespace tgabench {

struct Verdict {
    std::string what;    // "read 24-bit raw", ...
    std::string target;  // "<= 1.50x read()", ...
    std::string measured;
    bool met = false;
    std::string storage;  // "tmpfs", "disk"; empty where `what` says it
};

using Verdicts = std::vector<Verdict>;

}  // namespace tgabench
