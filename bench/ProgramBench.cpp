/*
 * Times the finished command-line program as a whole process, from start to exit, against a plain
 * write() for PAM to TGA and against ImageMagick and Pillow for TGA to PNG. RunProgramBench finds
 * out which peers are installed and which directories have room, then runs PamToTga once and
 * TgaToPng twice in each of them. Both go through Run, which starts a child, samples its memory
 * and collects its output, and both check the result's pixels, the PNG only when Pillow is there
 * to compare with. Rows go into one shared table and goals into the verdicts. The returned truth
 * value speaks of correct output only, so a missed goal alone does not make it false.
 */
#include "bench/ProgramBench.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "bench/Pictures.h"
#include "bench/Readers.h"
#include "bench/Table.h"
#include "bench/Timing.h"
#include "bench/WorkDir.h"
#include "bench/Writers.h"

namespace tgabench {

namespace {

constexpr double kPamGoal = 2.0;        // PAM -> TGA at most this times a write()
constexpr double kPngSpeedGoal = 3.0;   // TGA -> PNG at least this times faster than IM
constexpr double kPngSizeGoal = 1.02;   // and a file at most this times the size of IM's
constexpr double kFewMegabytes = 16.0;  // MB of peak resident memory
constexpr int kPngLevel = 6;            // the zlib level of every PNG writer here
constexpr const char* kMagick = "/usr/bin/convert-im6.q16";
constexpr const char* kPython = "/usr/bin/python3";

// Converts argv[1] to the PNG argv[2] at the level argv[3] and prints the seconds it took,
// measured inside the process, without the interpreter's start.
constexpr const char* kPillowConvert = R"(
import sys, time
from PIL import Image
start = time.perf_counter()
picture = Image.open(sys.argv[1])
picture.load()
picture.save(sys.argv[2], compress_level=int(sys.argv[3]))
print(time.perf_counter() - start)
)";

// Prints "same" when the PNG files argv[1] and argv[2] hold the same pixels.
constexpr const char* kPillowCompare = R"(
import sys
from PIL import Image
a, b = Image.open(sys.argv[1]), Image.open(sys.argv[2])
print('same' if a.size == b.size and a.convert('RGB').tobytes() == b.convert('RGB').tobytes()
      else 'different')
)";

// What Run learned about one child. `output` holds standard output and standard error together, so
// it serves both as a result to parse and as the message when the child failed.
struct ChildRun {
    bool ok = false;     // exited with 0
    double seconds = 0;  // wall clock, from start to exit
    double peakMb = 0;   // the largest resident set its own program had
    std::string output;  // what it printed
};

// The child's high-water mark of resident memory, in KiB, while it is running: the system's
// account after its exit also takes in what the parent held when it started the child.
long PeakKib(pid_t pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/status", int(pid));
    FILE* status = std::fopen(path, "r");
    if (status == nullptr) return -1;
    char line[256];
    // -1 stands for unknown, such as a process that is already gone; the caller keeps a maximum
    // that starts at 0, so the value drops out.
    long kib = -1;
    while (std::fgets(line, sizeof line, status) != nullptr) {
        if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1) break;
    }
    std::fclose(status);
    return kib;
}

// Runs `args` (a full path first) with its output in a file, watching its peak memory.
ChildRun Run(const std::vector<std::string>& args, const std::string& outputPath) {
    // Borrowed pointers into `args`, closed by a null pointer. The program must be given by its
    // path, because posix_spawn does not search PATH.
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // A file rather than a pipe: the parent is busy polling and reads nothing until the child has
    // ended, so the child can never block on a full pipe.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Added after the open, so that error messages follow standard output into the same file.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    ChildRun run;
    std::fflush(stdout);
    const double start = Now();
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) throw std::runtime_error("cannot start " + args[0]);
    long peak = 0;
    int status = 0;
    // Polls instead of blocking, because the high-water mark can only be read from /proc while the
    // child lives. The value never falls during a run, so the last sample before the exit is the
    // one that counts; growth within the final pause can go unseen.
    while (true) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (done < 0) throw std::runtime_error("lost the child process " + args[0]);
        peak = std::max(peak, PeakKib(pid));
        // A pause of 2 ms keeps the polling cheap; the measured time can be longer than the
        // child's life by about that much.
        usleep(2000);
    }
    run.seconds = Now() - start;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    // From KiB to MiB: 20480 becomes 20.0.
    run.peakMb = double(peak) / 1024;
    // If the file cannot be opened, the output just stays empty; the run is judged by its exit
    // code.
    FILE* said = std::fopen(outputPath.c_str(), "r");
    if (said != nullptr) {
        char text[512];
        for (size_t n; (n = std::fread(text, 1, sizeof text, said)) > 0;)
            run.output.append(text, n);
        std::fclose(said);
    }
    return run;
}

