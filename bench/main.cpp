// tgabench: the plug-in's reading and writing speed and its peak memory, side by side with
// stb_image, stb_image_write, Pillow and plain read() and write() calls on the same files and
// pixels, with the files in memory (tmpfs) and on a disk.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "bench/Context.h"
#include "bench/PeakMemory.h"
#include "bench/Pillow.h"
#include "bench/ProgramBench.h"
#include "bench/ReadBench.h"
#include "bench/Table.h"
#include "bench/WorkDir.h"
#include "bench/WriteBench.h"

namespace {

// The values here hold for each flag that isn't given. Parse overwrites them one by one, so after
// a failed parse some may already be changed; main then prints the usage text and exits. An empty
// pluginPath is filled in by main after parsing.
struct Options {
    int size = 8192;
    int repetitions = 3;
    int peakSize = 30000;
    int pamSize = 30000;
    std::string dir;
    std::string storage = "both";
    std::string pluginPath;
    std::string only;   // empty: everything
    std::string match;  // empty: every case
};

void Usage(FILE* to) {
    std::fputs(
        "usage: tgabench [--size N] [--reps N] [--peak-size N] [--pam-size N]\n"
        "                [--storage tmpfs|disk|both] [--dir DIR] [--plugin PATH]\n"
        "                [--only read|write|peak|program] [--match TEXT]\n"
        "  --size N       width and height of the pictures read and written (default 8192)\n"
        "  --reps N       repetitions of each measurement; the median is reported (default 3)\n"
        "  --peak-size N  width and height of the file for the peak-memory read (default 30000)\n"
        "  --storage S    where the files go: tmpfs (/dev/shm), disk (TMPDIR, /tmp or /var/tmp,\n"
        "                 the first not in memory) or both, one after the other (default)\n"
        "  --dir DIR      the files go to DIR alone instead\n"
        "  --plugin PATH  the plug-in module (default: targa_format.so beside tgabench)\n"
        "  --match TEXT   only the cases whose names contain TEXT, as the goals name them\n"
        "  --pam-size N   width and height of the PAM file that tgahost converts to TGA\n"
        "                 (default 30000); the program's paths run on tmpfs and on a disk,\n"
        "                 or in DIR alone when --dir is given\n",
        to);
}

// The full path of the running program, or an empty string when the link can't be read. main takes
// the directory from it, so the plug-in is found beside the binary whatever the working directory
// is.
std::string Self() {
    char self[4096];
    // readlink adds no terminating zero, so one byte is held back for it: at most 4095 bytes are
    // read, and self[length] stays inside the array.
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return {};
    self[length] = 0;
    return self;
}

// Takes a whole decimal number from low to high, both included, and leaves *value alone otherwise.
// "12x" fails because end stops at the x, and an empty text because end never moves. A number too
// large for long comes back from strtol as its limit and fails the range test.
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
        // Handled before the test for a following value, since this is the one flag that takes
        // none.
        if (arg == "--help") {
            Usage(stdout);
            std::exit(0);
        }
        // A flag in last place has no value to read, so it is refused before its name is looked
        // at.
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
        } else if (arg == "--storage") {
            options->storage = value;
            if (options->storage != "tmpfs" && options->storage != "disk" &&
                options->storage != "both")
                return false;
        } else if (arg == "--match") {
            options->match = value;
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

// A place for the files: a parent directory, or why there is none.
struct Storage {
    // Either parent is set and skipped is empty, or the reverse; main prints the reason and passes
    // over a storage without a parent.
    std::string name;    // "tmpfs", "disk"
    std::string parent;  // empty: skipped
    std::string skipped;
};

// Decimal gigabytes: 2147483648 bytes are divided by 1e9, giving about 2.1 rather than 2.
std::string Gb(uint64_t bytes) {
    return tgabench::Fixed(double(bytes) / 1e9, 1) + " GB";
}

Storage MemoryStorage(uint64_t wanted) {
    const char* shm = "/dev/shm";
    if (!tgabench::IsOnTmpfs(shm)) return {"tmpfs", "", "/dev/shm is not a memory file system"};
    const uint64_t free = tgabench::FreeBytesAt(shm);
    if (free < wanted) {
        return {"tmpfs", "", "/dev/shm has " + Gb(free) + " free, the run needs " + Gb(wanted)};
    }
    return {"tmpfs", shm, ""};
}

// Takes the first candidate that is writable, not in memory and has the wanted bytes free. The
// reasons against the others are joined with "; " and used only when no candidate fits.
Storage DiskStorage(uint64_t wanted) {
    std::string why;
    const char* tmp = std::getenv("TMPDIR");
    // An unset TMPDIR becomes an empty text, as a std::string can't be built from a null pointer;
    // the loop then skips it.
    for (const std::string candidate : {tmp != nullptr ? tmp : "", "/tmp", "/var/tmp"}) {
        // Passed over without a reason in why, hence the general message at the end when why is
        // still empty.
        if (candidate.empty() || access(candidate.c_str(), W_OK) != 0) continue;
        if (tgabench::IsOnTmpfs(candidate)) {
            why += (why.empty() ? "" : "; ") + candidate + " is in memory";
            continue;
        }
        const uint64_t free = tgabench::FreeBytesAt(candidate);
        if (free < wanted) {
            why += (why.empty() ? "" : "; ") + candidate + " has " + Gb(free) + " free";
            continue;
        }
        return {"disk", candidate, ""};
    }
    return {"disk", "", why.empty() ? "no writable directory on a disk" : why};
}

// The parts of the benchmark, each run on every storage; more parts go here.
struct Part {
    const char* name;  // for --only
    bool (*run)(const tgabench::BenchContext&, tgabench::Verdicts*);
};
// Run in this order. The peak and program parts aren't listed, because main runs them at most once
// rather than on each storage.
constexpr Part kParts[] = {
    {"read", tgabench::RunReadBench},
    {"write", tgabench::RunWriteBench},
};

}  // namespace

