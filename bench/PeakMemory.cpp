/*
 * Measures how much memory a plug-in read takes by running the benchmark's own program again as a
 * child for each case, so that what the parent holds does not count. The parent makes a file,
 * passes its path and expected checksum on the command line, and removes the file once the child
 * has ended. The child enters through RunChild, does the read and prints one line of three
 * numbers, which RunSelf parses. That command line and that line of text are all the two sides
 * share, so a change to one needs the same change in the other.
 */
#include "bench/PeakMemory.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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

// 16 MiB, that is 16777216 bytes; the comparison below is strict, so a peak of exactly this much
// misses the goal.
constexpr double kPeakLimitBytes = 16.0 * (1 << 20);
constexpr uint64_t kSpareBytes = uint64_t(512) << 20;  // left free beside a file
// Files of 4 GiB or more are refused; every 24-bit file up to 30000 x 30000 lies below.
constexpr uint64_t kSignedFileLimit = uint64_t(1) << 32;
// The 18-byte TGA header and the 26-byte footer, 44 bytes in all beside the pixel data.
constexpr uint64_t kHeaderAndFooter = 18 + 26;
constexpr int16_t kErrCannotRead = -30501;

// The fields after `ran` mean something only when it is true: a failed child may leave the zeros
// they start with, and a code of 0 would otherwise read as success.
struct ChildRun {
    bool ran = false;  // the child exited normally and said what happened
    int16_t code = 0;
    bool rowsRight = false;
    double peakBytes = 0;
    double seconds = 0;
};

// Runs this program again with `args` and reads what it prints, its peak among it. The child
// reports the high-water mark of its own address space, the one its exec made: the system's
// account of a child's largest resident set also takes in what it held before the exec.
ChildRun RunSelf(const std::string& self, const std::vector<std::string>& args) {
    // The pointers borrow from `self` and `args`, which outlive the spawn; the list must end in a
    // null pointer, and the program's own path comes first as argv[0].
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(self.c_str()));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    int channel[2];
    if (pipe(channel) != 0) throw std::runtime_error("cannot make a pipe");
    std::fflush(stdout);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child the pipe's write end becomes standard output, so RunChild can simply print. The
    // actions run in the order they are added, so the duplicate is made before the original write
    // end is closed.
    posix_spawn_file_actions_addclose(&actions, channel[0]);
    posix_spawn_file_actions_adddup2(&actions, channel[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, channel[1]);
    ChildRun run;
    const double start = Now();
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent has to give up its copy of the write end: while any copy is open, the read loop
    // below would never see the end of the child's output.
    close(channel[1]);
    if (failed != 0) {
        close(channel[0]);
        throw std::runtime_error("cannot start a child process");
    }
    std::string said;
    char text[256];
    // Reading to the end comes before waiting, so a child that prints a lot cannot block on a full
    // pipe while the parent waits for it.
    for (ssize_t n; (n = read(channel[0], text, sizeof text)) > 0;)
        said.append(text, size_t(n));
    close(channel[0]);
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) throw std::runtime_error("lost the child process");
    // The wall clock covers the start of the process, the loading of the plug-in and the checksum
    // as well as the read itself.
    run.seconds = Now() - start;
    int code = 0, right = 0;
    long peakKib = 0;
    // The tests run left to right: the text is parsed only after a normal exit with 0, and all
    // three numbers must be there. A peak of 0 is how the child says it could not find one, so it
    // counts as a failed run.
    run.ran = WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
              std::sscanf(said.c_str(), "%d %d %ld", &code, &right, &peakKib) == 3 && peakKib > 0;
    run.code = int16_t(code);
    run.rowsRight = right != 0;
    // The system counts in KiB: 12288 KiB becomes 12582912 bytes, or 12 MiB.
    run.peakBytes = double(peakKib) * 1024;
    return run;
}

// One case of the table: the picture to make, its height, and which of the two outcomes is the
// right one. The width is the same for all cases.
struct BigFile {
    std::string label;
    FileRecipe recipe;
    int height;
    bool mustRead;  // else the plug-in must refuse it with kErrCannotRead
};

// The process's largest resident set so far, in KiB, as the system keeps it; 0 when unknown.
long PeakResidentKib() {
    FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr) return 0;
    char line[256];
    long kib = 0;
    while (std::fgets(line, sizeof line, status) != nullptr) {
        // The kernel lists one value a line; lines with another name do not match and leave kib at
        // 0.
        if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1) break;
    }
    std::fclose(status);
    return kib;
}

}  // namespace

