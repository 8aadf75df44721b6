#include "bench/ReadBench.h"

#include <unistd.h>

#include <cstdio>
#include <functional>
#include <vector>

#include "bench/Goals.h"
#include "bench/PluginAlone.h"
#include "bench/Readers.h"
#include "bench/Table.h"
#include "bench/TgaFiles.h"
#include "bench/Timing.h"

namespace tgabench {

namespace {

// The goals below and the `timed` list in RunReadBench both name a reader through these constants,
// so the two cannot drift apart in spelling.
constexpr char kStb[] = "stb_image";
constexpr char kPillow[] = "Pillow";
constexpr char kPlainRead[] = "read()";

const Goal kNearPlainRead{Goal::Kind::kWithin, kPlainRead, 1.5};
// A colour-mapped file is read a byte at a time and complemented; the peers take almost twice a
// plain read() for it, so leading them twice over is out of reach. Its limit is read()'s own.
const Goal kColorMappedNearPlainRead{Goal::Kind::kWithin, kPlainRead, 1.3};
const Goal kLeadsPeers{Goal::Kind::kAhead, kBestPeer, 2.0};
// Run-length data: a fast peer may already be within twice the plain read() of the same file,
// so that leading it twice over is past the limit; within 1.3x of read() is as good.
const Goal kLeadsPeersOrNearPlainRead{
    Goal::Kind::kAhead, kBestPeer, 2.0, {{Goal::Kind::kWithin, kPlainRead, 1.3}}};
// Short packets, where the decoder's own work is what stands between it and read().
const Goal kShortPacketsNearPlainRead{Goal::Kind::kWithin, kPlainRead, 1.5};

struct Case {
    FileRecipe recipe;
    // Each goal is judged on its own and gives its own verdict; the table joins them with "; " in
    // this order.
    std::vector<Goal> goals;
    // Whether stb_image must deliver the host's bytes too: it widens colour-mapped pixels to
    // their colours, scales 5-bit values by 255 / 31 rather than repeating their top bits, and
    // does not honour the right-to-left bit.
    bool stbSameBytes;
};

const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        {{"24-bit raw", Picture::kPhoto, 24, false, false, false}, {kNearPlainRead}, true},
        {{"32-bit raw", Picture::kPhoto, 32, false, true, false}, {kNearPlainRead}, true},
        {{"24-bit RLE photo", Picture::kPhoto, 24, true, false, false},
         {kLeadsPeersOrNearPlainRead},
         true},
        {{"24-bit RLE photo/8", Picture::kPhotoRepeats, 24, true, false, false},
         {kLeadsPeersOrNearPlainRead, kShortPacketsNearPlainRead},
         true},
        {{"24-bit RLE flat", Picture::kFlat, 24, true, true, false},
         {kLeadsPeersOrNearPlainRead},
         true},
        {{"16-bit", Picture::kPhoto, 16, false, false, false}, {kLeadsPeers}, false},
        {{"8-bit colour-mapped", Picture::kPhoto, 8, false, false, false},
         {kColorMappedNearPlainRead},
         false},
        {{"24-bit right-to-left", Picture::kPhoto, 24, false, true, true}, {kLeadsPeers}, false},
    };
    return cases;
}

}  // namespace