int main(int argc, char** argv) {
    // Must come before Parse, which knows no "--child-" flags and would refuse them.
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
        // "/opt/b/tgabench" gives "/opt/b/targa_format.so". With no slash, rfind returns npos, and
        // adding 1 wraps to 0, which leaves the bare file name.
        options.pluginPath = self.substr(0, self.rfind('/') + 1) + "targa_format.so";
    }

    try {
        const tgahost::Plugin plugin(options.pluginPath);
        // The cast makes the product 64-bit: at the default 30000 it is 2700000000, more than a
        // 32-bit int holds, and the sum is 2700000044 bytes.
        const uint64_t peakFile = 18 + uint64_t(options.peakSize) * options.peakSize * 3 + 26;
        // Sixteen bytes a pixel: 8192 x 8192 comes to 1073741824 bytes, and with the 1 GiB added
        // below the run wants 2147483648.
        const uint64_t pictures = uint64_t(options.size) * options.size * 4 * 4;
        const uint64_t wanted = pictures + (uint64_t(1) << 30);
        const auto wanted_part = [&](const char* part) {
            return options.only.empty() || options.only == part;
        };

        std::vector<Storage> storages;
        // A given directory replaces the choice by --storage, and its free space isn't compared
        // with wanted here.
        if (!options.dir.empty()) {
            storages.push_back(
                {tgabench::IsOnTmpfs(options.dir) ? "tmpfs" : "disk", options.dir, ""});
        } else {
            if (options.storage != "disk") storages.push_back(MemoryStorage(wanted));
            if (options.storage != "tmpfs") storages.push_back(DiskStorage(wanted));
        }
        for (const Storage& s : storages) {
            if (!s.skipped.empty())
                std::printf("%s case skipped: %s\n", s.name.c_str(), s.skipped.c_str());
        }

        tgabench::PillowPeer pillow;
        // The joined text is a temporary that lives until the printf call ends, so its c_str()
        // stays valid for the call.
        std::printf("Peers: stb_image and stb_image_write (built in); %s\n",
                    pillow.available() ? pillow.about().c_str()
                                       : ("Pillow left out: " + pillow.about()).c_str());

        tgabench::Verdicts verdicts;
        bool sound = true;
        // Stays false while a storage lacks room for the peak file plus 1 GiB, so that a later one
        // can still take the measurement.
        bool peakDone = false;
        for (const Storage& s : storages) {
            if (s.parent.empty()) continue;
            std::printf("\n=== Files on %s (%s) ===\n", s.name.c_str(), s.parent.c_str());
            // Made anew in each round and destroyed at its end, before the next storage gets its
            // own; context must not outlive it.
            tgabench::WorkDir dir(s.parent, wanted);
            const tgabench::BenchContext context{
                plugin, dir, s.name, options.size, options.repetitions, pillow, options.match};
            for (const Part& part : kParts) {
                // With &= the part runs even after an earlier one returned false, and a false
                // result is never turned back to true.
                if (wanted_part(part.name)) sound &= part.run(context, &verdicts);
            }
            // Memory does not depend on where the files lie: measured once, where room is.
            if (!peakDone && wanted_part("peak") && dir.freeBytes() > peakFile + (1ull << 30)) {
                sound &= tgabench::RunPeakBench(self, options.pluginPath, dir, options.peakSize,
                                                &verdicts);
                peakDone = true;
            }
        }
        // The program's paths choose and make their own directories, one at a time.
        if (wanted_part("program")) {
            // Repetitions are capped at 3 here: --reps 10 gives 3, --reps 2 stays 2.
            const tgabench::ProgramBenchSetup setup{self.substr(0, self.rfind('/') + 1),
                                                    options.dir, options.size, options.pamSize,
                                                    std::min(options.repetitions, 3)};
            sound &= tgabench::RunProgramBench(setup, &verdicts);
        }

        std::printf("\nGoals\n");
        tgabench::Table summary({"files on", "what", "goal", "measured", "met"});
        int met = 0;
        for (const auto& v : verdicts) {
            summary.Add({v.storage, v.what, v.target, v.measured, v.met ? "yes" : "NO"});
            met += v.met ? 1 : 0;
        }
        summary.Print();
        std::printf("%d of %zu goals met%s\n", met, verdicts.size(),
                    sound ? "" : "; some results were WRONG (see the tables)");
        // A missed goal doesn't change the exit status; only a false result from one of the parts
        // does.
        return sound ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tgabench: %s\n", e.what());
        return 1;
    }
}