// 0 when the file does not exist, so a converter that wrote nothing shows up as a size of 0.
uint64_t FileBytes(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 ? uint64_t(status.st_size) : 0;
}

// Turns a short write into an exception; `path` serves only for its message.
void WriteAll(FILE* file, const void* bytes, size_t size, const std::string& path) {
    if (std::fwrite(bytes, 1, size, file) != size) throw std::runtime_error("cannot write " + path);
}

void WriteText(const std::string& path, const char* text) {
    FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr) throw std::runtime_error("cannot create " + path);
    WriteAll(file, text, std::strlen(text), path);
    std::fclose(file);
}

// A 24-bit uncompressed TGA file of the photo, top down or bottom up.
void MakePhotoTga(const std::string& path, int size, bool topDown) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) throw std::runtime_error("cannot create " + path);
    // Type 2 is uncompressed true colour and 24 the bits of a pixel. Width and height are
    // little-endian 16-bit numbers: 8000 is stored as 64, 31, since 31 * 256 + 64 = 8000. Bit 0x20
    // of the last byte says that the first row in the file is the top one. The sides can be 65535
    // at most.
    const uint8_t header[18] = {0,
                                0,
                                2,
                                0,
                                0,
                                0,
                                0,
                                0,
                                0,
                                0,
                                0,
                                0,
                                uint8_t(size),
                                uint8_t(size >> 8),
                                uint8_t(size),
                                uint8_t(size >> 8),
                                24,
                                uint8_t(topDown ? 0x20 : 0)};
    WriteAll(file, header, sizeof header, path);
    std::vector<uint8_t> row(size_t(size) * 3);
    for (int r = 0; r < size; ++r) {
        // Bottom up, the file's first row is the picture's last: for a size of 4 the rows are 3,
        // 2, 1, 0. Both variants therefore show the same picture and differ only in how they are
        // stored.
        PictureRow(Picture::kPhotoRepeats, size, size, topDown ? r : size - 1 - r, 3, row.data());
        // The picture comes as red, green, blue; TGA stores blue first, so the outer two bytes of
        // each pixel change places.
        for (size_t i = 0; i < row.size(); i += 3)
            std::swap(row[i], row[i + 2]);
        WriteAll(file, row.data(), row.size(), path);
    }
    // The last buffered bytes are written only here, so a full disk may show up no earlier.
    if (std::fclose(file) != 0) throw std::runtime_error("cannot write " + path);
}

// The pixels of the PAM file: a few dozen photo rows over and over, which is all that a copy
// of bytes can tell apart.
std::vector<uint8_t> MakePamPixels(int size) {
    // Drawing a photo row costs far more than copying one, so only the first 61 rows are drawn and
    // the rest repeat them: row 100 is a copy of row 100 % 61 = 39.
    constexpr int kDistinctRows = 61;
    const size_t rowBytes = size_t(size) * 3;
    std::vector<uint8_t> pixels(rowBytes * size_t(size));
    for (int y = 0; y < size; ++y) {
        uint8_t* row = pixels.data() + rowBytes * size_t(y);
        if (y < kDistinctRows) {
            // Spreads the drawn rows over the height of the photo so that they differ in their
            // gradient too. For a size of 30000 the step is 30000 / 61 + 1 = 492, and row 60 is
            // taken from height 29520.
            PictureRow(Picture::kPhotoRepeats, size, size, y * (size / kDistinctRows + 1), 3, row);
        } else {
            std::memcpy(row, pixels.data() + rowBytes * size_t(y % kDistinctRows), rowBytes);
        }
    }
    return pixels;
}

// The text header of a PAM file: three samples a pixel, and one byte a sample because the maximum
// is 255. The raw rows follow directly after the ENDHDR line.
std::string PamHeader(int size) {
    return "P7\nWIDTH " + std::to_string(size) + "\nHEIGHT " + std::to_string(size) +
           "\nDEPTH 3\nMAXVAL 255\nTUPLTYPE RGB\nENDHDR\n";
}

