#include "bench/ReadBench.h"

#include <unistd.h>

#include <cstdio>

#include "bench/PluginAlone.h"
#include "bench/Readers.h"
#include "bench/Table.h"
#include "bench/TgaFiles.h"
#include "bench/Timing.h"

namespace tgabench {

namespace {

enum class Target { kNearPlainRead, kFasterThanStb };

constexpr double kPlainReadFactor = 1.5;  // raw reads may take at most this times a read()
constexpr double kStbFactor = 2.0;        // the rest must beat stb_image by at least this

struct Case {
    FileRecipe recipe;
    Target target;
    // Whether stb_image must deliver the host's bytes too: it widens colour-mapped pixels to
    // their colours, scales 5-bit values by 255 / 31 rather than repeating their top bits, and
    // does not honour the right-to-left bit.
    bool stbSameBytes;
};

constexpr Case kCases[] = {
    {{"24-bit raw", Picture::kPhoto, 24, false, false, false}, Target::kNearPlainRead, true},
    {{"32-bit raw", Picture::kPhoto, 32, false, true, false}, Target::kNearPlainRead, true},
    {{"24-bit RLE photo", Picture::kPhoto, 24, true, false, false}, Target::kFasterThanStb, true},
    {{"24-bit RLE flat", Picture::kFlat, 24, true, true, false}, Target::kFasterThanStb, true},
    {{"16-bit", Picture::kPhoto, 16, false, false, false}, Target::kFasterThanStb, false},
    {{"8-bit colour-mapped", Picture::kPhoto, 8, false, false, false},
     Target::kFasterThanStb,
     false},
    {{"24-bit right-to-left", Picture::kPhoto, 24, false, true, true},
     Target::kFasterThanStb,
     false},
};

}  // namespace

bool RunReadBench(const tgahost::Plugin& plugin, WorkDir& dir, int size, int repetitions,
                  Verdicts* verdicts) {
    std::printf("\nReading %d x %d files, best of %d; files in %s\n", size, size, repetitions,
                dir.Describe().c_str());
    std::fflush(stdout);
    Table table({"file", "MB", "plug-in ms", "alone ms", "stb_image ms", "read() ms", "by rows ms",
                 "plug-in/read()", "stb/plug-in", "target", "met", "alone", "rows"});
    bool sound = true;
    for (const Case& c : kCases) {
        const std::string path = dir.File("read.tga");
        std::fprintf(stderr, "  making %s ...\n", c.recipe.name);
        const MadeFile made = MakeTgaFile(path, c.recipe, size, size);
        ReadPlain(path);

        const size_t fileRowBytes = size_t(size) * size_t(c.recipe.depth / 8);
        Samples ours, alone, stb, plain, byRows;
        std::string rows = "ok";
        for (int i = 0; i < repetitions; ++i) {
            const ReadOutcome a = ours.Time([&] { return ReadThroughPlugin(plugin, path); });
            const ReadOutcome l = alone.Time([&] { return ReadPluginAlone(plugin, path); });
            const ReadOutcome b = stb.Time([&] { return ReadWithStb(path); });
            const ReadOutcome p = plain.Time([&] { return ReadPlain(path); });
            const ReadOutcome r = byRows.Time([&] { return ReadPlain(path, fileRowBytes); });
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

        const double toPlain = ours.best() / plain.best();
        const double stbRatio = stb.best() / ours.best();
        const bool nearPlain = c.target == Target::kNearPlainRead;
        const bool met =
            rows == "ok" && (nearPlain ? toPlain <= kPlainReadFactor : stbRatio >= kStbFactor);
        const std::string target = nearPlain ? "<= " + Ratio(kPlainReadFactor) + " read()"
                                             : ">= " + Ratio(kStbFactor) + " stb";
        const double aloneRatio =
            nearPlain ? alone.best() / plain.best() : stb.best() / alone.best();
        const std::string measured = Ratio(nearPlain ? toPlain : stbRatio) +
                                     (nearPlain ? " read()" : " stb") + ", alone " +
                                     Ratio(aloneRatio);
        table.Add({c.recipe.name, Mb(double(made.bytes)), Ms(ours.best()), Ms(alone.best()),
                   Ms(stb.best()), Ms(plain.best()), Ms(byRows.best()), Ratio(toPlain),
                   Ratio(stbRatio), target, met ? "yes" : "NO", Ratio(aloneRatio), rows});
        verdicts->push_back({std::string("read ") + c.recipe.name, target, measured, met});
    }
    table.Print();
    std::printf(
        "plug-in: through the plug-in and the host kit, which hands the sink rows in the host's\n"
        "channel order; alone: the same selectors with the rows checksummed in the plug-in's\n"
        "own layout (no reordering by the host), and its ratio against the same target.\n"
        "read(): the file in 128 KiB blocks; by rows: in blocks of one uncompressed file row,\n"
        "the calls the plug-in makes on its direct path.\n"
        "rows: the plug-in's rows checksummed against the picture the file was made from;\n"
        "stb_image checked as well where it must give the same bytes (it widens colour-mapped\n"
        "pixels, scales 5-bit values by 255/31 and ignores the right-to-left bit).\n");
    return sound;
}

}  // namespace tgabench