bool RunReadBench(const BenchContext& context, Verdicts* verdicts) {
    const int size = context.size;
    std::printf("\nReading %d x %d files, medians of %d; files in %s\n", size, size,
                context.repetitions, context.dir.Describe().c_str());
    std::fflush(stdout);
    Table table({"file", "MB", "plug-in ms", "alone ms", "stb_image ms", "Pillow ms", "read() ms",
                 "by rows ms", "best peer", "goal", "measured", "met", "alone", "rows"});
    bool sound = true;
    for (const Case& c : Cases()) {
        if (!context.Wanted(std::string("read ") + c.recipe.name)) continue;
        const std::string path = context.dir.File("read.tga");
        std::fprintf(stderr, "  making %s ...\n", c.recipe.name);
        const MadeFile made = MakeTgaFile(path, c.recipe, size, size);
        // On a disk the file is written back before it is read, from a warm page cache.
        if (!context.dir.onTmpfs()) sync();
        ReadPlain(path);

        const size_t fileRowBytes = size_t(size) * size_t(FilePixelBytes(c.recipe));
        Samples ours, alone, stb, pillow, plain, byRows;
        std::string rows = "ok";
        std::string pillowProblem;
        ReadOutcome a, l, b, p, r;
        const std::vector<std::function<void()>> readers = {
            [&] { a = ours.Time([&] { return ReadThroughPlugin(context.plugin, path); }); },
            [&] { l = alone.Time([&] { return ReadPluginAlone(context.plugin, path); }); },
            [&] { b = stb.Time([&] { return ReadWithStb(path); }); },
            [&] {
                const PeerTiming w = context.pillow.Read(path);
                pillow.Add(w.seconds);
                if (pillowProblem.empty()) pillowProblem = w.problem;
            },
            [&] { p = plain.Time([&] { return ReadPlain(path); }); },
            [&] { r = byRows.Time([&] { return ReadPlain(path, fileRowBytes); }); },
        };
        for (int i = 0; i < context.repetitions; ++i) {
            // Each repetition starts with the next reader, so that none always runs first.
            for (size_t k = 0; k < readers.size(); ++k)
                readers[(k + size_t(i)) % readers.size()]();
            std::string problem;
            for (const ReadOutcome* o : {&a, &l, &b, &p, &r}) {
                if (problem.empty()) problem = o->problem;
            }
            if (problem.empty() && a.checksum != made.hostChecksum) problem = "plug-in rows differ";
            if (problem.empty() && l.checksum != made.layoutChecksum) {
                problem = "plug-in rows differ in its own layout";
            }
            if (problem.empty() && c.stbSameBytes && b.checksum != made.hostChecksum) {
                problem = "stb_image rows differ";
            }
            if (!problem.empty()) rows = problem;
        }
        unlink(path.c_str());
        if (rows != "ok") sound = false;

        const std::vector<Timed> timed = {
            {kStb, stb.median(), true},
            {kPillow, pillow.median(), true, pillowProblem.empty()},
            {kPlainRead, plain.median(), false},
        };
        std::string goals, measured, met, aloneMeasured;
        for (const Goal& goal : c.goals) {
            const Judged judged = Judge(goal, ours.median(), timed);
            const Judged aloneJudged = Judge(goal, alone.median(), timed);
            const bool ok = judged.met && rows == "ok";
            const std::string sep = goals.empty() ? "" : "; ";
            goals += sep + goal.Describe();
            measured += sep + judged.measured;
            met += sep + (ok ? "yes" : "NO");
            aloneMeasured += sep + aloneJudged.measured;
            verdicts->push_back({std::string("read ") + c.recipe.name, goal.Describe(),
                                 judged.measured + ", alone " + aloneJudged.measured, ok,
                                 context.storage});
        }
        table.Add({c.recipe.name, Mb(double(made.bytes)), Ms(ours.median()), Ms(alone.median()),
                   Ms(stb.median()), pillowProblem.empty() ? Ms(pillow.median()) : "-",
                   Ms(plain.median()), Ms(byRows.median()),
                   Judge(kLeadsPeers, ours.median(), timed).measured, goals, measured, met,
                   aloneMeasured, rows});
        if (!pillowProblem.empty()) {
            std::fprintf(stderr, "  %s: Pillow left out: %s\n", c.recipe.name,
                         pillowProblem.c_str());
        }
    }
    table.Print();
    std::printf(
        "plug-in: through the plug-in and the host kit, which hands the sink rows in the host's\n"
        "channel order; alone: the same selectors with the rows checksummed in the plug-in's\n"
        "own layout (no reordering by the host), judged by the same goals.\n"
        "read(): the file in 128 KiB blocks; by rows: in blocks of one uncompressed file row,\n"
        "the calls the plug-in makes on its direct path. Pillow: Image.open and load, timed\n"
        "inside its Python process; '-' where it cannot read the file.\n"
        "photo/8: the photo with an eighth of its pixels repeating their left neighbour.\n"
        "rows: the plug-in's rows checksummed against the picture the file was made from;\n"
        "stb_image checked as well where it must give the same bytes (it widens colour-mapped\n"
        "pixels, scales 5-bit values by 255/31 and ignores the right-to-left bit).\n");
    return sound;
}

}  // namespace tgabench