// Checks the TGA file written from the PAM: an 18-byte header, then the rows top down, blue,
// green, red. Empty when it matches, else what differs.
std::string CheckTga(const std::string& path, const std::vector<uint8_t>& rgb, int size) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return "no file";
    uint8_t header[18];
    std::string problem;
    // The length is tested first, so the header bytes are looked at only when all 18 were read.
    // The file must be uncompressed, 24 bits deep and square with the expected side.
    if (std::fread(header, 1, 18, file) != 18 || header[2] != 2 || header[16] != 24 ||
        (header[12] | header[13] << 8) != size || (header[14] | header[15] << 8) != size) {
        problem = "header";
    }
    // 3 MiB is 3145728 bytes or 1048576 pixels. As a multiple of 3 it never splits a pixel between
    // two blocks, which the comparison below depends on.
    std::vector<uint8_t> block(size_t(3) << 20);  // whole pixels
    for (size_t at = 0; problem.empty() && at < rgb.size();) {
        // The last block may be shorter. Reading ends with the expected pixels, so bytes behind
        // them, such as a footer, are not looked at.
        const size_t n = std::min(block.size(), rgb.size() - at);
        if (std::fread(block.data(), 1, n, file) != n) {
            problem = "ends early";
            break;
        }
        for (size_t i = 0; i < n; i += 3) {
            if (block[i] != rgb[at + i + 2] || block[i + 1] != rgb[at + i + 1] ||
                block[i + 2] != rgb[at + i]) {
                // Counted from the start of the image: at = 3145728 and i = 6 name pixel 1048578.
                // The break leaves only this block; the outer loop then stops because `problem` is
                // no longer empty.
                problem = "pixel " + std::to_string((at + i) / 3) + " differs";
                break;
            }
        }
        at += n;
    }
    std::fclose(file);
    return problem;
}

// A place to run the cases in, or the reason there is none: an empty `parent` marks a skipped one,
// and then `skipped` says why.
struct Storage {
    std::string name;  // "tmpfs" or "disk"
    std::string parent;
    std::string skipped;  // why there is no parent
};

// Also false when the path cannot be examined, so such a directory goes by the name of disk.
bool OnTmpfs(const std::string& path) {
    struct statfs status {};
    return statfs(path.c_str(), &status) == 0 && status.f_type == TMPFS_MAGIC;
}

uint64_t FreeAt(const std::string& path) {
    struct statvfs status {};
    if (statvfs(path.c_str(), &status) != 0) return 0;
    // The blocks open to ordinary users times the fragment size, the unit they are counted in:
    // 1000 blocks of 4096 bytes are 4096000 bytes.
    return uint64_t(status.f_bavail) * status.f_frsize;
}

// Where the files go: DIR alone when given, else /dev/shm and then the first of TMPDIR, /tmp
// and /var/tmp that lies on a disk, each with room for `wanted` bytes or the reason it is
// skipped.
std::vector<Storage> Storages(const std::string& dir, uint64_t wanted) {
    // A directory named by the user is taken as it is; its room is not checked at this point.
    if (!dir.empty()) return {{OnTmpfs(dir) ? "tmpfs" : "disk", dir, ""}};
    std::vector<Storage> storages;
    const std::string shm = "/dev/shm";
    if (!OnTmpfs(shm)) {
        storages.push_back({"tmpfs", "", shm + " is not a memory file system"});
    } else if (FreeAt(shm) < wanted) {
        storages.push_back({"tmpfs", "",
                            shm + " has " + Mb(double(FreeAt(shm))) + " MB free of the " +
                                Mb(double(wanted)) + " MB needed"});
    } else {
        storages.push_back({"tmpfs", shm, ""});
    }
    const char* tmp = std::getenv("TMPDIR");
    // Starts out as the skipped entry and is replaced by the first candidate that fits, so the
    // caller gets a disk entry either way.
    Storage disk{"disk", "", "no directory on a disk with " + Mb(double(wanted)) + " MB free"};
    for (const std::string& candidate :
         {std::string(tmp != nullptr ? tmp : ""), std::string("/tmp"), std::string("/var/tmp")}) {
        // An unset TMPDIR becomes an empty string above and is passed over here, as is a directory
        // that cannot be written to.
        if (candidate.empty() || access(candidate.c_str(), W_OK) != 0) continue;
        // Memory file systems are left out even when they have room, because /tmp is often one
        // itself and would repeat the tmpfs case under the name of disk.
        if (!OnTmpfs(candidate) && FreeAt(candidate) >= wanted) {
            disk = {"disk", candidate, ""};
            break;
        }
    }
    storages.push_back(disk);
    return storages;
}

