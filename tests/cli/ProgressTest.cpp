// The progress bar as a terminal sees it, on either system: redrawn after a carriage return,
// its line cleared by an escape or, where the terminal would show the escape as text (a console
// under Wine, say), by spaces; never wider than the terminal.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/TempFile.h"
#include "tgahost/cli/system/Progress.h"
#include "tgahost/cli/system/WideText.h"

namespace {

using tgahost::cli::ProgressBar;
using tgahost::cli::ProgressTerminal;
using tgatest::TempDir;

struct Drawn {
    std::vector<std::string> lines;  // what each carriage return began
    std::string all;
};

// Reports 0..rows rows done, under `label` and then under `second` when it is given.
Drawn Draw(bool clearsByEscape, int columns, const std::string& label, const char* second) {
    TempDir dir;
    FILE* out = std::fopen(dir.Path("screen").c_str(), "wb");
    EXPECT_NE(out, nullptr);
    if (out == nullptr) return {};
    {
        ProgressBar bar(label, ProgressTerminal{out, clearsByEscape, columns});
        for (int done = 0; done <= 10; ++done)
            bar.Show(done, 10);
        if (second != nullptr) {
            bar.SetLabel(second);
            for (int done = 0; done <= 10; ++done)
                bar.Show(done, 10);
        }
    }
    std::fclose(out);
    const std::vector<uint8_t> bytes = dir.Read("screen");
    Drawn drawn;
    drawn.all.assign(bytes.begin(), bytes.end());
    size_t at = 0;
    while ((at = drawn.all.find('\r', at)) != std::string::npos) {
        const size_t end = drawn.all.find('\r', at + 1);
        drawn.lines.push_back(
            drawn.all.substr(at + 1, end == std::string::npos ? end : end - at - 1));
        at = at + 1;
    }
    return drawn;
}

TEST(ProgressBar, TheLineIsClearedByEscapeOrBySpaces) {
    const struct {
        const char* why;
        bool clearsByEscape;
    } cases[] = {
        {"a terminal that follows ESC [ K", true},
        {"a console that would show it as text: no escape at all", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const Drawn drawn = Draw(c.clearsByEscape, 0, "reading", nullptr);
        ASSERT_GE(drawn.lines.size(), 3u) << drawn.all;
        EXPECT_EQ(drawn.lines.front(), "reading [" + std::string(40, '.') + "]   0%");
        EXPECT_NE(drawn.all.find("reading [" + std::string(40, '#') + "] 100%"), std::string::npos);
        const std::string bar = drawn.lines.front();
        if (c.clearsByEscape) {
            EXPECT_EQ(drawn.all.substr(drawn.all.size() - 4), "\r\033[K");
        } else {
            EXPECT_EQ(drawn.all.find('\033'), std::string::npos) << drawn.all;
            // The last carriage return but one begins the spaces over the whole bar.
            EXPECT_EQ(drawn.lines[drawn.lines.size() - 2], std::string(bar.size(), ' '));
            EXPECT_EQ(drawn.all.back(), '\r');
        }
    }
}

// "encoding" follows "reading" in a PNG save; "saving" follows the longer label in the other
// order. Each redraw covers what the widest line before it left.
TEST(ProgressBar, AShorterLabelCoversTheLongerLine) {
    const Drawn drawn = Draw(false, 0, "a much longer label", "short");
    const std::string wide = "a much longer label [" + std::string(40, '#') + "] 100%";
    bool shortShown = false;
    for (const std::string& line : drawn.lines) {
        if (line.rfind("short [", 0) != 0) continue;
        shortShown = true;
        EXPECT_EQ(line.size(), wide.size()) << '"' << line << '"';
    }
    EXPECT_TRUE(shortShown) << "the new label is drawn: " << drawn.all;
}

TEST(ProgressBar, NeverAsWideAsTheTerminal) {
    const std::string path = "/some/deep/directory/of/pictures/" + std::string(60, 'x') + ".tga";
    const struct {
        const char* why;
        int columns;
        std::string first;  // how the first line begins
    } cases[] = {
        {"80 columns: the path keeps its end", 80, "..." + std::string(24, 'x') + ".tga ["},
        {"50 columns: only the bar", 50, "[...."},
        {"unknown: all of it", 0, path + " ["},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const Drawn drawn = Draw(true, c.columns, path, nullptr);
        ASSERT_FALSE(drawn.lines.empty());
        EXPECT_EQ(drawn.lines.front().rfind(c.first, 0), 0u) << drawn.lines.front();
        if (c.columns == 0) continue;
        for (const std::string& line : drawn.lines) {
            EXPECT_LT(line.size(), size_t(c.columns)) << line;
        }
    }
}

// Names outside ASCII take more bytes than columns; a label cut to the terminal's width keeps
// whole characters, where a cut inside one would show a replacement mark.
TEST(ProgressBar, ALabelIsCutBetweenCharacters) {
    std::string path = "/pictures/";
    for (int i = 0; i < 20; ++i)
        path += "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E";
    path += "x.tga";
    for (int columns : {80, 81, 82}) {
        SCOPED_TRACE(std::to_string(columns) + " columns");
        const Drawn drawn = Draw(true, columns, path, nullptr);
        ASSERT_FALSE(drawn.lines.empty());
        const std::string& line = drawn.lines.front();
        ASSERT_EQ(line.rfind("...", 0), 0u) << "the label is cut: " << line;
        EXPECT_NE(uint8_t(line[3]) & 0xC0, 0x80) << "the kept end starts on a character";
        EXPECT_EQ(tgahost::cli::sys::Utf16FromUtf8(line).find(u'\uFFFD'), std::u16string::npos);
        EXPECT_LT(line.size(), size_t(columns));
    }
}

}  // namespace
