// A full disk: the program's own writes fail as the system makes them fail on one, and the
// message names the file and the system's reason; nothing is left behind. The plug-in's own
// writes are failed by a small file system that truly fills.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "tests/support/TempFile.h"
#include "tests/support/TgaBuilder.h"
#include "tgahost/cli/commands/Commands.h"
#include "tgahost/cli/system/System.h"

#if !defined(_WIN32)
#include <unistd.h>

#include <filesystem>

#include "tests/cli/CliSupport.h"
#endif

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
        {"a PNG file, its encoder's bytes written as every output's are", "a.tga", "a.png",
         "/a.png: " + kNoSpace},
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

#if !defined(_WIN32)
// The plug-in's code for a failed write says only that; the program finds the system's reason
// on the output's file system, a tmpfs of 64 KiB mounted for the run in a mount namespace of
// its own, so that it goes with the run.
TEST(FullDisk, APluginsFailedSaveSaysTheSystemsReasonBesideItsCode) {
    if (geteuid() != 0) GTEST_SKIP() << "only root may mount the small file system";
    if (access("/usr/bin/unshare", X_OK) != 0) GTEST_SKIP() << "no unshare (util-linux)";
    TempDir dir;
    // 200 x 200 RGB saves as 120 KB of TGA, more than the file system holds.
    const std::string header = "P6\n200 200\n255\n";
    tgatest::Bytes ppm(header.begin(), header.end());
    for (int i = 0; i < 200 * 200 * 3; ++i)
        ppm.push_back(uint8_t(i * 7));
    ASSERT_TRUE(dir.Write("big.ppm", ppm));
    ASSERT_TRUE(std::filesystem::create_directory(dir.Path("full")));
    const std::string full = dir.Path("full");
    struct Case {
        const char* why;
        std::string command;
        std::string message;
    };
    const Case cases[] = {
        {"a file", "convert --no-progress " + dir.Path("big.ppm") + " " + full + "/out.tga",
         "cannot write " + full + "/out.tga: No space left on device (-36)"},
        {"standard output, made in the temporary directory first",
         "convert --no-progress --to tga " + dir.Path("big.ppm") + " - >/dev/null",
         "cannot write a working file in " + full + ": No space left on device (-36)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        int status = -1;
        const std::string said = tgatest::Shell(
            "/usr/bin/unshare --mount sh -c 'mount -t tmpfs -o size=64k tmpfs " + full +
                " || exit 99; TMPDIR=" + full + " " + TGAHOST_PATH + " 2>&1 " + c.command +
                "; echo \"exit $?\"; ls -A " + full + "' 2>&1",
            &status);
        if (status == 99) GTEST_SKIP() << "no tmpfs could be mounted: " << said;
        EXPECT_NE(said.find(c.message), std::string::npos) << said;
        EXPECT_NE(said.find("exit 1\n"), std::string::npos) << said;
        EXPECT_EQ(said.substr(said.find("exit 1\n") + 7), "") << "nothing left on the disk";
    }
}
#endif

}  // namespace
