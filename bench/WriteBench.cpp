#include "bench/WriteBench.h"

#include <unistd.h>

#include <cstdio>

#include "bench/PluginAlone.h"
#include "bench/Readers.h"
#include "bench/Table.h"
#include "bench/TgaFiles.h"
#include "bench/Timing.h"
#include "bench/Writers.h"

namespace tgabench {

namespace {

constexpr double kPlainWriteFactor = 1.5;  // raw writes may take at most this times a write()
constexpr double kStbFactor = 3.0;         // RLE writes must beat stbi_write_tga by this

// Each writer starts from no file, as a save to a new name does.
template <typename Write>
WriteOutcome Fresh(Samples& samples, const std::string& path, Write&& write) {
    unlink(path.c_str());
    return samples.Time(write);
}

}  // namespace

bool RunWriteBench(const tgahost::Plugin& plugin, WorkDir& dir, int size, int repetitions,
                   Verdicts* verdicts) {
    std::printf("\nWriting %d x %d pictures, best of %d; files in %s\n", size, size, repetitions,
                dir.Describe().c_str());
    std::fflush(stdout);
    Table table({"picture", "bits", "RLE", "plug-in ms", "MB/s", "alone ms", "file MB", "stb ms",
                 "stb MB", "write() ms", "by rows ms", "ratio", "target", "met", "alone", "bytes"});
    const std::string ours = dir.File("write-plugin.tga");
    const std::string theirs = dir.File("write-stb.tga");
    const std::string plainPath = dir.File("write-plain.tga");
    bool sound = true;
    for (Picture picture : {Picture::kPhoto, Picture::kFlat}) {
        for (int bits : {24, 32}) {
            const int channels = bits / 8;
            std::fprintf(stderr, "  making the %s picture, %d channels ...\n", PictureName(picture),
                         channels);
            const std::vector<uint8_t> pixels = MakePicture(picture, size, size, channels);
            const HostPicture host{&pixels, size, size, channels};
            const std::vector<uint8_t> fileBytes = FileOrderBytes(host);
            const double pictureBytes = double(pixels.size());
            const size_t rowBytes = size_t(size) * size_t(channels);

            for (bool rle : {false, true}) {
                Samples viaPlugin, alone, stb, plain, byRows;
                WriteOutcome a, l, b, p, r;
                std::string problem;
                for (int i = 0; i < repetitions; ++i) {
                    a = Fresh(viaPlugin, ours,
                              [&] { return WriteThroughPlugin(plugin, ours, host, bits, rle); });
                    if (problem.empty() && a.problem.empty() && i + 1 == repetitions) {
                        problem =
                            CheckWrittenFile(ours, pixels, size, size, channels, channels, rle);
                    }
                    l = Fresh(alone, ours, [&] {
                        return WritePluginAlone(plugin, ours, fileBytes, host, bits, rle);
                    });
                    b = Fresh(stb, theirs, [&] { return WriteWithStb(theirs, host, rle); });
                    p = Fresh(plain, plainPath,
                              [&] { return WritePlain(plainPath, fileBytes, kPlainBlockBytes); });
                    r = Fresh(byRows, plainPath,
                              [&] { return WritePlain(plainPath, fileBytes, rowBytes); });
                    for (const auto* o : {&a, &l, &b, &p, &r}) {
                        if (problem.empty()) problem = o->problem;
                    }
                }
                if (problem.empty()) {
                    problem = CheckWrittenFile(ours, pixels, size, size, channels, channels, rle);
                    if (!problem.empty()) problem = "alone: " + problem;
                }
                unlink(ours.c_str());
                unlink(theirs.c_str());
                unlink(plainPath.c_str());
                if (!problem.empty()) sound = false;

                const double ratio =
                    rle ? stb.best() / viaPlugin.best() : viaPlugin.best() / plain.best();
                const double aloneRatio =
                    rle ? stb.best() / alone.best() : alone.best() / plain.best();
                const std::string target = rle ? ">= " + Ratio(kStbFactor) + " stb"
                                               : "<= " + Ratio(kPlainWriteFactor) + " write()";
                const bool met =
                    problem.empty() && (rle ? ratio >= kStbFactor : ratio <= kPlainWriteFactor);
                table.Add(
                    {PictureName(picture), std::to_string(bits), rle ? "on" : "off",
                     Ms(viaPlugin.best()), Fixed(pictureBytes / (1 << 20) / viaPlugin.best(), 0),
                     Ms(alone.best()), Mb(double(a.bytes)), Ms(stb.best()), Mb(double(b.bytes)),
                     Ms(plain.best()), Ms(byRows.best()), Ratio(ratio), target, met ? "yes" : "NO",
                     Ratio(aloneRatio), problem.empty() ? "ok" : problem});
                verdicts->push_back(
                    {std::string("write ") + PictureName(picture) + " " + std::to_string(bits) +
                         "-bit RLE " + (rle ? "on" : "off"),
                     target,
                     Ratio(ratio) + (rle ? " stb" : " write()") + ", alone " + Ratio(aloneRatio),
                     met});
            }
        }
    }
    table.Print();
    std::printf(
        "plug-in: through the plug-in and the host kit, which interleaves each requested row;\n"
        "alone: the same selectors with rows served ready in the plug-in's layout, and its\n"
        "ratio against the same target. write(): the raw bytes in 128 KiB blocks; by rows: one\n"
        "write() a row, as the plug-in must write.\n"
        "MB/s: picture bytes per second through the plug-in. ratio: plug-in / write() for raw\n"
        "files, stbi_write_tga / plug-in for RLE. bytes: the plug-in's file against the bytes\n"
        "its header, rows and packets must be, checked byte for byte.\n");
    return sound;
}

}  // namespace tgabench
