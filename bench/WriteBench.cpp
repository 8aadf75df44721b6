/*
 * Times saving test pictures through the plug-in beside stb, Pillow and plain write(), and judges
 * the medians against speed goals. For each picture and depth it makes the pixels once, then, for
 * RLE off and on, builds one closure per writer. The closures run in rotation, each leaving its
 * time in a Samples and its latest result in an outcome that the closures and the loop around them
 * share by reference. After the last repetition the medians become a table row and an entry in the
 * verdicts, and a problem with a file turns the return value false, which a missed goal does not.
 */
#include "bench/WriteBench.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <stdexcept>
#include <vector>

#include "bench/Goals.h"
#include "bench/PluginAlone.h"
#include "bench/Readers.h"
#include "bench/Table.h"
#include "bench/TgaFiles.h"
#include "bench/Timing.h"
#include "bench/Writers.h"

namespace tgabench {

namespace {

// These names tie the goals to the measured times: kPlainWrite stands both in the goals below and
// in the list handed to Judge, so both must use the same constant.
constexpr char kStb[] = "stb";
constexpr char kPillow[] = "Pillow";
constexpr char kPlainWrite[] = "write()";

// With write() at 100 ms, the raw goal leaves the plug-in about 120 ms.
const Goal kNearPlainWrite{Goal::Kind::kWithin, kPlainWrite, 1.2};
const Goal kLeadsPeers{Goal::Kind::kAhead, kBestPeer, 2.0};
// Run-length files: a fast peer may already be within twice the plain write() of the same
// bytes, so that leading it twice over is past the limit; within 1.3x of write() is as good.
const Goal kLeadsPeersOrNearPlainWrite{
    Goal::Kind::kAhead, kBestPeer, 2.0, {{Goal::Kind::kWithin, kPlainWrite, 1.3}}};

// Each writer starts from no file, as a save to a new name does. On a disk, what the writers
// before it left in the page cache is written back first, so that no writer pays for another's.
template <typename Write>
WriteOutcome Fresh(Samples& samples, const std::string& path, bool onDisk, Write&& write) {
    // The removal and the sync come before Samples::Time starts its clock, so neither counts
    // towards the writer. The path must be the one that the closure writes.
    unlink(path.c_str());
    if (onDisk) sync();
    return samples.Time(write);
}

// Each repetition starts with the next contender, so that none always runs first, or always
// right after the same one.
void RunInTurn(const std::vector<std::function<void()>>& contenders, int repetition) {
    // With six contenders, repetition 0 runs them as 0 1 2 3 4 5 and repetition 1 as 1 2 3 4 5 0.
    for (size_t k = 0; k < contenders.size(); ++k)
        contenders[(k + size_t(repetition)) % contenders.size()]();
}

// The picture's raw rows in a file of their own, for Pillow to take into its memory untimed.
void PutRawPixels(const std::string& path, const std::vector<uint8_t>& pixels) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) throw std::runtime_error("cannot create " + path);
    // write() may take fewer bytes than it is given, so the loop goes on from where the last call
    // stopped. A result of 0 ends it as a failure too, since repeating the call might never get
    // further.
    for (size_t at = 0; at < pixels.size();) {
        const ssize_t done = write(fd, pixels.data() + at, pixels.size() - at);
        if (done <= 0) {
            // The throw skips the close at the end, so the descriptor is closed here first.
            close(fd);
            throw std::runtime_error("cannot write " + path);
        }
        at += size_t(done);
    }
    close(fd);
}

}  // namespace

