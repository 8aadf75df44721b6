// Which kind of file a name stands for: the command decides by the extension alone, or by the
// name that --from and --to give; one table says what each kind is.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tgahost/cli/formats/FileKinds.h"

namespace {

using tgahost::cli::KindFacts;
using tgahost::cli::KindNamed;
using tgahost::cli::KindOfPath;
using tgahost::cli::Kinds;

std::string NameOf(const KindFacts* kind) {
    return kind == nullptr ? "none" : kind->name;
}

TEST(FileKind, ByExtensionInAnyCase) {
    struct Case {
        const char* why;
        const char* path;
        const char* kind;
    };
    const Case cases[] = {
        {"plain", "a.tga", "tga"},
        {"upper case", "DIR/A.TGA", "tga"},
        {"the plug-in's other read extensions", "a.vst", "tga"},
        {"PNG", "a.b.png", "png"},
        {"PAM", "a.pam", "pam"},
        {"PPM", "a.Ppm", "ppm"},
        {"PGM", "a.pgm", "pgm"},
        {"PNM, read as what it holds", "a.pnm", "pnm"},
        {"no extension", "tga", "none"},
        {"a dot in a directory is no extension", "pictures.tga/a", "none"},
        {"an extension that merely begins alike", "a.tgax", "none"},
        {"an extension that merely ends alike", "a.xtga", "none"},
        {"a name that is all extension", ".png", "png"},
        {"standard input has no extension", "-", "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(NameOf(KindOfPath(c.path)), c.kind);
    }
}

TEST(FileKind, ByTheNameThatFromAndToGive) {
    EXPECT_EQ(NameOf(KindNamed("PNG")), "png");
    EXPECT_EQ(NameOf(KindNamed("tga")), "tga");
    EXPECT_EQ(NameOf(KindNamed("vda")), "none") << "an extension is not a kind's name";
    EXPECT_EQ(NameOf(KindNamed("")), "none");
}

// The dispatch takes each kind's way in and out from the table: every kind must have one, and
// no two kinds may claim a name or an extension.
TEST(FileKind, EveryKindIsReadAndHasNamesOfItsOwn) {
    std::set<std::string> names, extensions;
    for (const KindFacts& kind : Kinds()) {
        SCOPED_TRACE(kind.name);
        EXPECT_TRUE(kind.plugin || kind.source != nullptr) << "each kind can be read";
        EXPECT_TRUE(names.insert(kind.name).second);
        std::string all = kind.extensions;
        for (size_t at = 0; at < all.size();) {
            size_t end = all.find(' ', at);
            if (end == std::string::npos) end = all.size();
            const std::string extension = all.substr(at, end - at);
            EXPECT_EQ(extension[0], '.');
            EXPECT_TRUE(extensions.insert(extension).second) << extension;
            EXPECT_EQ(KindOfPath("x" + extension), &kind);
            at = end + 1;
        }
    }
    EXPECT_EQ(NameOf(KindOfPath("a.pnm")), "pnm");
    EXPECT_EQ(KindOfPath("a.pnm")->sink, nullptr) << "PNM is read only";
    for (const tgahost::cli::ForeignKind& kind : tgahost::cli::ForeignKinds()) {
        SCOPED_TRACE(kind.title);
        for (const char* extension : {kind.extensions}) {
            const std::string first =
                std::string(extension).substr(0, std::string(extension).find(' '));
            EXPECT_TRUE(extensions.insert(first).second) << "a foreign kind's, not one of ours";
            EXPECT_EQ(KindOfPath("x" + first), nullptr);
        }
    }
}

// What a name's extension says, for the messages: a kind of the program's or one it knows it
// does not convert.
TEST(FileKind, TheTitleANameSays) {
    const struct {
        const char* why;
        const char* path;
        const char* title;
    } cases[] = {
        {"one of ours", "a.PNG", "PNG"},
        {"another of the plug-in's extensions", "a.icb", "TGA"},
        {"JPEG", "photo.jpg", "JPEG"},
        {"JPEG's long extension, in capitals", "PHOTO.JPEG", "JPEG"},
        {"GIF", "a.gif", "GIF"},
        {"BMP", "a.bmp", "BMP"},
        {"TIFF", "a.tiff", "TIFF"},
        {"WebP", "a.webp", "WebP"},
        {"no extension", "jpg", nullptr},
        {"an unknown one", "a.xyz", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const char* title = tgahost::cli::TitleOfPath(c.path);
        EXPECT_EQ(std::string(title ? title : "none"), std::string(c.title ? c.title : "none"));
    }
}

}  // namespace
