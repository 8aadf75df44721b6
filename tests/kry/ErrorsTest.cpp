/*
 * Checks the path of an error from ThrowError, which builds its text from a localisation string
 * and replacement values, to Z_TranslateAndReportException, which turns an exception into a result
 * code and passes its text to the current report target. The text helpers are also tested
 * directly, with malformed input among their cases. The report target is state that outlasts a
 * call, so the test that changes it puts the previous one back.
 */
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "platform/kry/KryCore.h"
#include "platform/kry/ReportException.h"
#include "platform/kry/ThrowError.h"

namespace {

using namespace krycore::config;
using krycore::string::AsciiToUTF16;
using krycore::string::ResolveDefaultText;
using krycore::string::UTF16ToUTF8;
using krycore::string::UTF8ToUTF16;

TEST(ThrowError, RaisesTheLibraryErrorWithItsArguments) {
    try {
        ThrowError(kErrorLevelError,
                   "$$$/krycore/utility/Error/InvalidTypeConversion=Invalid type conversion.", 105,
                   21, true, ReplacementValue(), ReplacementValue(), ReplacementValue(),
                   ReplacementValue());
        FAIL() << "no error raised";
    } catch (const std::exception& caught) {
        // Caught as std::exception and then cast, which shows both that Error derives from it and
        // that the thrown object really is an Error.
        const auto* error = dynamic_cast<const Error*>(&caught);
        ASSERT_NE(error, nullptr);
        EXPECT_STREQ(error->what(), "Invalid type conversion.");
        EXPECT_EQ(error->GetLevel(), kErrorLevelError);
        // The key keeps the whole string with its path, while what() holds only the text after the
        // '='.
        EXPECT_EQ(error->GetKey(),
                  "$$$/krycore/utility/Error/InvalidTypeConversion=Invalid type conversion.");
        EXPECT_EQ(error->GetComponent(), 105u);
        EXPECT_EQ(error->GetPlace(), 21);
        EXPECT_TRUE(error->ShouldReport());
        EXPECT_TRUE(error->GetValue(3).IsEmpty());
    }
}

TEST(ThrowError, MarkersTakeTheirValuesAndEmptyOnesStay) {
    try {
        // Markers go by number, not by place: ^1 takes -7 and ^0 takes "zero". ^2 has an empty
        // value and ^9 has none, so both stay as written.
        ThrowError(kErrorLevelWarning, "$$$/test/Markers=^1 before ^0, ^2 and ^9^", 1, 2, false,
                   "zero", int64_t(-7), ReplacementValue());
        FAIL() << "no error raised";
    } catch (const Error& error) {
        EXPECT_STREQ(error.what(), "-7 before zero, ^2 and ^9^");
    }
}

TEST(DefaultText, LocalisationStringsShowWhatFollowsTheFirstEquals) {
    struct Case {
        const char* reason;
        const char* text;
        const char* shown;
    } cases[] = {
        {"default text", "$$$/QZ/Dialogs/TgaOptions=Targa Options", "Targa Options"},
        {"only the first '=' separates", "$$$/a/b=x=y", "x=y"},
        {"empty default", "$$$/a/b=", ""},
        {"no default shows the path", "$$$/a/b", "$$$/a/b"},
        {"plain text stays", "a=b", "a=b"},
        {"empty text", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        EXPECT_EQ(ResolveDefaultText(c.text), c.shown);
    }
}

TEST(Strings, ConversionsKeepAsciiAndMarkWhatIsNot) {
    // The second argument is an upper limit: 3 cuts "txt and more" to "txt". A zero byte ends the
    // text sooner, a byte outside ASCII becomes U+FFFD, and null gives an empty string.
    EXPECT_EQ(AsciiToUTF16("TgaOptions", 10), u"TgaOptions");
    EXPECT_EQ(AsciiToUTF16("txt and more", 3), u"txt");
    EXPECT_EQ(AsciiToUTF16("ab\0cd", 5), u"ab");
    EXPECT_EQ(AsciiToUTF16("a\xE9", 2), u"a\uFFFD");
    EXPECT_EQ(AsciiToUTF16(nullptr, 4), u"");

    // Malformed input does not stop the conversion. The cut sequence E2 82 and the encoded
    // surrogate ED A0 80 give one U+FFFD each, but the overlong C0 AF gives one for each byte.
    struct Case {
        const char* reason;
        std::string utf8;
        std::u16string utf16;
    } cases[] = {
        {"two-byte form", "\xC3\xA9", u"\u00E9"},
        {"four-byte form becomes a surrogate pair", "\xF0\x9F\x98\x80", u"\U0001F600"},
        {"cut sequence", "a\xE2\x82", u"a\uFFFD"},
        {"overlong form", "\xC0\xAF", u"\uFFFD\uFFFD"},
        {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD"},
        {"stray continuation byte", "\x80z", u"\uFFFDz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        EXPECT_EQ(UTF8ToUTF16(c.utf8), c.utf16);
    }
    EXPECT_EQ(UTF16ToUTF8(u"\u00E9\U0001F600"), "\xC3\xA9\xF0\x9F\x98\x80");
    // A surrogate without its partner has no UTF-8 form, so it becomes EF BF BD, the encoding of
    // U+FFFD, and the x after it is kept.
    EXPECT_EQ(UTF16ToUTF8(std::u16string(1, char16_t(0xD800)) + u"x"), "\xEF\xBF\xBDx");
}

struct Recorder {
    std::vector<std::string> reports;
    // Static because the target takes a plain function; the context pointer brings the Recorder
    // back. The message is copied into a string, so it need not outlive the call.
    static void Sink(const char* message, void* context) {
        static_cast<Recorder*>(context)->reports.push_back(message);
    }
};

TEST(ReportException, ReportsUnlessToldNotToAndTranslates) {
    Recorder recorder;
    const Z_ReportTarget previous = Z_SetReportTarget({&Recorder::Sink, &recorder});

    const std::array<ReplacementValue, 4> none{};
    EXPECT_EQ(
        Z_TranslateAndReportException(Error(kErrorLevelError, "$$$/a=Shown", 1, 1, true, none)),
        kZErrGeneral);
    EXPECT_EQ(
        Z_TranslateAndReportException(Error(kErrorLevelError, "$$$/a=Quiet", 1, 1, false, none)),
        kZErrGeneral);
    EXPECT_EQ(Z_TranslateAndReportException(std::bad_alloc()), kZErrOutOfMemory);
    EXPECT_EQ(Z_TranslateAndReportException(std::runtime_error("plain")), kZErrGeneral);

    // Restored ahead of the fatal check below, which may leave the function early; the target
    // would otherwise keep pointing at a destroyed Recorder.
    Z_SetReportTarget(previous);
    // Four exceptions give three reports, since "Quiet" was raised with reporting off. The middle
    // one is bad_alloc, whose text depends on the standard library and is not compared.
    ASSERT_EQ(recorder.reports.size(), 3u);
    EXPECT_EQ(recorder.reports[0], "Shown");
    EXPECT_EQ(recorder.reports[2], "plain");
}

}  // namespace
