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

namespace cli = tgahost::cli;

// The system's words for a full disk, as the system layer reports them.
std::string NoSpace() {
    tgatest::TempFile file;
    cli::sys::SimulateFullDisk(true);
    const uint8_t byte = 0;
    const int64_t written = cli::sys::WriteAt(file.handle(), &byte, 1, 0);
    const std::string reason = cli::sys::LastError();
    cli::sys::SimulateFullDisk(false);
    EXPECT_EQ(written, -1);
    return reason;
}

TEST(FullDisk, TheOutputIsNamedWithTheSystemsReason) {
    const std::string kNoSpace = NoSpace();
#if !defined(_WIN32)
    EXPECT_EQ(kNoSpace, "No space left on device");
#endif
    struct Case {
        const char* why;
        const char* in;
        const char* out;
        std::string message;  // what follows the directory's path
    };
    const Case cases[] = {
        {"a PAM file, written in place", "a.tga", "a.pam", "/a.pam: " + std::string(kNoSpace)},
        {"the spool of a TGA re-save, beside the output", "a.tga", "b.tga", ": " + kNoSpace},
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
