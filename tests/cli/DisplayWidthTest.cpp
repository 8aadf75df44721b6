// The columns a terminal gives a UTF-8 text, which the info table and the progress bar align
// and cut by: wide characters take two, combining marks none; held against Python's own
// Unicode database as well.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tests/cli/CliSupport.h"
#include "tgahost/cli/system/DisplayWidth.h"

namespace {

using tgahost::cli::DisplayWidth;

TEST(DisplayWidth, OfTexts) {
    const struct {
        const char* why;
        std::string text;
        size_t width;
    } cases[] = {
        {"ASCII", "photo.tga", 9},
        {"an accent, precomposed", "caf\xC3\xA9.tga", 8},
        {"an accent, combining", "cafe\xCC\x81.tga", 8},
        {"two marks on one letter", "a\xCC\x81\xCC\xA3", 1},
        {"Japanese: kanji and hiragana are wide", "\xE5\x86\x99\xE7\x9C\x9F\xE3\x81\xAE.tga", 10},
        {"a combining voiced mark after kana", "\xE3\x81\x8B\xE3\x82\x99", 2},
        {"halfwidth katakana", "\xEF\xBD\xB1", 1},
        {"fullwidth Latin", "\xEF\xBC\xA1", 2},
        {"Hangul", "\xED\x95\x9C\xEA\xB5\xAD", 4},
        {"an emoji", "\xF0\x9F\x8C\x8A", 2},
        {"an emoji with a skin tone", "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", 2},
        {"a zero-width space",
         "a\xE2\x80\x8B"
         "b",
         2},
        {"a byte that is not UTF-8", "a\xFF", 2},
        {"a character cut short: each byte one replacement", "\xE6\x97", 2},
        {"an overlong form", "\xC0\xAF", 2},
        {"a surrogate in UTF-8", "\xED\xA0\x80", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(DisplayWidth(c.text), c.width);
    }
}

TEST(DisplayWidth, EndsAndPadding) {
    const struct {
        const char* why;
        std::string text;
        size_t columns;
        std::string end;
    } cases[] = {
        {"ASCII", "abcdef", 3, "def"},
        {"all of it", "abc", 5, "abc"},
        {"none", "abc", 0, ""},
        {"a wide character that does not fit stays out", "\xE5\x86\x99\xE7\x9C\x9F", 3,
         "\xE7\x9C\x9F"},
        {"a combining mark stays with its letter", "xe\xCC\x81", 1, "e\xCC\x81"},
        {"an emoji and its skin tone together", "a\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", 2,
         "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(tgahost::cli::EndWithin(c.text, c.columns), c.end);
    }
    EXPECT_EQ(tgahost::cli::PadTo("\xE5\x86\x99", 4), "\xE5\x86\x99  ")
        << "two columns, two spaces";
    EXPECT_EQ(tgahost::cli::PadTo("abcde", 4), "abcde");
}

// Each assigned character of the blocks where file names live (Latin, Greek, Cyrillic, the
// combining marks, punctuation and symbols, CJK, Hangul, the fullwidth forms, emoji), as
// Python's unicodedata classes it: marks and format characters none, East Asian wide and
// fullwidth two, the rest one. Skin tones join the emoji before them.
TEST(DisplayWidth, AsPythonsUnicodeDatabaseHasIt) {
    if (access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "needs Debian's python3";
    int status = -1;
    const std::string table = tgatest::Shell(
        "/usr/bin/python3 -c '\n"
        "import unicodedata\n"
        "R = [(0x20, 0x7E), (0xA0, 0x24F), (0x300, 0x36F), (0x370, 0x4FF), (0x1100, 0x11FF),\n"
        "     (0x1AB0, 0x1AFF), (0x1DC0, 0x1DFF), (0x2000, 0x2BFF), (0x2E80, 0xA4CF),\n"
        "     (0xAC00, 0xD7A3), (0xF900, 0xFFEF), (0x1F000, 0x1FAFF), (0x20000, 0x2FFFD)]\n"
        "for a, b in R:\n"
        "    for c in range(a, b + 1):\n"
        "        ch = chr(c); cat = unicodedata.category(ch)\n"
        "        if cat == \"Cn\": continue\n"
        "        if cat in (\"Mn\", \"Me\") or (cat == \"Cf\" and c != 0xAD) or "
        "0x1F3FB <= c <= 0x1F3FF: w = 0\n"
        "        elif unicodedata.east_asian_width(ch) in \"WF\": w = 2\n"
        "        else: w = 1\n"
        "        print(c, w)\n"
        "'",
        &status);
    ASSERT_EQ(status, 0);
    std::istringstream in(table);
    int compared = 0, wide = 0, none = 0;
    for (unsigned long c; in >> c;) {
        int expected = -1;
        in >> expected;
        const int width = tgahost::cli::CharacterWidth(char32_t(c));
        if (width != expected) ADD_FAILURE() << "U+" << std::hex << c << ": " << width;
        ++compared;
        wide += expected == 2;
        none += expected == 0;
    }
    EXPECT_GT(compared, 100000);
    EXPECT_GT(wide, 50000);
    EXPECT_GT(none, 300);
}

}  // namespace
