#include "tgahost/cli/system/WideText.h"

#include <cstdint>

namespace tgahost::cli::sys {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsContinuation(uint8_t byte) {
    return (byte & 0xC0) == 0x80;
}

// The bytes that a sequence starting with `lead` takes, 0 for a byte that starts none.
int SequenceLength(uint8_t lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// The range the second byte of a sequence must lie in: the others exclude overlong forms and
// code points past U+10FFFF. ED A0 to ED BF, the surrogates, are taken for lone ones.
bool SecondByteFits(uint8_t lead, uint8_t second) {
    if (lead == 0xE0) return second >= 0xA0 && second <= 0xBF;
    if (lead == 0xF0) return second >= 0x90 && second <= 0xBF;
    if (lead == 0xF4) return second >= 0x80 && second <= 0x8F;
    return IsContinuation(second);
}

// One code point from `text` at `*at`, moving past it; a broken sequence gives U+FFFD and is
// passed over as far as its bytes could have begun a character.
char32_t Decode(std::string_view text, size_t* at) {
    const auto lead = uint8_t(text[*at]);
    const int length = SequenceLength(lead);
    ++*at;
    if (length == 1) return lead;
    if (length == 0) return kReplacement;
    char32_t point = lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        if (*at >= text.size()) return kReplacement;
        const auto next = uint8_t(text[*at]);
        if (i == 1 ? !SecondByteFits(lead, next) : !IsContinuation(next)) return kReplacement;
        point = (point << 6) | (next & 0x3F);
        ++*at;
    }
    return point;
}

template <typename Put>
void EachUnit(std::string_view text, Put put) {
    for (size_t at = 0; at < text.size();) {
        const char32_t point = Decode(text, &at);
        if (point < 0x10000) {
            put(char16_t(point));
        } else {
            put(char16_t(0xD800 + ((point - 0x10000) >> 10)));
            put(char16_t(0xDC00 + ((point - 0x10000) & 0x3FF)));
        }
    }
}

}  // namespace

std::u16string Utf16FromUtf8(std::string_view text) {
    std::u16string wide;
    wide.reserve(text.size());
    EachUnit(text, [&](char16_t unit) { wide.push_back(unit); });
    return wide;
}

bool Utf16FromUtf8(const char* text, char16_t* out, size_t capacity) {
    size_t used = 0;
    bool fits = true;
    EachUnit(text, [&](char16_t unit) {
        if (used + 1 < capacity) {
            out[used++] = unit;
        } else {
            fits = false;
        }
    });
    if (capacity > 0) out[used] = 0;
    return fits && capacity > 0;
}

std::string Utf8FromUtf16(std::u16string_view text) {
    std::string narrow;
    narrow.reserve(text.size() * 3);
    for (size_t at = 0; at < text.size(); ++at) {
        char32_t point = text[at];
        const bool high = point >= 0xD800 && point <= 0xDBFF;
        if (high && at + 1 < text.size() && text[at + 1] >= 0xDC00 && text[at + 1] <= 0xDFFF) {
            point = 0x10000 + ((point - 0xD800) << 10) + (text[at + 1] - 0xDC00);
            ++at;
        }
        if (point < 0x80) {
            narrow.push_back(char(point));
        } else if (point < 0x800) {
            narrow.push_back(char(0xC0 | (point >> 6)));
            narrow.push_back(char(0x80 | (point & 0x3F)));
        } else if (point < 0x10000) {
            narrow.push_back(char(0xE0 | (point >> 12)));
            narrow.push_back(char(0x80 | ((point >> 6) & 0x3F)));
            narrow.push_back(char(0x80 | (point & 0x3F)));
        } else {
            narrow.push_back(char(0xF0 | (point >> 18)));
            narrow.push_back(char(0x80 | ((point >> 12) & 0x3F)));
            narrow.push_back(char(0x80 | ((point >> 6) & 0x3F)));
            narrow.push_back(char(0x80 | (point & 0x3F)));
        }
    }
    return narrow;
}

size_t WholeUtf8Prefix(const char* bytes, size_t size) {
    for (size_t back = 1; back <= 3 && back <= size; ++back) {
        const auto byte = uint8_t(bytes[size - back]);
        if (IsContinuation(byte)) continue;
        return SequenceLength(byte) > int(back) ? size - back : size;
    }
    return size;
}

}  // namespace tgahost::cli::sys
