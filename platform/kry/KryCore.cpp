/*
 * Converts text between ASCII, UTF-8 and UTF-16 and takes the default text out of localisation
 * strings. The functions share no state, and the converters do not fail on malformed input but put
 * U+FFFD in its place and go on. Both UTF converters work through whole code points, joining or
 * splitting surrogate pairs on the UTF-16 side. ResolveDefaultText returns a view into its
 * argument, so the result must not outlive that text.
 */
#include "platform/kry/KryCore.h"

#include <algorithm>

namespace krycore::string {

namespace {

constexpr char16_t kReplacement = u'\uFFFD';

}  // namespace

UTF16String AsciiToUTF16(const char* text, std::size_t count) {
    UTF16String converted;
    if (text == nullptr) return converted;
    converted.reserve(count);
    // The count is tested before the byte is read, so text without a closing zero is not read past
    // the count.
    for (std::size_t i = 0; i < count && text[i] != '\0'; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        converted.push_back(byte < 0x80 ? char16_t(byte) : kReplacement);
    }
    return converted;
}

UTF16String UTF8ToUTF16(std::string_view text) {
    UTF16String converted;
    converted.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // A length of 0 marks bytes that cannot start a sequence: continuation bytes 0x80 to 0xBF,
        // 0xC0 and 0xC1, which could only begin overlong forms, and 0xF5 upwards, which would pass
        // U+10FFFF.
        std::size_t length = lead < 0x80                   ? 1
                             : lead >= 0xC2 && lead < 0xE0 ? 2
                             : lead >= 0xE0 && lead < 0xF0 ? 3
                             : lead >= 0xF0 && lead < 0xF5 ? 4
                                                           : 0;
        if (length == 0) {
            converted.push_back(kReplacement);
            ++i;
            continue;
        }
        // The shift leaves the payload bits of the lead byte: 0x1F, 0x0F and 0x07 for lengths 2, 3
        // and 4. For E2 82 AC the point goes from 0x2 to 0x82 to 0x20AC.
        char32_t point = length == 1 ? lead : lead & (0x7F >> length);
        std::size_t taken = 1;
        // A sequence cut short by the end of the text is one malformed sequence.
        const std::size_t available = std::min(length, text.size() - i);
        for (; taken < available; ++taken) {
            const auto next = static_cast<unsigned char>(text[i + taken]);
            // The byte that breaks the sequence is not counted in taken, so decoding resumes with
            // it: E2 41 gives U+FFFD and then 'A'.
            if ((next & 0xC0) != 0x80) break;
            point = (point << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and points beyond U+10FFFF are malformed too.
        static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (taken < length || point < kSmallest[length] || point > 0x10FFFF ||
            (point >= 0xD800 && point < 0xE000)) {
            converted.push_back(kReplacement);
            i += taken;
            continue;
        }
        if (point >= 0x10000) {
            // U+1F600 leaves 0xF600, whose upper ten bits give 0xD83D and lower ten 0xDE00.
            point -= 0x10000;
            converted.push_back(char16_t(0xD800 + (point >> 10)));
            converted.push_back(char16_t(0xDC00 + (point & 0x3FF)));
        } else {
            converted.push_back(char16_t(point));
        }
        i += length;
    }
    return converted;
}

std::string UTF16ToUTF8(std::u16string_view text) {
    std::string converted;
    converted.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t point = text[i];
        if (point >= 0xD800 && point < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            point = 0x10000 + ((point - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            // Skips the low surrogate, which has just been used up as the second half of the pair.
            ++i;
        } else if (point >= 0xD800 && point < 0xE000) {
            // Only the unpaired unit is replaced; the one after it is read in the next round.
            point = kReplacement;
        }
        if (point < 0x80) {
            converted.push_back(char(point));
        } else if (point < 0x800) {
            converted.push_back(char(0xC0 | (point >> 6)));
            converted.push_back(char(0x80 | (point & 0x3F)));
        } else if (point < 0x10000) {
            converted.push_back(char(0xE0 | (point >> 12)));
            converted.push_back(char(0x80 | ((point >> 6) & 0x3F)));
            converted.push_back(char(0x80 | (point & 0x3F)));
        } else {
            converted.push_back(char(0xF0 | (point >> 18)));
            converted.push_back(char(0x80 | ((point >> 12) & 0x3F)));
            converted.push_back(char(0x80 | ((point >> 6) & 0x3F)));
            converted.push_back(char(0x80 | (point & 0x3F)));
        }
    }
    return converted;
}

std::string_view ResolveDefaultText(std::string_view text) {
    constexpr std::string_view kLocalized = "$$$/";
    if (!text.starts_with(kLocalized)) return text;
    const std::size_t equals = text.find('=');
    // Later '=' signs belong to the text: "$$$/a=b=c" gives "b=c", and "$$$/a=" gives an empty
    // text.
    return equals == std::string_view::npos ? text : text.substr(equals + 1);
}

}  // namespace krycore::string
