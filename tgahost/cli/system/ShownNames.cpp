/*
 * Turns text that may hold control characters, direction marks or broken UTF-8 into a form that
 * can be printed on one line or put in a JSON string. PieceAt cuts the text into pieces, Printable
 * judges each one, and the public functions walk from piece to piece by its size, which is at
 * least 1, so each walk ends. Names without an unprintable piece pass through ShownName unchanged;
 * others become shell-style quoted runs. Nothing is kept between calls.
 */
#include "tgahost/cli/system/ShownNames.h"

#include <cstdint>
#include <cstdio>

#include "tgahost/cli/system/System.h"

namespace tgahost::cli {
namespace {

// One piece of a text: a character, a lone surrogate (three bytes, as a Windows name converted
// keeps it), or a byte that begins no character.
enum class PieceKind { kCharacter, kSurrogate, kStrayByte };
struct Piece {
    PieceKind kind;
    char32_t point;  // the byte itself for a stray one
    size_t size;
};

// The piece at `text[at]`. UTF-8 strictly: no overlong forms, nothing above U+10FFFF; the
// surrogates are lone surrogates where names come from UTF-16, and stray bytes elsewhere.
Piece PieceAt(std::string_view text, size_t at) {
    const auto byte = [&](size_t i) { return uint8_t(text[at + i]); };
    const uint8_t lead = byte(0);
    const Piece stray{PieceKind::kStrayByte, lead, 1};
    const size_t size = lead < 0x80                    ? 1
                        : lead >= 0xC2 && lead <= 0xDF ? 2
                        : lead >= 0xE0 && lead <= 0xEF ? 3
                        : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                       : 0;
    // A sequence cut off by the end of the text is stray too, so the loop below never reads past
    // it.
    if (size == 0 || size > text.size() - at) return stray;
    // The mask keeps the lead's payload bits: for C3 A9, 0xC3 & 0x1F is 3, and (3 << 6) | 0x29
    // gives U+00E9. A single byte is taken whole, as the mask would drop its bit 6.
    char32_t point = size == 1 ? lead : lead & (0x7F >> size);
    for (size_t i = 1; i < size; ++i) {
        // Only the lead is given up, and the next piece starts right after it: E2 28 gives a stray
        // E2, then "(".
        if ((byte(i) & 0xC0) != 0x80) return stray;
        point = (point << 6) | (byte(i) & 0x3F);
    }
    // Two-byte overlong forms need no test here, because the leads C0 and C1 were refused above.
    if ((size == 3 && point < 0x800) || (size == 4 && (point < 0x10000 || point > 0x10FFFF))) {
        return stray;
    }
    if (point >= 0xD800 && point <= 0xDFFF) {
        return sys::kNamesAreUtf16 ? Piece{PieceKind::kSurrogate, point, size} : stray;
    }
    return {PieceKind::kCharacter, point, size};
}

bool Printable(const Piece& piece) {
    if (piece.kind != PieceKind::kCharacter) return false;
    const char32_t c = piece.point;
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;  // C0, DEL, C1
    if (c == 0x2028 || c == 0x2029) return false;            // line and paragraph separators
    // The marks and the embeddings, overrides and isolates that set the direction of text.
    if (c == 0x061C || c == 0x200E || c == 0x200F) return false;
    if ((c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069)) return false;
    return true;
}

// A piece that is not printable inside $'...'.
void AppendEscaped(std::string* out, std::string_view text, const Piece& piece, size_t at) {
    static constexpr struct {
        char32_t c;
        const char* name;
    } kNamed[] = {{'\a', "\\a"}, {'\b', "\\b"}, {'\t', "\\t"}, {'\n', "\\n"},
                  {'\v', "\\v"}, {'\f', "\\f"}, {'\r', "\\r"}};
    char escaped[16];
    if (piece.kind == PieceKind::kSurrogate) {
        std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned(piece.point));
        *out += escaped;
        return;
    }
    for (const auto& named : kNamed) {
        if (piece.kind == PieceKind::kCharacter && piece.point == named.c) {
            *out += named.name;
            return;
        }
    }
    // Goes byte by byte, so U+0085, stored as C2 85, becomes \302\205.
    for (size_t i = 0; i < piece.size; ++i) {
        std::snprintf(escaped, sizeof escaped, "\\%03o", unsigned(uint8_t(text[at + i])));
        *out += escaped;
    }
}

}  // namespace

bool NeedsShowing(std::string_view text) {
    for (size_t at = 0; at < text.size();) {
        const Piece piece = PieceAt(text, at);
        if (!Printable(piece)) return true;
        at += piece.size;
    }
    return false;
}

// Printable runs go in '...' and the others in $'...', with `state` telling which quote is open:
// a, newline, b comes out as 'a'$'\n''b'.
std::string ShownName(std::string_view name) {
    if (!NeedsShowing(name)) return std::string(name);
    std::string out;
    enum { kOutside, kQuoted, kEscaped } state = kOutside;
    for (size_t at = 0; at < name.size();) {
        const Piece piece = PieceAt(name, at);
        if (Printable(piece)) {
            if (state == kEscaped) out += '\'';
            if (state != kQuoted) out += '\'';
            state = kQuoted;
            if (name[at] == '\'') {
                // A quote cannot stand inside '...', so the run is closed, an escaped quote added
                // and the run reopened; `state` stays kQuoted.
                out += "'\\''";
            } else {
                out.append(name, at, piece.size);
            }
        } else {
            if (state == kQuoted) out += '\'';
            if (state != kEscaped) out += "$'";
            state = kEscaped;
            AppendEscaped(&out, name, piece, at);
        }
        at += piece.size;
    }
    if (state != kOutside) out += '\'';
    return out;
}

std::string QuotedName(std::string_view name) {
    // ShownName brings its own quotes in this case, so a second pair is not added.
    if (NeedsShowing(name)) return ShownName(name);
    std::string quoted(1, '\'');
    quoted.append(name);
    quoted += '\'';
    return quoted;
}

std::string JsonText(std::string_view text) {
    std::string out = "\"";
    char escaped[16];
    for (size_t at = 0; at < text.size();) {
        const Piece piece = PieceAt(text, at);
        const char32_t c = piece.point;
        if (piece.kind == PieceKind::kStrayByte) {
            std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned(0xDC00 + c));
            out += escaped;
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (!Printable(piece)) {
            // Four digits are enough, since the points that Printable refuses all lie below
            // U+10000.
            std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned(c));
            out += escaped;
        } else {
            out.append(text, at, piece.size);
        }
        at += piece.size;
    }
    return out + "\"";
}

}  // namespace tgahost::cli
