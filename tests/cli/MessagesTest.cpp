// What tgahost says on stderr: every line begins "tgahost COMMAND: "; a warning is marked as one
// and a quiet program leaves it out, an error never; a folder as an input is "a directory"
// whatever the kind it is named as.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/CliSupport.h"
#include "tests/support/TgaBuilder.h"
#include "tgahost/cli/commands/Messages.h"

namespace {

using tgatest::Bytes;
using tgatest::RunTgahost;
using tgatest::TempDir;
using tgatest::TgaBuilder;

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    for (size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(text.substr(at, end - at));
    return lines;
}

TEST(Messages, OnePrefixAWarningMarkedAFileNamedOnce) {
    using tgahost::cli::ErrorLine;
    using tgahost::cli::WarningLine;
    const struct {
        const char* why;
        std::string line, expected;
    } cases[] = {
        {"an error about a file", ErrorLine("convert", "a.tga", "width 0"),
         "tgahost convert: a.tga: width 0"},
        {"a warning about a file", WarningLine("convert", "a.tga", "alpha is left out"),
         "tgahost convert: warning: a.tga: alpha is left out"},
        {"a text that names its file already", ErrorLine("convert", "o.png", "cannot write o.png"),
         "tgahost convert: cannot write o.png"},
        {"no file", ErrorLine("convert", "", "2 of 3 files failed"),
         "tgahost convert: 2 of 3 files failed"},
        {"the program's own command line", ErrorLine("", "", "no command given"),
         "tgahost: no command given"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(c.line, c.expected);
    }
}

// Warn and Error as printed, with stderr caught in a file.
TEST(Messages, QuietLeavesOutWarningsNotErrors) {
    TempDir dir;
    const std::string caught = dir.Path("stderr");
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    ASSERT_GE(saved, 0);
    ASSERT_NE(std::freopen(caught.c_str(), "w", stderr), nullptr);
    tgahost::cli::Warn("info", "a.tga", "heard");
    tgahost::cli::SetQuiet(true);
    EXPECT_TRUE(tgahost::cli::Quiet());
    tgahost::cli::Warn("info", "b.tga", "not heard");
    tgahost::cli::Error("info", "c.tga", "heard all the same");
    tgahost::cli::SetQuiet(false);
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    const Bytes bytes = dir.Read("stderr");
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
              "tgahost info: warning: a.tga: heard\n"
              "tgahost info: c.tga: heard all the same\n");
}

// A batch with a file that converts with a loss and one that fails, and a lone conversion with
// a loss: each line carries the command, the warnings are marked, the failures not.
TEST(Messages, WarningsAndErrorsOfTheProgram) {
    TempDir dir;
    const Bytes rgba = TgaBuilder().Depth(32).Size(2, 1).Pixels(Bytes(8, 9)).Build();
    ASSERT_TRUE(dir.Write("a.tga", rgba));
    ASSERT_TRUE(dir.Write("b.tga", TgaBuilder().Size(0, 1).Build()));
    tgatest::Outcome batch = RunTgahost(
        {"convert", "--to", "ppm", "-o", dir.Path("out"), dir.Path("a.tga"), dir.Path("b.tga")});
    EXPECT_EQ(batch.exitCode, 1);
    std::vector<std::string> lines = Lines(batch.err);
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "tgahost convert: " + dir.Path("b.tga") + ": the width is 0 (-30501)",
                         "tgahost convert: 1 of 2 files failed",
                         "tgahost convert: warning: " + dir.Path("a.tga") +
                             ": alpha is left out: a PPM file cannot hold it",
                     }))
        << batch.err;

    tgatest::Outcome one = RunTgahost({"convert", dir.Path("a.tga"), dir.Path("a.ppm")});
    EXPECT_EQ(one.exitCode, 0);
    EXPECT_EQ(one.err, "tgahost convert: warning: " + dir.Path("a.tga") +
                           ": alpha is left out: a PPM file cannot hold it\n");
}

TEST(Messages, AFolderAsTheInputIsADirectory) {
    const struct {
        const char* why;
        const char* in;
        const char* out;
    } cases[] = {
        {"through the plug-in's reader", "in.tga", "out.png"},
        {"through the PNG reader", "in.png", "out.tga"},
        {"through the Netpbm reader", "in.ppm", "out.tga"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        TempDir dir;
        ASSERT_TRUE(std::filesystem::create_directory(dir.Path(c.in)));
        tgatest::Outcome outcome = RunTgahost({"convert", dir.Path(c.in), dir.Path(c.out)});
        EXPECT_EQ(outcome.exitCode, 1);
        EXPECT_EQ(outcome.err, "tgahost convert: " + dir.Path(c.in) + ": is a directory\n");
        EXPECT_EQ(dir.Names(), std::vector<std::string>{c.in}) << "nothing written";
    }
}

// At a terminal, with --interactive: the finished bar of the read is cleared before the dialog
// is drawn, and the prompt says how a choice is typed and confirmed. util-linux's script gives
// the program a terminal; the answer, Enter, comes through a pipe.
TEST(Messages, TheDialogAtATerminalStartsOnAClearLine) {
    if (access("/usr/bin/script", X_OK) != 0) GTEST_SKIP() << "needs util-linux's script";
    TempDir dir;
    ASSERT_TRUE(
        dir.Write("a.tga", TgaBuilder().Size(300, 300).Pixels(Bytes(300 * 300 * 3, 1)).Build()));
    int status = -1;
    const std::string screen =
        tgatest::Shell("/usr/bin/script -qfec \"printf '\\n' | " + std::string(TGAHOST_PATH) +
                           " convert --interactive " + dir.Path("a.tga") + " " + dir.Path("b.tga") +
                           "\" /dev/null",
                       &status);
    EXPECT_EQ(status, 0) << screen;
    EXPECT_TRUE(dir.Exists("b.tga")) << "confirmed with Enter";
    const size_t read = screen.find("reading [" + std::string(40, '#') + "] 100%");
    const size_t dialog = screen.find("Targa Options");
    ASSERT_NE(read, std::string::npos) << screen;
    ASSERT_NE(dialog, std::string::npos) << screen;
    const size_t cleared = screen.find("\r\033[K", read);
    EXPECT_LT(cleared, dialog) << "the bar's line cleared first: " << screen;
    EXPECT_NE(screen.find("Type the number of your choice and press Enter", dialog),
              std::string::npos)
        << screen;
}

}  // namespace
