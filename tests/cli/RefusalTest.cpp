// Refusals of TGA inputs in words, through the convert command's TGA read in this process, on
// either system: what the host tells alone before it asks the plug-in, and after a refusal the
// rule of the format that the file breaks, with the plug-in's code.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/TempFile.h"
#include "tests/support/TgaBuilder.h"
#include "tgahost/cli/commands/Commands.h"
#include "tgahost/kit/Host.h"
#include "tgahost/kit/Read.h"
#include "tgahost/kit/VersionResource.h"

namespace {

using Bytes = std::vector<uint8_t>;
using tgatest::TempDir;
using tgatest::TgaBuilder;

// The string's own length sets the size, so no terminating zero is added. A zero inside a literal
// would end the text early, since a std::string built from a literal stops there; cases that need
// a zero byte get it through Concat.
Bytes Text(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// `a` is taken by value and returned, so the caller's first array stays as it was and calls can be
// nested.
Bytes Concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// What the convert command says of `name` in `dir`, read to a PAM file; empty when it succeeds.
std::string RefusalOf(const TempDir& dir, const std::string& name) {
    const tgahost::cli::Options options{TGA_PLUGIN_PATH};
    try {
        // The output goes beside the input, so a conversion that succeeds leaves out.pam in `dir`.
        // The directory listing in the first test relies on this to show that a refusal wrote
        // nothing.
        tgahost::cli::RunConvert(options, {"--no-progress", dir.Path(name), dir.Path("out.pam")});
    } catch (const std::runtime_error& error) {
        // The exception's text is the whole result, path included. An exception that is not a
        // std::runtime_error is not turned into words and leaves this function.
        return error.what();
    }
    return {};
}

// Whether the plug-in itself refuses the file.
bool PluginRefuses(const TempDir& dir, const std::string& name) {
    // Only the result code of the read matters here, so the pixels are dropped as they come.
    struct Discard : tgahost::RowSink {
        void Chunk(int, int, const uint8_t*, size_t) override {}
    } sink;
    tgatest::TempFile file(dir.Read(name));
    // The host is built on the plug-in's entry, so the plug-in is declared first; locals are
    // destroyed in reverse order, which keeps it alive until the host is gone.
    tgahost::Plugin plugin(TGA_PLUGIN_PATH);
    tgahost::Host host(plugin.entry());
    tgahost::Instance instance;
    // The code is kept rather than returned at once, so that the clean-up below runs after a
    // refusal as well as after a success.
    int16_t result = tgahost::ReadImage(host, instance, file.handle(), sink);
    host.Release(instance);
    // The options handle is looked up in the host's block after the release and disposed of here;
    // the pointer is null when the block has no such field.
    void** options = host.block().GetPointer<void*>(tgahost::field::optionsHandle);
    if (options != nullptr) host.DisposeHandle(options);
    return result != 0;
}

// One input file and what must be said of it. `why` only names the case in a failure's trace;
// `words` is compared exactly, so a changed wording or code fails the test.
struct Case {
    const char* why;
    Bytes file;
    std::string words;  // after "PATH: "
};

// Each file that is not empty is checked from both sides: the convert command names the foreign
// format with no code after the words, and the plug-in, given the same bytes directly, refuses
// them too. A signature check that grew too greedy and caught a readable TGA would break the
// second half.
TEST(Refusal, TheHostAloneBeforeThePlugin) {
    // Two letters and 12 zeros make the 14 bytes of a BMP file header, so the 40 that the case
    // appends lands at offset 14, where the size of the info header is stored.
    const Bytes bmpHeader = Concat(Text("BM"), Bytes(12, 0));
    // The padding makes each file except the empty one longer than the 18 bytes of a TGA header,
    // so none can be turned away merely for a short header. The big-endian TIFF mark is split
    // because its third byte is zero.
    const Case cases[] = {
        {"an empty file", {}, "is empty"},
        {"PNG", Concat(Text("\x89PNG\r\n\x1a\n"), Bytes(30, 0)), "is a PNG file, not TGA"},
        {"JPEG", Concat({0xFF, 0xD8, 0xFF, 0xE0}, Bytes(30, 0)), "is a JPEG file, not TGA"},
        {"GIF", Concat(Text("GIF89a"), Bytes(30, 0)), "is a GIF file, not TGA"},
        {"BMP, its info header of 40 bytes", Concat(bmpHeader, Concat({40, 0, 0, 0}, Bytes(30, 0))),
         "is a BMP file, not TGA"},
        {"TIFF, little-endian", Concat(Text("II*"), Bytes(30, 0)), "is a TIFF file, not TGA"},
        {"TIFF, big-endian", Concat(Text("MM"), Concat({0, '*'}, Bytes(30, 0))),
         "is a TIFF file, not TGA"},
        {"PAM", Text("P7\nWIDTH 1\nHEIGHT 1\nDEPTH 1\n"), "is a PAM file, not TGA"},
        {"PPM", Text("P6\n1 1\n255\n\x01\x02\x03........"), "is a PPM file, not TGA"},
        {"PGM", Text("P5 1 1 255 ...............\n"), "is a PGM file, not TGA"},
        {"PBM", Text("P4\n8 1\n.................."), "is a PBM file, not TGA"},
        {"WebP", Concat(Text("RIFF"), Concat(Bytes(4, 0), Text("WEBPVP8 ............"))),
         "is a WebP file, not TGA"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ASSERT_TRUE(dir.Write("in.tga", c.file));
        EXPECT_EQ(RefusalOf(dir, "in.tga"), dir.Path("in.tga") + ": " + c.words)
            << "no code: the plug-in was not asked";
        // The empty file has no bytes to identify, so it is checked for its words only.
        if (!c.file.empty()) {
            EXPECT_TRUE(PluginRefuses(dir, "in.tga")) << "the host turns away nothing it reads";
        }
    }
    // Made after the loop, so the listing below holds just this folder and the last in.tga; an
    // out.pam there would mean that a refusal had left output behind.
    ASSERT_TRUE(std::filesystem::create_directory(dir.Path("folder.tga")));
    EXPECT_EQ(RefusalOf(dir, "folder.tga"), dir.Path("folder.tga") + ": is a directory");
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"folder.tga", "in.tga"})) << "nothing written";
}