std::string Seconds(double s) {
    return Fixed(s, 2);
}

// Writes the PAM file once, then alternates between the program and a plain write of the same
// pixel bytes, so that both meet the same state of the machine. Returns whether the conversion and
// the plain writes went through and the pixels were right; the time goal goes only into the
// verdict.
bool PamToTga(const ProgramBenchSetup& setup, const std::vector<uint8_t>& pixels,
              const std::string& storage, WorkDir& dir, Table& table, Verdicts* verdicts) {
    const int size = setup.pamSize;
    const std::string pam = dir.File("big.pam");
    const std::string out = dir.File("big.tga");
    const std::string plain = dir.File("plain.bin");
    const std::string said = dir.File("said.txt");
    {
        FILE* file = std::fopen(pam.c_str(), "wb");
        if (file == nullptr) throw std::runtime_error("cannot create " + pam);
        const std::string header = PamHeader(size);
        WriteAll(file, header.data(), header.size(), pam);
        WriteAll(file, pixels.data(), pixels.size(), pam);
        // Closing flushes the last of the picture, so its result is checked before anything is
        // timed on the file.
        if (std::fclose(file) != 0) throw std::runtime_error("cannot write " + pam);
    }
    Samples ours, write;
    std::string problem;
    double peak = 0;
    for (int i = 0; i < setup.repetitions; ++i) {
        // Each round creates its output anew; overwriting an existing file would cost a different
        // amount of work.
        unlink(out.c_str());
        // The directory is put directly before the program's name, so programDir has to end in a
        // slash.
        const ChildRun run =
            Run({setup.programDir + "tgahost", "convert", "--no-progress", pam, out}, said);
        ours.Add(run.seconds);
        peak = std::max(peak, run.peakMb);
        if (!run.ok && problem.empty()) problem = "tgahost failed: " + run.output;
        // Only the last round's file is checked, outside the timed part and before it is removed
        // below. An earlier problem is kept and makes the check unnecessary.
        if (i + 1 == setup.repetitions && problem.empty()) problem = CheckTga(out, pixels, size);
        // The converted file goes before the plain one is written, so at most the PAM and one
        // output take up room at the same time.
        unlink(out.c_str());
        unlink(plain.c_str());
        const WriteOutcome p =
            write.Time([&] { return WritePlain(plain, pixels, kPlainBlockBytes); });
        if (!p.problem.empty() && problem.empty()) problem = p.problem;
        unlink(plain.c_str());
    }
    unlink(pam.c_str());
    // Medians, so that a single slow round does not decide. With 3.0 s for the program and 2.0 s
    // for write() the ratio is 1.5, within the goal of 2.
    const double ratio = ours.median() / write.median();
    // A fast run with wrong output does not meet the goal.
    const bool met = problem.empty() && ratio <= kPamGoal;
    const std::string goal = "<= " + Ratio(kPamGoal) + " write()";
    table.Add({storage, "PAM -> TGA " + std::to_string(size) + "^2", Seconds(ours.median()),
               Fixed(peak, 1), Mb(double(pixels.size())), Seconds(write.median()), "-", "-", "-",
               Ratio(ratio) + " write()", goal, met ? "yes" : "NO",
               problem.empty() ? "ok" : problem});
    verdicts->push_back({"tgahost convert PAM -> TGA, " + std::to_string(size) + "^2", goal,
                         Ratio(ratio) + " write()", met, storage});
    return problem.empty();
}