// Runs the idle child, then one child for each file, and adds one table row for each and a single
// verdict for all of them. The result says whether the children behaved as expected, not whether
// the memory goal was met: a correct read that uses too much memory still returns true, with an
// unmet verdict.
bool RunPeakBench(const std::string& self, const std::string& pluginPath, WorkDir& dir, int size,
                  Verdicts* verdicts) {
    const uint64_t rowBytes = uint64_t(size) * 3;
    const int readableHeight = int(
        std::min<uint64_t>(uint64_t(size), (kSignedFileLimit - 1 - kHeaderAndFooter) / rowBytes));
    std::vector<BigFile> files = {
        {"24-bit RLE, flat picture", {"peak", Picture::kFlat, 24, true, false, false}, size, true},
        {"24-bit raw", {"peak", Picture::kFlat, 24, false, false, false}, readableHeight, true},
    };
    if (readableHeight < size) {
        files.push_back({"24-bit raw, 2 GiB or more",
                         {"peak", Picture::kFlat, 24, false, false, false},
                         size,
                         false});
    }

    std::printf("\nPeak memory of reading large files, %d pixels wide; files in %s\n", size,
                dir.Describe().c_str());
    std::fflush(stdout);
    Table table({"child process", "file MB", "max RSS MB", "seconds", "outcome"});
    // The idle child is the baseline: it shows how much of the other peaks is the program and the
    // loaded plug-in rather than the read.
    const ChildRun idle = RunSelf(self, {"--child-idle", pluginPath});
    table.Add({"loads the plug-in only", "-", Mb(idle.peakBytes), Fixed(idle.seconds, 2),
               idle.ran ? "ok" : "child failed"});
    bool sound = idle.ran;
    bool measured = false, under = true;
    double largest = 0;
    for (const BigFile& f : files) {
        const std::string label =
            f.label + ", " + std::to_string(size) + " x " + std::to_string(f.height);
        // The uncompressed size is used for the run-length file too, which takes less for a flat
        // picture. At 30000 x 30000 it is 90000 * 30000 + 44 = 2700000044 bytes, and the check
        // below asks for another 536870912 to stay free.
        const uint64_t wanted = rowBytes * uint64_t(f.height) + kHeaderAndFooter;
        if (dir.freeBytes() < wanted + kSpareBytes) {
            // A skipped file leaves `sound` alone; if no file could be read, the verdict says that
            // nothing was measured.
            table.Add({label, Mb(double(wanted)), "-", "-", "skipped: no room for the file"});
            continue;
        }
        const std::string path = dir.File("peak.tga");
        std::fprintf(stderr, "  making the %s file ...\n", label.c_str());
        const MadeFile made = MakeTgaFile(path, f.recipe, size, f.height);
        char checksum[32];
        // Hexadecimal without a prefix, as the child parses it with base 16.
        std::snprintf(checksum, sizeof checksum, "%llx",
                      static_cast<unsigned long long>(made.hostChecksum));
        const ChildRun run = RunSelf(self, {"--child-read", pluginPath, path, checksum});
        // Removed before the next round, which uses the same name and needs the room.
        unlink(path.c_str());

        std::string outcome;
        bool right = false;
        if (!run.ran) {
            outcome = "child failed";
        } else if (f.mustRead) {
            right = run.code == 0 && run.rowsRight;
            outcome = run.code != 0 ? "read failed (" + std::to_string(run.code) + ")"
                      : right       ? "read, rows ok"
                                    : "rows differ";
        } else {
            right = run.code == kErrCannotRead;
            outcome = "refused (" + std::to_string(run.code) + ")" + (right ? "" : ", UNEXPECTED");
        }
        // Not short-circuited and never set back to true: one wrong outcome makes the whole run
        // unsound, while the later files are still measured.
        sound &= right;
        // Only correct reads of files that must be readable count towards the reported peak; a
        // refusal stops early and would say little.
        if (f.mustRead && right) {
            measured = true;
            largest = std::max(largest, run.peakBytes);
        }
        // The limit, unlike the reported peak, is applied to the refusing child as well.
        under &= run.peakBytes < kPeakLimitBytes;
        table.Add(
            {label, Mb(double(made.bytes)), Mb(run.peakBytes), Fixed(run.seconds, 2), outcome});
    }
    table.Print();
    if (readableHeight < size) {
        std::printf(
            "The file size is a signed 32-bit number in this format, so an uncompressed 24-bit\n"
            "file of %d x %d (2 GiB or more) is refused; the largest uncompressed one read has\n"
            "%d rows.\n",
            size, size, readableHeight);
    }

    // Met only when at least one file was read, no child reached the limit and each outcome was
    // the expected one.
    verdicts->push_back({"peak memory reading " + std::to_string(size) + " wide 24-bit files",
                         "< 16 MB", measured ? Mb(largest) + " MB" : "not measured",
                         measured && under && sound, dir.onTmpfs() ? "tmpfs" : "disk"});
    return sound;
}

// The caller must have seen a mode argument, since argv[1] is read before argc is looked at. An
// unknown mode or a wrong number of arguments returns 64, which RunSelf takes as a failed child.
int RunChild(int argc, char** argv) {
    const std::string mode = argv[1];
    if (mode == "--child-idle" && argc == 3) {
        tgahost::Plugin plugin(argv[2]);
        tgahost::Host host(plugin.entry());
        // The same three fields as a read prints, with code 0 and rows right filled in, so that
        // RunSelf needs one parser only.
        std::printf("0 1 %ld\n", PeakResidentKib());
        return 0;
    }
    if (mode == "--child-read" && argc == 5) {
        tgahost::Plugin plugin(argv[2]);
        const ReadOutcome outcome = ReadThroughPlugin(plugin, argv[3]);
        const bool right = outcome.checksum == std::strtoull(argv[4], nullptr, 16);
        // The peak is taken after the read has finished; as a high-water mark it still includes
        // memory freed by then. Wrong rows are reported in the text, not through the exit code.
        std::printf("%d %d %ld\n", int(outcome.code), right ? 1 : 0, PeakResidentKib());
        return 0;
    }
    std::fprintf(stderr, "tgabench: unknown child mode %s\n", mode.c_str());
    return 64;
}

}  // namespace tgabench
