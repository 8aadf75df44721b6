// The convert command's work in this process, on either system: through the plug-in into PAM
// and back into TGA, and PNG files where the build has them and a refusal where it has none.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/TempFile.h"
#include "tests/support/TgaBuilder.h"
#include "tgahost/cli/commands/Commands.h"
#include "tgahost/cli/pictures/PngCodec.h"

namespace {

using Bytes = std::vector<uint8_t>;
using tgatest::TempDir;
using tgatest::TgaBuilder;

Bytes Concat(const std::string& text, const Bytes& bytes) {
    Bytes all(text.begin(), text.end());
    all.insert(all.end(), bytes.begin(), bytes.end());
    return all;
}

TEST(InProcessConvert, ThroughThePluginAndBack) {
    TempDir dir;
    ASSERT_TRUE(dir.Write("in.tga", TgaBuilder()
                                        .Size(2, 2)
                                        .Descriptor(0)
                                        .Pixels({3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10})
                                        .Build()));
    const bool png = tgahost::cli::PngAvailable();
    struct Step {
        const char* why;
        const char* in;
        const char* out;
        int exitCode;
    };
    const Step steps[] = {
        {"a TGA file read into PAM", "in.tga", "a.pam", 0},
        {"the PAM saved as TGA", "a.pam", "b.tga", 0},
        {"that TGA read again", "b.tga", "b.pam", 0},
        {"a TGA file saved again through the spool", "in.tga", "c.tga", 0},
        {"PNG only where the build has it", "in.tga", "d.png",
         png ? 0 : tgahost::cli::kExitFailure},
    };
    const tgahost::cli::Options options{TGA_PLUGIN_PATH};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.why);
        EXPECT_EQ(tgahost::cli::RunConvert(
                      options, {"--no-progress", dir.Path(step.in), dir.Path(step.out)}),
                  step.exitCode);
    }
    const Bytes pam = Concat("P7\nWIDTH 2\nHEIGHT 2\nDEPTH 3\nMAXVAL 255\nTUPLTYPE RGB\nENDHDR\n",
                             {7, 8, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6});
    EXPECT_EQ(dir.Read("a.pam"), pam);
    EXPECT_EQ(dir.Read("b.pam"), pam) << "the pixels survive the save";
    EXPECT_EQ(dir.Read("c.tga"), dir.Read("b.tga")) << "both saves are 24 bits, uncompressed";
    std::vector<std::string> names = {"a.pam", "b.pam", "b.tga", "c.tga"};
    if (png) names.push_back("d.png");
    names.push_back("in.tga");
    EXPECT_EQ(dir.Names(), names) << "nothing partial left behind";
}

}  // namespace
