// The progress bar as a terminal sees it, on either system: redrawn after a carriage return,
// its line cleared by an escape or, where the terminal would show the escape as text (a console
// under Wine, say), by spaces; never wider than the terminal.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/TempFile.h"
#include "tgahost/cli/system/DisplayWidth.h"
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
        std::string first;  // the first line
    } cases[] = {
        {"80 columns: the bar at its fewest cells, the path keeps its end", 80,
         "..." + std::string(54, 'x') + ".tga [" + std::string(10, '.') + "]   0%"},
        {"50 columns: less of the path", 50,
         "..." + std::string(24, 'x') + ".tga [" + std::string(10, '.') + "]   0%"},
        {"unknown: all of it", 0, path + " [" + std::string(40, '.') + "]   0%"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const Drawn drawn = Draw(true, c.columns, path, nullptr);
        ASSERT_FALSE(drawn.lines.empty());
        EXPECT_EQ(drawn.lines.front(), c.first);
        if (c.columns == 0) continue;
        for (const std::string& line : drawn.lines) {
            EXPECT_LT(tgahost::cli::DisplayWidth(line), size_t(c.columns)) << line;
        }
    }
}

// Every width from 20 columns to 80, under a short label, a long path, a path of wide
// characters and one of emoji: no line reaches the last column; the bar shrinks before the label
// is shortened, and a shortened label keeps the end of the text and whole characters.
TEST(ProgressBar, FitsEveryWidthFrom20Columns) {
    const std::string labels[] = {
        "reading",
        "/pictures/" + std::string(70, 'p') + ".tga",
        "/写真/夏の海と空の写真です/とても長い名前の画像ファイル.tga",
        "/emoji/\xF0\x9F\x8C\x8A\xF0\x9F\x8C\x8A\xF0\x9F\x8C\x8A\xF0\x9F\x8C\x8A\xF0\x9F\x8C\x8A/"
        "\xF0\x9F\x8C\x8A\xF0\x9F\x8C\x8A.tga",
    };
    int shortened = 0, dropped = 0, whole = 0;
    for (const std::string& label : labels) {
        for (int columns = 20; columns <= 80; ++columns) {
            SCOPED_TRACE(label + " at " + std::to_string(columns) + " columns");
            const Drawn drawn = Draw(true, columns, label, nullptr);
            ASSERT_FALSE(drawn.lines.empty());
            EXPECT_NE(drawn.all.find("] 100%"), std::string::npos) << "the work's end is shown";
            for (const std::string& line : drawn.lines) {
                if (line == "\033[K") continue;  // the clearing at the end
                EXPECT_LT(tgahost::cli::DisplayWidth(line), size_t(columns)) << line;
            }
            const std::string& first = drawn.lines.front();
            const size_t open = first.rfind(" [") == std::string::npos ? 0 : first.rfind(" [") + 1;
            const size_t cells = first.find(']') - open - 1;
            EXPECT_GE(cells, 10u) << first;
            const std::string shown = first.substr(0, open == 0 ? 0 : open - 1);
            if (shown == label) {
                ++whole;
            } else if (shown.empty()) {
                ++dropped;
                EXPECT_EQ(cells, size_t(columns - 8)) << "the bar takes the line: " << first;
            } else {
                ++shortened;
                EXPECT_EQ(cells, 10u) << "the bar shrank first: " << first;
                ASSERT_EQ(shown.rfind("...", 0), 0u) << shown;
                const std::string kept = shown.substr(3);
                EXPECT_EQ(label.compare(label.size() - kept.size(), kept.size(), kept), 0)
                    << "the end of the label: " << kept;
                EXPECT_NE(uint8_t(kept[0]) & 0xC0, 0x80) << "a whole first character: " << kept;
            }
        }
    }
    EXPECT_GT(whole, 0);
    EXPECT_GT(shortened, 0);
    EXPECT_GT(dropped, 0);
}

// The bar's line cleared for other text, such as a dialog; the next report draws it again.
TEST(ProgressBar, ClearedForOtherTextAndDrawnAgain) {
    TempDir dir;
    FILE* out = std::fopen(dir.Path("screen").c_str(), "wb");
    ASSERT_NE(out, nullptr);
    {
        ProgressBar bar("reading", ProgressTerminal{out, true, 80});
        bar.Show(10, 10);
        bar.Clear();
        std::fputs("dialog\n", out);
        bar.Clear();  // nothing drawn since: nothing to clear
        bar.Show(10, 10);
    }
    std::fclose(out);
    const std::vector<uint8_t> bytes = dir.Read("screen");
    const std::string full = "\rreading [" + std::string(40, '#') + "] 100%";
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
              full + "\r\033[Kdialog\n" + full + "\r\033[K");
}

}  // namespace