// Makes one TGA photo and lets each installed converter turn it into a PNG in every round, then
// compares pixels, sizes and times. Without ImageMagick the speed and size goals cannot be met and
// their verdicts say so; without Pillow the pixels go unchecked and only exit codes count.
bool TgaToPng(const ProgramBenchSetup& setup, const std::string& storage, WorkDir& dir,
              bool topDown, bool magick, bool pillow, Table& table, Verdicts* verdicts) {
    const int size = setup.pngSize;
    const std::string tga = dir.File("photo.tga");
    const std::string ours = dir.File("ours.png");
    const std::string theirs = dir.File("magick.png");
    const std::string pillowPng = dir.File("pillow.png");
    const std::string said = dir.File("said.txt");
    const std::string convertScript = dir.File("convert.py");
    const std::string compareScript = dir.File("compare.py");
    // The scripts are written to files because Run takes a program and its arguments; Python gets
    // the script's path as its first one.
    WriteText(convertScript, kPillowConvert);
    WriteText(compareScript, kPillowCompare);
    MakePhotoTga(tga, size, topDown);
    const std::string level = std::to_string(kPngLevel);

    Samples oursTime, magickTime, pillowTime;
    double oursPeak = 0, magickPeak = 0, pillowPeak = 0;
    std::string problem;
    for (int i = 0; i < setup.repetitions; ++i) {
        unlink(ours.c_str());
        const ChildRun a =
            Run({setup.programDir + "tgahost", "convert", "--no-progress", tga, ours}, said);
        oursTime.Add(a.seconds);
        oursPeak = std::max(oursPeak, a.peakMb);
        if (!a.ok && problem.empty()) problem = "tgahost failed: " + a.output;
        if (magick) {
            unlink(theirs.c_str());
            const ChildRun b =
                Run({kMagick, tga, "-define", "png:compression-level=" + level, theirs}, said);
            magickTime.Add(b.seconds);
            magickPeak = std::max(magickPeak, b.peakMb);
            if (!b.ok && problem.empty()) problem = "ImageMagick failed: " + b.output;
        }
        if (pillow) {
            unlink(pillowPng.c_str());
            const ChildRun c = Run({kPython, convertScript, tga, pillowPng, level}, said);
            // The script prints the seconds of its own work, which leaves out the start of the
            // interpreter; the program and ImageMagick are timed as whole processes. A failed run
            // has no such number, so the wall clock takes its place.
            pillowTime.Add(c.ok ? std::atof(c.output.c_str()) : c.seconds);
            pillowPeak = std::max(pillowPeak, c.peakMb);
            if (!c.ok && problem.empty()) problem = "Pillow failed: " + c.output;
        }
    }
    // Our pixels against Pillow's reading of the TGA file, which applies its orientation.
    if (problem.empty() && pillow) {
        // Uses the files left by the last round, which is why they are removed only further down.
        const ChildRun check = Run({kPython, compareScript, ours, pillowPng}, said);
        // The text must match exactly, with the newline Python's print adds. Since standard error
        // lands in the same output, a traceback or a warning also counts as a difference and shows
        // up in the message.
        if (check.output != "same\n") problem = "pixels differ from Pillow's: " + check.output;
    }
    // Taken before the files are removed; ImageMagick's is 0 when it did not run, and is then not
    // used as a divisor.
    const double oursBytes = double(FileBytes(ours));
    const double magickBytes = double(FileBytes(theirs));
    unlink(tga.c_str());
    unlink(ours.c_str());
    unlink(theirs.c_str());
    unlink(pillowPng.c_str());

    const std::string what = std::string("TGA -> PNG ") + std::to_string(size) + "^2, " +
                             (topDown ? "top down" : "bottom up, spooled");
    // The peer's time over ours, so larger is better: 6.0 s against 1.5 s gives 4, above the goal
    // of 3. The size ratio runs the other way, ours over theirs: 10.1 MB against 10.0 MB gives
    // 1.01, within 1.02.
    const double speed = magick ? magickTime.median() / oursTime.median() : 0;
    const double sizeRatio = magick ? oursBytes / magickBytes : 0;
    const double vsPillow = pillow ? pillowTime.median() / oursTime.median() : 0;
    // The test for ImageMagick comes first so that the 0 standing in for a missing size ratio does
    // not pass as a very small file.
    const bool fast = magick && speed >= kPngSpeedGoal;
    const bool small = magick && sizeRatio <= kPngSizeGoal;
    const bool lean = oursPeak <= kFewMegabytes;
    const std::string speedGoal = ">= " + Ratio(kPngSpeedGoal) + " IM";
    const std::string sizeGoal = "<= " + Ratio(kPngSizeGoal) + " IM";
    const std::string leanGoal = "<= " + Fixed(kFewMegabytes, 0) + " MB";
    // One row carries all three goals and says yes only when speed, size and memory are met
    // together; the verdicts below keep them apart.
    table.Add(
        {storage, what, Seconds(oursTime.median()), Fixed(oursPeak, 1), Mb(oursBytes), "-",
         magick ? Seconds(magickTime.median()) + " (" + Fixed(magickPeak, 0) + " MB)" : "absent",
         pillow ? Seconds(pillowTime.median()) + " (" + Fixed(pillowPeak, 0) + " MB)" : "absent",
         magick ? Ratio(sizeRatio) : "-",
         magick ? Ratio(speed) + " IM" + (pillow ? ", " + Ratio(vsPillow) + " Pillow" : "") : "-",
         speedGoal + ", size " + sizeGoal, fast && small && lean ? "yes" : "NO",
         problem.empty() ? "ok" : problem});
    const std::string label = "tgahost convert " + what;
    // Speed and size count only for correct output. The memory verdict further down rests on the
    // measured peak alone.
    verdicts->push_back(
        {label + ", speed", speedGoal,
         magick ? Ratio(speed) + " IM, " + Ratio(vsPillow) + " Pillow" : "ImageMagick absent",
         fast && problem.empty(), storage});
    verdicts->push_back({label + ", size", sizeGoal,
                         magick ? Ratio(sizeRatio) + " IM" : "ImageMagick absent",
                         small && problem.empty(), storage});
    verdicts->push_back(
        {label + ", peak memory", leanGoal, Fixed(oursPeak, 1) + " MB", lean, storage});
    return problem.empty();
}

}  // namespace

