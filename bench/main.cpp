// tgabench: the plug-in's reading and writing speed and its peak memory, side by side with
// stb_image, stb_image_write and plain read() and write() calls on the same files and pixels.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "bench/PeakMemory.h"
#include "bench/ProgramBench.h"
#include "bench/ReadBench.h"
#include "bench/Table.h"
#include "bench/WorkDir.h"
#include "bench/WriteBench.h"

namespace {

struct Options {
    int size = 8192;
    int repetitions = 5;
    int peakSize = 30000;
    int pamSize = 30000;
    std::string dir;
    std::string pluginPath;
    std::string only;  // empty: everything
};

void Usage(FILE* to) {
    std::fputs(
        "usage: tgabench [--size N] [--reps N] [--peak-size N] [--dir DIR] [--plugin PATH]\n"
        "                [--pam-size N] [--only read|write|peak|program]\n"
        "  --size N       width and height of the pictures read and written (default 8192)\n"
        "  --reps N       repetitions of each measurement; the best is reported (default 5)\n"
        "  --peak-size N  width and height of the file for the peak-memory read (default 30000)\n"
        "  --dir DIR      where the files go (default: /dev/shm when it has room, else TMPDIR\n"
        "                 or /tmp)\n"
        "  --plugin PATH  the plug-in module (default: targa_format.so beside tgabench)\n"
        "  --pam-size N   width and height of the PAM file that tgahost converts to TGA\n"
        "                 (default 30000); the program's paths run on tmpfs and on a disk,\n"
        "                 or in DIR alone when --dir is given\n",
        to);
}

std::string Self() {
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return {};
    self[length] = 0;
    return self;
}

bool ParseNumber(const char* text, int low, int high, int* value) {
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    if (end == text || *end != 0 || n < low || n > high) return false;
    *value = int(n);
    return true;
}

bool Parse(int argc, char** argv, Options* options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help") {
            Usage(stdout);
            std::exit(0);
        }
        if (i + 1 == argc) return false;
        const char* value = argv[++i];
        if (arg == "--size") {
            if (!ParseNumber(value, 1, 30000, &options->size)) return false;
        } else if (arg == "--reps") {
            if (!ParseNumber(value, 1, 100, &options->repetitions)) return false;
        } else if (arg == "--peak-size") {
            if (!ParseNumber(value, 1, 30000, &options->peakSize)) return false;
        } else if (arg == "--pam-size") {
            if (!ParseNumber(value, 1, 30000, &options->pamSize)) return false;
        } else if (arg == "--dir") {
            options->dir = value;
        } else if (arg == "--plugin") {
            options->pluginPath = value;
        } else if (arg == "--only") {
            options->only = value;
            if (options->only != "read" && options->only != "write" && options->only != "peak" &&
                options->only != "program")
                return false;
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strncmp(argv[1], "--child-", 8) == 0) {
        try {
            return tgabench::RunChild(argc, argv);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "tgabench: %s\n", e.what());
            return 1;
        }
    }

    Options options;
    if (!Parse(argc, argv, &options)) {
        Usage(stderr);
        return 64;
    }
    const std::string self = Self();
    if (options.pluginPath.empty()) {
        options.pluginPath = self.substr(0, self.rfind('/') + 1) + "targa_format.so";
    }

    try {
        const tgahost::Plugin plugin(options.pluginPath);
        const uint64_t peakFile = 18 + uint64_t(options.peakSize) * options.peakSize * 3 + 26;
        const uint64_t pictures = uint64_t(options.size) * options.size * 4 * 3;
        tgabench::Verdicts verdicts;
        bool sound = true;
        const auto wanted = [&](const char* part) {
            return options.only.empty() || options.only == part;
        };
        // The program's paths make their own directories, one at a time.
        if (wanted("read") || wanted("write") || wanted("peak")) {
            tgabench::WorkDir dir(options.dir, peakFile + pictures + (uint64_t(1) << 30));
            if (wanted("read")) {
                sound &= tgabench::RunReadBench(plugin, dir, options.size, options.repetitions,
                                                &verdicts);
            }
            if (wanted("write")) {
                sound &= tgabench::RunWriteBench(plugin, dir, options.size, options.repetitions,
                                                 &verdicts);
            }
            if (wanted("peak")) {
                sound &= tgabench::RunPeakBench(self, options.pluginPath, dir, options.peakSize,
                                                &verdicts);
            }
        }
        if (wanted("program")) {
            const tgabench::ProgramBenchSetup setup{self.substr(0, self.rfind('/') + 1),
                                                    options.dir, options.size, options.pamSize,
                                                    std::min(options.repetitions, 3)};
            sound &= tgabench::RunProgramBench(setup, &verdicts);
        }

        std::printf("\nTargets\n");
        tgabench::Table summary({"what", "target", "measured", "met"});
        int met = 0;
        for (const auto& v : verdicts) {
            summary.Add({v.what, v.target, v.measured, v.met ? "yes" : "NO"});
            met += v.met ? 1 : 0;
        }
        summary.Print();
        std::printf("%d of %zu targets met%s\n", met, verdicts.size(),
                    sound ? "" : "; some results were WRONG (see the tables)");
        return sound ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tgabench: %s\n", e.what());
        return 1;
    }
}
