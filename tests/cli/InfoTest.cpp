// tgahost info: one row per file of what the plug-in reports, or why the file failed.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/cli/CliSupport.h"
#include "tests/support/TgaBuilder.h"

namespace {

using tgatest::RunTgahost;
using tgatest::SamplePath;
using tgatest::TempDir;
using tgatest::TgaBuilder;

// The cells after the file name, split at runs of two or more spaces.
std::vector<std::string> CellsOf(const std::string& output, const std::string& file) {
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(file + " ", 0) != 0) continue;
        std::vector<std::string> cells;
        size_t at = file.size();
        while (at < line.size()) {
            size_t start = line.find_first_not_of(' ', at);
            if (start == std::string::npos) break;
            size_t end = line.find("  ", start);
            cells.push_back(line.substr(start, end == std::string::npos ? end : end - start));
            at = end == std::string::npos ? line.size() : end;
        }
        return cells;
    }
    return {};
}

TEST(Info, DescribesEverySample) {
    struct Case {
        const char* file;
        std::vector<std::string>
            cells;  // mode, size, channels, depth, RLE, rows, pixels, footer, profile
    };
    const Case cases[] = {
        {"grey.tga", {"grey", "96 x 64", "1", "8", "no", "bottom-up", "left-right", "no", "none"}},
        {"grey-rle.tga",
         {"grey", "96 x 64", "1", "8", "yes", "top-down", "left-right", "no", "none"}},
        {"indexed-map15.tga",
         {"indexed", "96 x 64", "1", "8/15", "no", "bottom-up", "left-right", "no", "none"}},
        {"indexed-map32-rle.tga",
         {"indexed", "96 x 64", "1", "8/32", "yes", "top-down", "left-right", "no", "none"}},
        {"rgb16.tga", {"RGB", "96 x 64", "3", "16", "no", "bottom-up", "left-right", "no", "none"}},
        {"rgb24-right-left.tga",
         {"RGB", "96 x 64", "3", "24", "no", "bottom-up", "right-left", "no", "none"}},
        {"rgb32-rle-right-left.tga",
         {"RGB", "96 x 64", "4", "32", "yes", "top-down", "right-left", "no", "none"}},
        {"rgb24-footer-profile.tga",
         {"RGB", "96 x 64", "3", "24", "no", "top-down", "left-right", "yes", "292 bytes"}},
    };
    std::vector<std::string> args = {"info"};
    for (const Case& c : cases)
        args.push_back(SamplePath(c.file));
    tgatest::Outcome outcome = RunTgahost(args);
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_NE(outcome.out.find("MODE"), std::string::npos) << "a heading row";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(CellsOf(outcome.out, SamplePath(c.file)), c.cells) << outcome.out;
    }
}

TEST(Info, NamesEachFailureAndGoesOn) {
    TempDir dir;
    const tgatest::Bytes good = TgaBuilder().Type(3).Depth(8).Size(2, 1).Pixels({1, 2}).Build();
    tgatest::Bytes cut = TgaBuilder().Type(3).Depth(8).Size(4, 4).Pixels({1, 2, 3, 4, 5}).Build();
    struct Case {
        const char* why;
        std::string file;
        tgatest::Bytes bytes;
        std::string message;
    };
    const Case cases[] = {
        {"forty bytes of text", "text.tga", tgatest::Bytes(40, 'x'),
         "not a readable TGA file (-30501)"},
        {"grey pixels cut short, read straight from the file", "cut.tga", cut,
         "the file ends before the image is complete (-39)"},
        {"a grey image of 16 bits", "grey16.tga", TgaBuilder().Type(3).Depth(16).Build(),
         "(-30500)"},
        {"no such file", "missing.tga", {}, "cannot open: No such file or directory"},
    };
    std::vector<std::string> args = {"info", dir.Path("good.tga")};
    ASSERT_TRUE(dir.Write("good.tga", good));
    for (const Case& c : cases) {
        if (!c.bytes.empty()) {
            ASSERT_TRUE(dir.Write(c.file, c.bytes));
        }
        args.push_back(dir.Path(c.file));
    }
    tgatest::Outcome outcome = RunTgahost(args);
    EXPECT_EQ(outcome.exitCode, 1) << "a file failed";
    EXPECT_EQ(CellsOf(outcome.out, dir.Path("good.tga")).size(), 9u)
        << "the readable file still gets its row\n"
        << outcome.out;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<std::string> cells = CellsOf(outcome.out, dir.Path(c.file));
        ASSERT_EQ(cells.size(), 1u) << outcome.out;
        EXPECT_NE(cells[0].find(c.message), std::string::npos) << cells[0];
    }
}

TEST(Info, Usage) {
    struct Case {
        const char* why;
        std::vector<std::string> args;
        int exitCode;
        bool onStdout;
    };
    const Case cases[] = {
        {"help asked for", {"info", "--help"}, 0, true},
        {"no file", {"info"}, 2, false},
        {"the program's own help", {"--help"}, 0, true},
        {"an unknown command", {"describe"}, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        tgatest::Outcome outcome = RunTgahost(c.args);
        EXPECT_EQ(outcome.exitCode, c.exitCode);
        EXPECT_NE((c.onStdout ? outcome.out : outcome.err).find("usage: tgahost"),
                  std::string::npos);
    }
}

}  // namespace