bool RunWriteBench(const BenchContext& context, Verdicts* verdicts) {
    const int size = context.size;
    WorkDir& dir = context.dir;
    const bool onDisk = !dir.onTmpfs();
    std::printf("\nWriting %d x %d pictures, medians of %d; files in %s\n", size, size,
                context.repetitions, dir.Describe().c_str());
    // Progress goes to stderr, so the heading is flushed first to appear ahead of it even when
    // stdout is buffered.
    std::fflush(stdout);
    Table table({"picture", "bits", "RLE", "plug-in ms", "MB/s", "alone ms", "file MB", "stb ms",
                 "Pillow ms", "write() ms", "by rows ms", "best peer", "goal", "measured", "met",
                 "alone", "bytes"});
    const std::string ours = dir.File("write-plugin.tga");
    const std::string theirs = dir.File("write-stb.tga");
    const std::string pillowPath = dir.File("write-pillow.tga");
    const std::string rawPixels = dir.File("pixels.raw");
    const std::string plainPath = dir.File("write-plain.tga");
    bool sound = true;
    for (Picture picture : {Picture::kPhoto, Picture::kPhotoRepeats, Picture::kFlat}) {
        for (int bits : {24, 32}) {
            const std::string kind =
                std::string("write ") + PictureName(picture) + " " + std::to_string(bits) + "-bit";
            // Skips the case before the costly part: at 8192 x 8192 a 24-bit picture takes 192
            // MiB, and its copy in file order as much again.
            if (!context.Wanted(kind + " RLE on") && !context.Wanted(kind + " RLE off")) continue;
            const int channels = bits / 8;
            std::fprintf(stderr, "  making the %s picture, %d channels ...\n", PictureName(picture),
                         channels);
            const std::vector<uint8_t> pixels = MakePicture(picture, size, size, channels);
            // Holds a pointer to the pixels, not a copy, so the vector must outlive every writer
            // of this case.
            const HostPicture host{&pixels, size, size, channels};
            // Reordered once, outside all timing, for the writers that take rows ready in file
            // order.
            const std::vector<uint8_t> fileBytes = FileOrderBytes(host);
            const double pictureBytes = double(pixels.size());
            const size_t rowBytes = size_t(size) * size_t(channels);
            if (context.pillow.available()) PutRawPixels(rawPixels, pixels);

            for (bool rle : {false, true}) {
                if (!context.Wanted(kind + (rle ? " RLE on" : " RLE off"))) continue;
                Samples viaPlugin, alone, stb, pillow, plain, byRows;
                WriteOutcome a, l, b, p, r;
                std::string problem, pillowProblem;
                // The plug-in's file is checked when it is written, before the next writer
                // overwrites it.
                bool lastRound = false;
                // The closures capture by reference and run only in the loop below, so they see
                // the value lastRound has then, and each run replaces the outcome of the one
                // before.
                const std::vector<std::function<void()>> writers = {
                    [&] {
                        a = Fresh(viaPlugin, ours, onDisk, [&] {
                            return WriteThroughPlugin(context.plugin, ours, host, bits, rle);
                        });
                        // The check reads the whole file back, so it stays outside the timed call
                        // and is done in one repetition only.
                        if (problem.empty() && a.problem.empty() && lastRound) {
                            problem =
                                CheckWrittenFile(ours, pixels, size, size, channels, channels, rle);
                        }
                    },
                    [&] {
                        l = Fresh(alone, ours, onDisk, [&] {
                            return WritePluginAlone(context.plugin, ours, fileBytes, host, bits,
                                                    rle);
                        });
                    },
                    [&] {
                        b = Fresh(stb, theirs, onDisk,
                                  [&] { return WriteWithStb(theirs, host, rle); });
                    },
                    [&] {
                        // Pillow's time is measured in its own process, so Fresh cannot wrap it;
                        // the same removal and sync are done by hand and the reported seconds are
                        // added.
                        unlink(pillowPath.c_str());
                        if (onDisk) sync();
                        const PeerTiming w =
                            context.pillow.Write(rawPixels, size, size, channels, rle, pillowPath);
                        pillow.Add(w.seconds);
                        if (pillowProblem.empty()) pillowProblem = w.problem;
                    },
                    [&] {
                        // Writes the uncompressed bytes in the RLE cases too, so there the
                        // plug-in's packets are measured against a raw write.
                        p = Fresh(plain, plainPath, onDisk, [&] {
                            return WritePlain(plainPath, fileBytes, kPlainBlockBytes);
                        });
                    },
                    [&] {
                        r = Fresh(byRows, plainPath, onDisk,
                                  [&] { return WritePlain(plainPath, fileBytes, rowBytes); });
                    },
                };
                // At least one repetition is needed, because median() reads an element of the
                // samples.
                for (int i = 0; i < context.repetitions; ++i) {
                    lastRound = i + 1 == context.repetitions;
                    RunInTurn(writers, i);
                    // Gathered after each repetition, since the next one overwrites the outcomes.
                    // The first problem is kept, and one from stb or a plain write fails the case
                    // as well; Pillow's is held apart.
                    for (const auto* o : {&a, &l, &b, &p, &r}) {
                        if (problem.empty()) problem = o->problem;
                    }
                }
                if (problem.empty()) {
                    problem = CheckWrittenFile(ours, pixels, size, size, channels, channels, rle);
                    if (!problem.empty()) problem = "alone: " + problem;
                }
                // Frees the room before the next case. The raw pixels stay, as the other RLE
                // setting reads them again.
                for (const std::string& path : {ours, theirs, pillowPath, plainPath})
                    unlink(path.c_str());
                if (!problem.empty()) sound = false;

                const std::vector<Timed> timed = {
                    {kStb, stb.median(), true},
                    {kPillow, pillow.median(), true, pillowProblem.empty()},
                    {kPlainWrite, plain.median(), false},
                };
                const std::vector<Goal> goals = rle ? std::vector<Goal>{kLeadsPeersOrNearPlainWrite}
                                                    : std::vector<Goal>{kNearPlainWrite};
                // Drops the six characters of "write ", which the verdict below puts back.
                const std::string name = kind.substr(6) + (rle ? " RLE on" : " RLE off");
                std::string goalText, measured, met, aloneMeasured;
                for (const Goal& goal : goals) {
                    const Judged judged = Judge(goal, viaPlugin.median(), timed);
                    const Judged aloneJudged = Judge(goal, alone.median(), timed);
                    // A wrong file fails the goal however fast it was written. The alone figure is
                    // reported but does not decide.
                    const bool ok = judged.met && problem.empty();
                    const std::string sep = goalText.empty() ? "" : "; ";
                    goalText += sep + goal.Describe();
                    measured += sep + judged.measured;
                    met += sep + (ok ? "yes" : "NO");
                    aloneMeasured += sep + aloneJudged.measured;
                    verdicts->push_back({"write " + name, goal.Describe(),
                                         judged.measured + ", alone " + aloneJudged.measured, ok,
                                         context.storage});
                }
                // The rate counts picture bytes, not file bytes: 192 MiB in 0.1 s gives 1920,
                // however small RLE makes the file. The best peer column is judged by kLeadsPeers
                // in the raw cases too, for its measured text alone.
                table.Add({PictureName(picture), std::to_string(bits), rle ? "on" : "off",
                           Ms(viaPlugin.median()),
                           Fixed(pictureBytes / (1 << 20) / viaPlugin.median(), 0),
                           Ms(alone.median()), Mb(double(a.bytes)), Ms(stb.median()),
                           pillowProblem.empty() ? Ms(pillow.median()) : "-", Ms(plain.median()),
                           Ms(byRows.median()),
                           Judge(kLeadsPeers, viaPlugin.median(), timed).measured, goalText,
                           measured, met, aloneMeasured, problem.empty() ? "ok" : problem});
                // A failure of Pillow costs only its column and this message; the case can still
                // pass.
                if (!pillowProblem.empty()) {
                    std::fprintf(stderr, "  %s: Pillow left out: %s\n", name.c_str(),
                                 pillowProblem.c_str());
                }
            }
        }
    }
    unlink(rawPixels.c_str());
    table.Print();
    std::printf(
        "plug-in: through the plug-in and the host kit, which interleaves each requested row;\n"
        "alone: the same selectors with rows served ready in the plug-in's layout, judged by\n"
        "the same goals. write(): the raw bytes in 128 KiB blocks; by rows: one write() a row.\n"
        "On a disk, the page cache is written back (sync) before each timed write.\n"
        "Pillow: Image.save of the picture already in its memory, timed inside its Python\n"
        "process. photo/8: the photo with an eighth of its pixels repeating their left\n"
        "neighbour. MB/s: picture bytes per second through the plug-in. bytes: the plug-in's\n"
        "file against the bytes its header, rows and packets must be, checked byte for byte.\n");
    return sound;
}

}  // namespace tgabench