// The number in brackets is part of the expected text. Pixels cut short give -39 in one case and
// -19 in others with the same wording, so these cases also pin which way of reading the file was
// taken.
TEST(Refusal, TheRuleTheFileBreaksWithThePluginsCode) {
    const Bytes header = TgaBuilder().Build();
    // Three entries of 24 bits, three bytes each.
    const Bytes map3 = Bytes(9, 40);
    // Offsets count from the file's start. For 4 by 2 pixels of 24 bits, 18 + 24 gives 42 bytes
    // needed, and 10 bytes of pixels end at 28. A footer or other area after the pixels does not
    // count as pixel data, so the end is still 28. Lengths are unsigned in the file: the -1 passed
    // to Map is stored as 65535, needing 65535 * 3 = 196605 bytes. Packet 0x81 repeats one colour
    // twice, hence 2 of 4 pixels at byte 22; 0x83 announces four but has no colour, hence 0 of 4.
    const Case cases[] = {
        {"a header cut short", Bytes(header.begin(), header.begin() + 10),
         "the header ends at byte 10 of 18 (-30501)"},
        {"a width above the largest", TgaBuilder().Size(30001, 1).Build(),
         "width 30001 is more than 30000 (-30501)"},
        {"a height with its top bit set", TgaBuilder().Size(1, int16_t(0x9C40)).Build(),
         "height 40000 is more than 30000 (-30501)"},
        {"a height of 0", TgaBuilder().Size(1, 0).Build(), "the height is 0 (-30501)"},
        {"colour-map type 2", TgaBuilder().MapType(2).Pixels({1, 2, 3}).Build(),
         "colour-map type 2 is neither 0 nor 1 (-30501)"},
        {"image type 4", TgaBuilder().Type(4).Pixels({1, 2, 3}).Build(),
         "image type 4 is not one of 1, 2, 3, 9, 10, 11 (-30501)"},
        {"image type 0, no image", TgaBuilder().Type(0).Build(),
         "image type 0 holds no image (-30501)"},
        {"16-bit grey with 8 alpha bits", TgaBuilder().Type(3).Depth(16).Descriptor(0x28).Build(),
         "16-bit grey with alpha is not supported (-30500)"},
        {"15-bit true colour", TgaBuilder().Depth(15).Pixels({1, 2}).Build(),
         "15-bit true colour is not supported (-30500)"},
        {"8-bit true colour, run-length", TgaBuilder().Type(10).Depth(8).Build(),
         "8-bit true colour is not supported (-30500)"},
        {"16-bit colour-mapped pixels", TgaBuilder().Type(1).Depth(16).Map(0, 3, 24, map3).Build(),
         "16-bit colour-mapped pixels are not supported (-30500)"},
        {"colour-mapped without a map", TgaBuilder().Type(1).Depth(8).Pixels({0}).Build(),
         "a colour-mapped image without a colour map (-30500)"},
        {"entries of 8 bits", TgaBuilder().Type(1).Depth(8).Map(0, 3, 8, {1, 2, 3}).Build(),
         "colour-map entries of 8 bits are not supported (-30501)"},
        {"entries of 0 bits", TgaBuilder().Type(1).Depth(8).Map(0, 3, 0, {}).Pixels({0}).Build(),
         "the colour map's entries have 0 bits (-30501)"},
        {"no entries", TgaBuilder().Type(1).Depth(8).Map(0, 0, 24, {}).Pixels({0}).Build(),
         "the colour map has no entries (-30501)"},
        {"a length of 65535, its entries below 256 cut short",
         TgaBuilder().Type(1).Depth(8).Map(0, -1, 24, map3).Pixels({0}).Build(),
         "the colour map of 65535 entries needs 196605 bytes; the file ends at byte 28 (-30501)"},
        {"a length of 65535, its entries below 256 whole: the pixels after it are missing",
         TgaBuilder().Type(1).Depth(8).Map(0, -1, 24, Bytes(768, 40)).Build(),
         "the colour map of 65535 entries needs 196605 bytes; the file ends at byte 786 (-19)"},
        {"a colour map cut short", TgaBuilder().Type(1).Depth(8).Map(0, 8, 24, map3).Build(),
         "the colour map of 8 entries needs 24 bytes; the file ends at byte 27 (-30501)"},
        {"pixels cut short", TgaBuilder().Size(4, 2).Pixels(Bytes(10, 1)).Build(),
         "the pixel data ends at byte 28 of 42 (-39)"},
        {"pixels cut short before a developer area without a profile",
         TgaBuilder().Size(4, 8).Pixels(Bytes(10, 1)).Tag(5, {9, 9}).Build(),
         "the pixel data ends at byte 28 of 114 (-19)"},
        {"pixels cut short before a footer, on the direct path",
         TgaBuilder().Size(4, 2).Pixels(Bytes(10, 1)).Footer().Build(),
         "the pixel data ends at byte 28 of 42 (-19)"},
        {"16-bit pixels cut short before an extension area",
         TgaBuilder().Depth(16).Size(4, 2).Pixels(Bytes(10, 1)).Extension({2, 0}).Build(),
         "the pixel data ends at byte 28 of 34 (-19)"},
        {"run-length packets that stop at an extension area",
         TgaBuilder()
             .Type(10)
             .Size(4, 1)
             .Pixels({0x81, 1, 2, 3})
             .Extension({8, 0, 1, 2, 3, 4, 5, 6})
             .Build(),
         "the run-length data end at byte 22 with 2 of 4 pixels (-19)"},
        {"16-bit pixels cut short, converted through the read buffer",
         TgaBuilder().Depth(16).Size(4, 2).Pixels(Bytes(10, 1)).Build(),
         "the pixel data ends at byte 28 of 34 (-19)"},
        {"right-to-left pixels cut short, converted through the read buffer",
         TgaBuilder().Size(4, 2).Descriptor(0x10).Pixels(Bytes(10, 1)).Build(),
         "the pixel data ends at byte 28 of 42 (-19)"},
        {"colour-mapped pixels cut short",
         TgaBuilder().Type(1).Depth(8).Size(4, 2).Map(0, 3, 24, map3).Pixels(Bytes(5, 1)).Build(),
         "the pixel data ends at byte 32 of 35 (-19)"},
        {"run-length pixels cut short inside a packet",
         TgaBuilder().Type(10).Size(4, 1).Pixels({0x83}).Build(),
         "the run-length data end at byte 19 with 0 of 4 pixels (-19)"},
        {"run-length packets that stop at the footer",
         TgaBuilder().Type(10).Size(4, 1).Pixels({0x81, 1, 2, 3}).Footer().Build(),
         "the run-length data end at byte 22 with 2 of 4 pixels (-19)"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ASSERT_TRUE(dir.Write("in.tga", c.file));
        // The match is on the whole message, so the path must come first and appear once.
        EXPECT_EQ(RefusalOf(dir, "in.tga"), dir.Path("in.tga") + ": " + c.words);
    }
    ASSERT_TRUE(dir.Write("good.tga", TgaBuilder().Pixels({1, 2, 3}).Build()));
    EXPECT_EQ(RefusalOf(dir, "good.tga"), "") << "a readable file is read";
    // Odd values that must not stop a read. Negative patch positions count from the file's end:
    // the footer's last 26 bytes hold the '.' at -2 and the developer directory's offset at -22.
    // In the last case -34 steps back over the footer and the tag's 4-byte size to its 4-byte
    // offset, which becomes 255, past the end of so small a file.
    const Case readable[] = {
        {"a first index of 65535: no entry is read",
         TgaBuilder().Type(1).Depth(8).Map(-1, 3, 24, map3).Pixels({0}).Build(), ""},
        {"a footer without its '.' is no footer",
         TgaBuilder().Pixels({1, 2, 3}).Footer().Patch(-2, {'x'}).Build(), ""},
        {"a developer directory past the end: no profile",
         TgaBuilder().Pixels({1, 2, 3}).Footer().PatchU32(-22, 5000).Build(), ""},
        {"a profile past the end: none",
         TgaBuilder()
             .Pixels({1, 2, 3})
             .Tag(20, {1, 2, 3, 4})
             .Patch(-26 - 4 - 4, {0xFF, 0, 0, 0})
             .Build(),
         ""},
    };
    for (const Case& c : readable) {
        SCOPED_TRACE(c.why);
        ASSERT_TRUE(dir.Write("in.tga", c.file));
        // An empty result means that the conversion threw no refusal; `words` is not used for
        // these cases.
        EXPECT_EQ(RefusalOf(dir, "in.tga"), "");
    }
}

TEST(VersionResource, ThePluginsAsTheHostReadsIt) {
    tgahost::Plugin plugin(TGA_PLUGIN_PATH);
    tgahost::VersionResource version;
    std::string error;
    // Fatal on failure, because the fields checked below mean nothing unless the resource was
    // decoded.
    ASSERT_TRUE(tgahost::ReadVersionResource(plugin, &version, &error)) << error;
    EXPECT_EQ(tgahost::VersionResource::Text(version.fileVersion), "1.0.0.1");
    EXPECT_EQ(tgahost::VersionResource::Text(version.productVersion), "1.0.0.1");
    EXPECT_EQ(version.String("FileDescription"), "Targa (TGA) file-format plug-in");
    EXPECT_EQ(version.String("OriginalFilename"), "targa_format.dll");
    // A key that is absent gives an empty string, not an error.
    EXPECT_EQ(version.String("NoSuchKey"), "");
}

// The decoder gets raw bytes and their size, and must report failure through its result instead of
// reading beyond them.
TEST(VersionResource, BytesThatAreNotOne) {
    tgahost::VersionResource version;
    std::string error;
    // Two bytes hold only the length word of a node, and that length, 4, is already more than the
    // two bytes given.
    const Bytes tiny = {4, 0};
    EXPECT_FALSE(tgahost::DecodeVersionResource(tiny.data(), tiny.size(), &version, &error));
    // A root node whose length claims more than there is.
    const Bytes claims = {0xFF, 0x00, 52, 0, 0, 0, 'V', 0, 0, 0};
    // The first two bytes are little-endian, 0x00FF or 255, while the array has 10 bytes.
    EXPECT_FALSE(tgahost::DecodeVersionResource(claims.data(), claims.size(), &version, &error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
