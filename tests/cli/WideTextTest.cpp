// The conversion between the program's UTF-8 and Windows' UTF-16, which every name on Windows
// goes through: exact both ways for every name, a replacement character for bytes that are no
// UTF-8, and the cut that keeps a character whole across two reads of a console's pipe.
#include <gtest/gtest.h>

#include <string>

#include "tgahost/cli/system/WideText.h"

namespace {

using tgahost::cli::sys::Utf16FromUtf8;
using tgahost::cli::sys::Utf8FromUtf16;
using tgahost::cli::sys::WholeUtf8Prefix;

// A row belongs here only if it survives both directions, so its UTF-8 must be the one exact form
// of its UTF-16.
TEST(WideText, NamesGoBothWaysUnchanged) {
    struct Case {
        const char* why;
        std::string utf8;
        std::u16string utf16;
    };
    // A lone surrogate keeps the three bytes its value would take: ED A0 BD gives D000 + 0800 +
    // 003D = D83D. That literal is split before its b, a hex digit that would otherwise run into
    // the escape. The row with a NUL passes its length, 3, since a string made from the bare
    // literal would end at the a.
    const Case cases[] = {
        {"ASCII", "art/a.tga", u"art/a.tga"},
        {"two bytes, Latin-1", "\xC3\xA9", u"\u00E9"},
        {"two bytes, the last of them", "\xDF\xBF", u"\u07FF"},
        {"three bytes", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", u"\u65E5\u672C\u8A9E"},
        {"the last code point below the surrogates", "\xED\x9F\xBF", u"\uD7FF"},
        {"four bytes, a surrogate pair", "\xF0\x9F\x99\x82", u"\U0001F642"},
        {"the last code point", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
        {"a lone high surrogate, which a Windows name may hold",
         "a\xED\xA0\xBD"
         "b",
         std::u16string{u'a', char16_t(0xD83D), u'b'}},
        {"a lone low surrogate", "\xED\xB9\x82", std::u16string{char16_t(0xDE42)}},
        {"a low surrogate before a high one is no pair", "\xED\xB9\x82\xED\xA0\xBD",
         std::u16string{char16_t(0xDE42), char16_t(0xD83D)}},
        {"a NUL inside", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
        {"all together", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E-\xC3\xA9-\xF0\x9F\x99\x82.tga",
         u"\u65E5\u672C\u8A9E-\u00E9-\U0001F642.tga"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(Utf16FromUtf8(c.utf8), c.utf16);
        EXPECT_EQ(Utf8FromUtf16(c.utf16), c.utf8);
    }
}

// Checked one way only, as U+FFFD does not tell which bytes it stands for. A sequence that begins
// well and breaks off gives one replacement. Where the second byte is not allowed after the first,
// each byte is replaced alone: 80 may not follow E0, so E0 80 AF gives three.
TEST(WideText, BytesThatAreNoUtf8BecomeReplacements) {
    const std::u16string r = u"\uFFFD";
    struct Case {
        const char* why;
        std::string utf8;
        std::u16string utf16;
    };
    const Case cases[] = {
        {"a lone continuation byte", "a\x80z", u"a" + r + u"z"},
        {"an overlong NUL", "\xC0\x80", r + r},
        {"an overlong slash in three bytes", "\xE0\x80\xAF", r + r + r},
        {"past U+10FFFF", "\xF4\x90\x80\x80", r + r + r + r},
        {"a byte that starts nothing", "\xF5z", r + u"z"},
        {"a sequence cut by the next character: one replacement", "\xE6\x97z", r + u"z"},
        {"a sequence cut by the end", "a\xF0\x9F\x99", u"a" + r},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(Utf16FromUtf8(c.utf8), c.utf16);
    }
}

TEST(WideText, IntoABufferWithoutAllocating) {
    char16_t out[8];
    ASSERT_TRUE(Utf16FromUtf8("\xC3\xA9-\xF0\x9F\x99\x82", out, 5));
    EXPECT_EQ(std::u16string(out), u"\u00E9-\U0001F642") << "4 units and the closing zero";
    EXPECT_FALSE(Utf16FromUtf8("\xC3\xA9-\xF0\x9F\x99\x82", out, 4)) << "no room for the zero";
    // The first call left the emoji's low surrogate at index 3, so a zero here can only come from
    // the second call.
    EXPECT_EQ(out[3], 0) << "what was cut is still closed";
}

TEST(WideText, AWholePrefixLeavesAnUnfinishedCharacterForTheNextRead) {
    struct Case {
        const char* why;
        std::string bytes;
        size_t whole;
    };
    // Only a tail that more bytes could still complete is held back. Bytes that can never become a
    // character count as whole, or a reader would carry them along forever.
    const Case cases[] = {
        {"nothing", "", 0},
        {"ASCII", "ab", 2},
        {"a finished four-byte character", "a\xF0\x9F\x99\x82", 5},
        {"one byte of four", "a\xF0", 1},
        {"two bytes of four", "a\xF0\x9F", 1},
        {"three bytes of four", "a\xF0\x9F\x99", 1},
        {"two bytes of three", "\xE6\x97", 0},
        {"one byte of two", "ab\xC3", 2},
        {"continuations with no lead are passed on, to be replaced", "\x80\x80\x80\x80", 4},
        {"a byte that starts nothing is passed on", "a\xFF", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(WholeUtf8Prefix(c.bytes.data(), c.bytes.size()), c.whole);
    }
    // Every way of cutting the name into two reads gives it back whole.
    const std::string name = "\xE6\x97\xA5-\xC3\xA9-\xF0\x9F\x99\x82";
    for (size_t cut = 0; cut <= name.size(); ++cut) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        const size_t whole = WholeUtf8Prefix(name.data(), cut);
        // The longest unfinished tail is three bytes of four. The sum stands on the left because
        // cut - 3 would wrap round for cuts below 3.
        EXPECT_GE(whole + 3, cut);
        // Cut at 9, inside the emoji that starts at byte 7, whole is 7 and the second part begins
        // with all four of its bytes.
        EXPECT_EQ(Utf16FromUtf8(name.substr(0, whole)) + Utf16FromUtf8(name.substr(whole)),
                  Utf16FromUtf8(name));
    }
}

}  // namespace