// Returns true when the output was right in each case that ran; a storage that is skipped is
// printed with its reason and does not count against the result.
bool RunProgramBench(const ProgramBenchSetup& setup, Verdicts* verdicts) {
    const bool magick = access(kMagick, X_OK) == 0;
    // An interpreter alone is not enough, so a trial import decides whether Pillow is there. The
    // access test comes first and saves starting a shell when there is no Python.
    const bool pillow = access(kPython, X_OK) == 0 &&
                        std::system("/usr/bin/python3 -c 'import PIL' 2>/dev/null") == 0;
    std::printf(
        "\nThe program, as a person runs it: tgahost convert against plain write() and "
        "against\n%s and %s, each converting the same file in the same run; medians "
        "of %d\n",
        magick ? kMagick : "(ImageMagick absent)", pillow ? "Pillow" : "(Pillow absent)",
        setup.repetitions);
    const uint64_t pamBytes = uint64_t(setup.pamSize) * uint64_t(setup.pamSize) * 3;
    // Room for the PAM and one output of about the same size, plus 1 GiB for the rest. A side of
    // 20000 gives 1200000000 bytes of pixels, so 3473741824 are wanted.
    const uint64_t wanted = 2 * pamBytes + (uint64_t(1) << 30);
    std::fprintf(stderr, "  making the %d x %d PAM picture ...\n", setup.pamSize, setup.pamSize);
    // Made once and shared by all storages; it also serves as the reference that CheckTga compares
    // with.
    const std::vector<uint8_t> pixels = MakePamPixels(setup.pamSize);

    Table table({"files on", "path", "tgahost s", "peak MB", "out MB", "write() s", "IM s (peak)",
                 "Pillow s (peak)", "size / IM", "ratio", "goal", "met", "output"});
    bool sound = true;
    for (const Storage& storage : Storages(setup.dir, wanted)) {
        if (storage.parent.empty()) {
            std::printf("%s case skipped: %s\n", storage.name.c_str(), storage.skipped.c_str());
            continue;
        }
        // Lives for one round of the loop, so each storage gets a working directory of its own.
        WorkDir dir(storage.parent, wanted);
        std::fprintf(stderr, "  program paths in %s ...\n", dir.Describe().c_str());
        // The compound assignment always evaluates the call, so a failure in one case does not
        // keep the later ones from running.
        sound &= PamToTga(setup, pixels, storage.name, dir, table, verdicts);
        // The stored order matters to the program, since a PNG needs its top row first: a file
        // stored bottom up delivers that row last.
        for (bool topDown : {true, false}) {
            sound &= TgaToPng(setup, storage.name, dir, topDown, magick, pillow, table, verdicts);
        }
    }
    table.Print();
    std::printf(
        "tgahost s: `tgahost convert IN OUT` from start to exit, with its default threads (one a\n"
        "core). write(): the PAM's pixel bytes written from memory in 128 KiB blocks. IM:\n"
        "`convert-im6.q16 IN -define png:compression-level=%d OUT`; Pillow: open, load and\n"
        "save(compress_level=%d), timed inside the interpreter. peak: the largest resident set.\n"
        "ratio: tgahost / write() for TGA; IM / tgahost and Pillow / tgahost for PNG. output:\n"
        "the TGA checked byte for byte, the PNG's pixels against Pillow's reading of the TGA.\n",
        kPngLevel, kPngLevel);
    return sound;
}

}  // namespace tgabench
