// A full disk: the program's own writes fail as the system makes them fail on one, and the
// message names the file and the system's reason; nothing is left behind.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "tests/support/TempFile.h"
#include "tests/support/TgaBuilder.h"
#include "tgahost/cli/commands/Commands.h"
#include "tgahost/cli/system/System.h"

namespace {

using tgatest::TempDir;
using tgatest::TgaBuilder;

#if defined(_WIN32)
constexpr const char* kNoSpace = "There is not enough space on the disk";
#else
constexpr const char* kNoSpace = "No space left on device";
#endif

TEST(FullDisk, TheOutputIsNamedWithTheSystemsReason) {
    namespace cli = tgahost::cli;
    struct Case {
        const char* why;
        const char* in;
        const char* out;
        std::string message;  // what follows the directory's path
    };
    const Case cases[] = {
        {"a PAM file, written in place", "a.tga", "a.pam", "/a.pam: " + std::string(kNoSpace)},
        {"the spool of a TGA re-save, beside the output", "a.tga", "b.tga",
         ": " + std::string(kNoSpace)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        TempDir dir;
        ASSERT_TRUE(
            dir.Write("a.tga", TgaBuilder().Size(8, 8).Pixels(tgatest::Bytes(192, 5)).Build()));
        std::string message;
        cli::sys::SimulateFullDisk(true);
        try {
            cli::RunConvert(cli::Options{TGA_PLUGIN_PATH},
                            {"--no-progress", dir.Path(c.in), dir.Path(c.out)});
        } catch (const std::runtime_error& error) {
            message = error.what();
        }
        cli::sys::SimulateFullDisk(false);
        EXPECT_NE(message.find("cannot write "), std::string::npos) << message;
        EXPECT_NE(message.find(dir.path()), std::string::npos) << message;
        EXPECT_EQ(message.substr(message.size() - std::min(message.size(), c.message.size())),
                  c.message);
        EXPECT_EQ(dir.Names(), std::vector<std::string>{"a.tga"}) << "nothing left behind";
    }
}

}  // namespace
