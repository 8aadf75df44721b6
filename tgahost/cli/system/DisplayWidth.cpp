/*
 * Measures how many columns UTF-8 text takes on a console, and cuts or pads text by columns
 * instead of bytes. Text is first split into characters, each with its byte position, byte length
 * and a width of 0, 1 or 2 looked up in two range tables. The measuring and cutting functions both
 * work from that list, and padding builds on the measured width. Malformed bytes do not stop the
 * work: each counts as a replacement character of its own.
 */
#include "tgahost/cli/system/DisplayWidth.h"

#include <cstdint>
#include <vector>

namespace tgahost::cli {
namespace {

// Both ends belong to the range.
struct Range {
    char32_t first, last;
};

// Combining marks and characters that take no column of their own.
constexpr Range kZeroWidth[] = {
    {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD},   {0x05BF, 0x05BF},   {0x05C1, 0x05C2},
    {0x05C4, 0x05C5}, {0x05C7, 0x05C7}, {0x0610, 0x061A},   {0x064B, 0x065F},   {0x0670, 0x0670},
    {0x06D6, 0x06DC}, {0x06DF, 0x06E4}, {0x0900, 0x0902},   {0x093C, 0x093C},   {0x0941, 0x0948},
    {0x094D, 0x094D}, {0x0E31, 0x0E31}, {0x0E34, 0x0E3A},   {0x0E47, 0x0E4E},   {0x1AB0, 0x1AFF},
    {0x1DC0, 0x1DFF}, {0x200B, 0x200F}, {0x202A, 0x202E},   {0x2060, 0x206F},   {0x20D0, 0x20FF},
    {0x302A, 0x302D}, {0x3099, 0x309A}, {0xFB1E, 0xFB1E},   {0xFE00, 0xFE0F},   {0xFE20, 0xFE2F},
    {0xFEFF, 0xFEFF}, {0xFFF9, 0xFFFB}, {0x1F3FB, 0x1F3FF}, {0xE0001, 0xE007F}, {0xE0100, 0xE01EF},
};

// East Asian wide and fullwidth characters, and emoji shown as pictures.
constexpr Range kDoubleWidth[] = {
    {0x1100, 0x115F},   {0x231A, 0x231B},   {0x2329, 0x232A},   {0x23E9, 0x23EC},
    {0x23F0, 0x23F0},   {0x23F3, 0x23F3},   {0x25FD, 0x25FE},   {0x2614, 0x2615},
    {0x2648, 0x2653},   {0x267F, 0x267F},   {0x2693, 0x2693},   {0x26A1, 0x26A1},
    {0x26AA, 0x26AB},   {0x26BD, 0x26BE},   {0x26C4, 0x26C5},   {0x26CE, 0x26CE},
    {0x26D4, 0x26D4},   {0x26EA, 0x26EA},   {0x26F2, 0x26F3},   {0x26F5, 0x26F5},
    {0x26FA, 0x26FA},   {0x26FD, 0x26FD},   {0x2705, 0x2705},   {0x270A, 0x270B},
    {0x2728, 0x2728},   {0x274C, 0x274C},   {0x274E, 0x274E},   {0x2753, 0x2755},
    {0x2757, 0x2757},   {0x2795, 0x2797},   {0x27B0, 0x27B0},   {0x27BF, 0x27BF},
    {0x2B1B, 0x2B1C},   {0x2B50, 0x2B50},   {0x2B55, 0x2B55},   {0x2E80, 0x303E},
    {0x3041, 0x3098},   {0x309B, 0x3247},   {0x3250, 0x33FF},   {0x3400, 0x4DBF},
    {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},   {0xA960, 0xA97F},   {0xAC00, 0xD7A3},
    {0xF900, 0xFAFF},   {0xFE10, 0xFE19},   {0xFE30, 0xFE6F},   {0xFF00, 0xFF60},
    {0xFFE0, 0xFFE6},   {0x16FE0, 0x16FE4}, {0x17000, 0x18CFF}, {0x1B000, 0x1B2FF},
    {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF}, {0x1F18E, 0x1F18E}, {0x1F191, 0x1F19A},
    {0x1F200, 0x1F251}, {0x1F260, 0x1F265}, {0x1F300, 0x1F320}, {0x1F32D, 0x1F335},
    {0x1F337, 0x1F37C}, {0x1F37E, 0x1F393}, {0x1F3A0, 0x1F3CA}, {0x1F3CF, 0x1F3D3},
    {0x1F3E0, 0x1F3F0}, {0x1F3F4, 0x1F3F4}, {0x1F3F8, 0x1F3FA}, {0x1F400, 0x1F43E},
    {0x1F440, 0x1F440}, {0x1F442, 0x1F4FC}, {0x1F4FF, 0x1F53D}, {0x1F54B, 0x1F54E},
    {0x1F550, 0x1F567}, {0x1F57A, 0x1F57A}, {0x1F595, 0x1F596}, {0x1F5A4, 0x1F5A4},
    {0x1F5FB, 0x1F64F}, {0x1F680, 0x1F6C5}, {0x1F6CC, 0x1F6CC}, {0x1F6D0, 0x1F6D2},
    {0x1F6D5, 0x1F6D7}, {0x1F6DC, 0x1F6DF}, {0x1F6EB, 0x1F6EC}, {0x1F6F4, 0x1F6FC},
    {0x1F7E0, 0x1F7EB}, {0x1F7F0, 0x1F7F0}, {0x1F90C, 0x1F93A}, {0x1F93C, 0x1F945},
    {0x1F947, 0x1F9FF}, {0x1FA70, 0x1FAFF}, {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
};

// A binary search, so the table has to stay sorted by code point and free of overlaps. New ranges
// must go in at their place, not at the end.
template <size_t N>
bool In(const Range (&ranges)[N], char32_t c) {
    size_t low = 0, high = N;
    while (low < high) {
        const size_t middle = (low + high) / 2;
        if (c < ranges[middle].first) {
            high = middle;
        } else if (c > ranges[middle].last) {
            low = middle + 1;
        } else {
            return true;
        }
    }
    return false;
}

// One character from `at`: its code point, and the bytes it takes. A byte that does not begin a
// valid, shortest form is a character of its own, U+FFFD.
char32_t Decode(const std::string& text, size_t at, size_t* length) {
    // char may be signed, so without the cast bytes from 0x80 up could compare as negative.
    const auto byte = [&text](size_t i) { return uint8_t(text[i]); };
    const uint8_t lead = byte(at);
    *length = 1;
    if (lead < 0x80) return lead;
    // The number of continuation bytes. 0x80 to 0xBF cannot begin a character, 0xC0 and 0xC1 would
    // only begin overlong forms, and from 0xF5 on the value would exceed 0x10FFFF.
    const size_t more = lead >= 0xF5   ? 0
                        : lead >= 0xF0 ? 3
                        : lead >= 0xE0 ? 2
                        : lead >= 0xC2 ? 1
                                       : 0;
    if (more == 0) return 0xFFFD;
    // Keeps the payload bits of the lead byte: for 0xE2, more is 2, the mask is 0x0F and c starts
    // as 2.
    char32_t c = lead & (0x3F >> more);
    for (size_t i = 1; i <= more; ++i) {
        // The length is still 1 here, so the next character starts at the very next byte and a
        // valid one after a broken lead is not swallowed.
        if (at + i >= text.size() || (byte(at + i) & 0xC0) != 0x80) return 0xFFFD;
        c = c << 6 | (byte(at + i) & 0x3F);
    }
    const char32_t least[] = {0, 0x80, 0x800, 0x10000};
    // Refuses overlong forms, surrogates and values past the last code point. 0xE0 0x80 0x80 gives
    // 0, which is below the 0x800 that three bytes must reach.
    if (c < least[more] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0xFFFD;
    *length = more + 1;
    return c;
}

struct Character {
    size_t at, length;
    int width;
};

std::vector<Character> Characters(const std::string& text) {
    std::vector<Character> characters;
    // Decode sets a length of at least 1 even for bad bytes, so the loop moves on each time and
    // the characters cover the text without gaps.
    for (size_t at = 0; at < text.size();) {
        size_t length = 1;
        const char32_t c = Decode(text, at, &length);
        characters.push_back({at, length, CharacterWidth(c)});
        at += length;
    }
    return characters;
}

}  // namespace

int CharacterWidth(char32_t c) {
    // Control characters count as no columns, tabs and newlines included.
    if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return 0;
    if (c < 0x300) return 1;
    // Has to be asked before the wide table: U+302A to U+302D lie in both, inside the wide range
    // 0x2E80 to 0x303E, and must come out as 0.
    if (In(kZeroWidth, c)) return 0;
    return In(kDoubleWidth, c) ? 2 : 1;
}

size_t DisplayWidth(const std::string& text) {
    size_t width = 0;
    for (const Character& character : Characters(text))
        width += size_t(character.width);
    return width;
}

// Walks back from the end and keeps the longest tail that fits, so "abcdef" in 3 columns gives
// "def". A wide character that would only half fit is left out, which can make the result one
// column narrower than allowed.
std::string EndWithin(const std::string& text, size_t columns) {
    const std::vector<Character> characters = Characters(text);
    size_t width = 0;
    size_t from = text.size();
    for (size_t i = characters.size(); i-- > 0;) {
        width += size_t(characters[i].width);
        // At this point from still marks the last start that fitted; if none did, it is the text's
        // end and the result is empty.
        if (width > columns) break;
        // A mark of no width starts no cut: it goes with the character before it.
        if (characters[i].width > 0 || i == 0) from = characters[i].at;
    }
    return text.substr(from);
}

// Text that is already wide enough comes back whole, never cut. A wide character of 3 bytes and 2
// columns, padded to 5, gets 3 spaces.
std::string PadTo(const std::string& text, size_t columns) {
    const size_t width = DisplayWidth(text);
    return width >= columns ? text : text + std::string(columns - width, ' ');
}

}  // namespace tgahost::cli
