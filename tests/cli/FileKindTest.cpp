// Which kind of file a name stands for: the command decides by the extension alone.
#include <gtest/gtest.h>

#include "tgahost/cli/pictures/Images.h"

namespace {

using tgahost::cli::FileKind;
using tgahost::cli::KindOfPath;

TEST(FileKind, ByExtensionInAnyCase) {
    struct Case {
        const char* why;
        const char* path;
        FileKind kind;
    };
    const Case cases[] = {
        {"plain", "a.tga", FileKind::kTga},
        {"upper case", "DIR/A.TGA", FileKind::kTga},
        {"the plug-in's other read extensions", "a.vst", FileKind::kTga},
        {"PNG", "a.b.png", FileKind::kPng},
        {"PAM", "a.pam", FileKind::kPam},
        {"PPM", "a.Ppm", FileKind::kPpm},
        {"PGM", "a.pgm", FileKind::kPgm},
        {"PNM, read as what it holds", "a.pnm", FileKind::kPnm},
        {"no extension", "tga", FileKind::kUnknown},
        {"a dot in a directory is no extension", "pictures.tga/a", FileKind::kUnknown},
        {"an extension that merely begins alike", "a.tgax", FileKind::kUnknown},
        {"a name that is all extension", ".png", FileKind::kPng},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(KindOfPath(c.path), c.kind);
    }
}

}  // namespace
