#include "bench/PeakMemory.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "bench/Readers.h"
#include "bench/Table.h"
#include "bench/TgaFiles.h"
#include "bench/Timing.h"

namespace tgabench {

namespace {

constexpr double kPeakLimitBytes = 16.0 * (1 << 20);
constexpr uint64_t kSpareBytes = uint64_t(512) << 20;  // left free beside the file

constexpr int kChildRowsDiffer = 3;
constexpr int kChildReadFailed = 2;

struct ChildRun {
    int exitCode = -1;
    double peakBytes = 0;
    double seconds = 0;
};

// Runs this program again with `args`, so that the child starts from a fresh process image
// rather than a copy of this one with its pictures.
ChildRun RunSelf(const std::string& self, const std::vector<std::string>& args) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(self.c_str()));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    ChildRun run;
    const double start = Now();
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("cannot start a child process");
    if (pid == 0) {
        execv(self.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid) throw std::runtime_error("lost the child process");
    run.seconds = Now() - start;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.peakBytes = double(usage.ru_maxrss) * 1024;  // the system counts in KiB
    return run;
}

}  // namespace

bool RunPeakBench(const std::string& self, const std::string& pluginPath, WorkDir& dir, int size,
                  Verdicts* verdicts) {
    const uint64_t fileBytes = 18 + uint64_t(size) * uint64_t(size) * 3 + 26;
    std::printf("\nPeak memory reading a %d x %d 24-bit file (%s MB); files in %s\n", size, size,
                Mb(double(fileBytes)).c_str(), dir.Describe().c_str());
    const Verdict unmeasured{
        "peak memory reading " + std::to_string(size) + " x " + std::to_string(size), "< 16 MB",
        "not measured", false};
    if (dir.freeBytes() < fileBytes + kSpareBytes) {
        std::printf("skipped: %s MB free, the file needs %s MB and some to spare\n",
                    Mb(double(dir.freeBytes())).c_str(), Mb(double(fileBytes)).c_str());
        verdicts->push_back(unmeasured);
        return true;
    }

    const std::string path = dir.File("peak.tga");
    std::fprintf(stderr, "  making the %d x %d file ...\n", size, size);
    const MadeFile made =
        MakeTgaFile(path, {"peak", Picture::kFlat, 24, false, false, false}, size, size);
    char checksum[32];
    std::snprintf(checksum, sizeof checksum, "%llx",
                  static_cast<unsigned long long>(made.hostChecksum));

    const ChildRun idle = RunSelf(self, {"--child-idle", pluginPath});
    const ChildRun read = RunSelf(self, {"--child-read", pluginPath, path, checksum});
    unlink(path.c_str());

    const char* outcome = read.exitCode == 0                  ? "ok"
                          : read.exitCode == kChildRowsDiffer ? "rows differ"
                          : read.exitCode == kChildReadFailed ? "read failed"
                                                              : "child failed";
    Table table({"process", "max RSS MB", "seconds", "outcome"});
    table.Add({"loads the plug-in only", Mb(idle.peakBytes), Fixed(idle.seconds, 2),
               idle.exitCode == 0 ? "ok" : "child failed"});
    table.Add({"reads the file", Mb(read.peakBytes), Fixed(read.seconds, 2), outcome});
    table.Print();

    const bool met = read.exitCode == 0 && read.peakBytes < kPeakLimitBytes;
    verdicts->push_back({unmeasured.what, unmeasured.target, Mb(read.peakBytes) + " MB", met});
    return read.exitCode == 0 && idle.exitCode == 0;
}

int RunChild(int argc, char** argv) {
    const std::string mode = argv[1];
    if (mode == "--child-idle" && argc == 3) {
        tgahost::Plugin plugin(argv[2]);
        tgahost::Host host(plugin.entry());
        return 0;
    }
    if (mode == "--child-read" && argc == 5) {
        tgahost::Plugin plugin(argv[2]);
        const ReadOutcome outcome = ReadThroughPlugin(plugin, argv[3]);
        if (!outcome.problem.empty()) return kChildReadFailed;
        return outcome.checksum == std::strtoull(argv[4], nullptr, 16) ? 0 : kChildRowsDiffer;
    }
    std::fprintf(stderr, "tgabench: unknown child mode %s\n", mode.c_str());
    return 64;
}

}  // namespace tgabench
