// Names from outside as the program shows them: printable names as they are, the rest quoted as
// a POSIX shell quotes them; and as JSON gives them back exactly. On Windows (under Wine) the
// names come from UTF-16, where a lone surrogate is a character of the name.
#include <gtest/gtest.h>

#include <string>

#include "tgahost/cli/system/ShownNames.h"
#include "tgahost/cli/system/System.h"
#include "tgahost/cli/system/WideText.h"

namespace {

namespace sys = tgahost::cli::sys;
using tgahost::cli::JsonText;
using tgahost::cli::NeedsShowing;
using tgahost::cli::QuotedName;
using tgahost::cli::ShownName;

TEST(ShownNames, PrintableNamesUnchangedTheRestQuotedAsAShellQuotesThem) {
    const struct {
        const char* why;
        std::string name, shown;
    } cases[] = {
        {"plain", "art/a.tga", "art/a.tga"},
        {"a quote, a space, a backslash: printable", "it's a\\b.tga", "it's a\\b.tga"},
        {"accents, wide characters and an emoji",
         "\xC3\xA9t\xC3\xA9-\xE6\x97\xA5\xE6\x9C\xAC-\xF0\x9F\x99\x82",
         "\xC3\xA9t\xC3\xA9-\xE6\x97\xA5\xE6\x9C\xAC-\xF0\x9F\x99\x82"},
        {"a combining mark", "e\xCC\x81.tga", "e\xCC\x81.tga"},
        {"ESC sequences", "x\033[31mRED\033[0m.tga", "'x'$'\\033''[31mRED'$'\\033''[0m.tga'"},
        {"a newline", "a\nb.tga", "'a'$'\\n''b.tga'"},
        {"a tab first", "\tb.tga", "$'\\t''b.tga'"},
        {"DEL last", "a.tga\x7F", "'a.tga'$'\\177'"},
        {"controls side by side", "a\r\n\a", "'a'$'\\r\\n\\a'"},
        {"C1 CSI, U+009B",
         "a\xC2\x9B"
         "2J",
         "'a'$'\\302\\233''2J'"},
        {"a byte that is not UTF-8", "\xFF.tga", "$'\\377''.tga'"},
        {"a cut sequence", "a\xE2\x82", "'a'$'\\342\\202'"},
        {"an overlong slash",
         "a\xC0\xAF"
         "b",
         "'a'$'\\300\\257''b'"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", "$'\\364\\220\\200\\200'"},
        {"a quote in a quoted name", "it's\n", "'it'\\''s'$'\\n'"},
        {"right-to-left override", "a\xE2\x80\xAEgpj.tga", "'a'$'\\342\\200\\256''gpj.tga'"},
        {"line separator",
         "a\xE2\x80\xA8"
         "b",
         "'a'$'\\342\\200\\250''b'"},
        {"an encoded surrogate", "a\xED\xA0\x80",
         sys::kNamesAreUtf16 ? "'a'$'\\ud800'" : "'a'$'\\355\\240\\200'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(ShownName(c.name), c.shown);
        EXPECT_EQ(NeedsShowing(c.name), c.shown != c.name);
        EXPECT_FALSE(NeedsShowing(c.shown)) << "the form shown is printable itself";
        EXPECT_EQ(QuotedName(c.name), c.shown == c.name ? "'" + c.name + "'" : c.shown);
    }
}

TEST(ShownNames, JsonGivesTheNameBackExactly) {
    const struct {
        const char* why;
        std::string text, json;
    } cases[] = {
        {"plain", "a.tga", "\"a.tga\""},
        {"JSON's own", "a\"b\\c\nd\re\tf", "\"a\\\"b\\\\c\\nd\\re\\tf\""},
        {"ESC and DEL", "x\033[31m\x7F", "\"x\\u001b[31m\\u007f\""},
        {"C1, a line separator, an override", "\xC2\x9B\xE2\x80\xA8\xE2\x80\xAE",
         "\"\\u009b\\u2028\\u202e\""},
        {"printable non-ASCII as it is", "\xC3\xA9\xF0\x9F\x99\x82",
         "\"\xC3\xA9\xF0\x9F\x99\x82\""},
        {"each stray byte its own surrogate", "a\xFF\x80", "\"a\\udcff\\udc80\""},
        {"an encoded surrogate", "\xED\xA0\x80",
         sys::kNamesAreUtf16 ? "\"\\ud800\"" : "\"\\udced\\udca0\\udc80\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(JsonText(c.text), c.json);
    }
}

// A Windows name comes as UTF-16 and goes to a console as UTF-16: what the console is handed of
// a shown name holds no control character and no lone surrogate.
TEST(ShownNames, AWideNameReachesTheConsoleEscaped) {
    const std::u16string wide = u"x\x1B[31m\x9B" + std::u16string(1, char16_t(0xD800)) + u"\n.tga";
    const std::string name = sys::Utf8FromUtf16(wide);
    ASSERT_TRUE(NeedsShowing(name));
    const std::u16string console = sys::Utf16FromUtf8(ShownName(name));
    for (char16_t unit : console) {
        SCOPED_TRACE(int(unit));
        EXPECT_TRUE(unit >= 0x20 && unit != 0x7F && !(unit >= 0x80 && unit <= 0x9F));
        EXPECT_FALSE(unit >= 0xD800 && unit <= 0xDFFF);
    }
    if (sys::kNamesAreUtf16) {
        EXPECT_EQ(ShownName(name), "'x'$'\\033''[31m'$'\\302\\233\\ud800\\n''.tga'");
        EXPECT_EQ(JsonText(name), "\"x\\u001b[31m\\u009b\\ud800\\n.tga\"");
    }
}

}  // namespace
