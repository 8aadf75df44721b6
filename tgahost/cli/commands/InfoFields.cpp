/*
 * Turns the report on one TGA file into text, as a JSON object or as the cells of a table. Both
 * forms start from the same field table, whose functions compute an InfoValue from an InfoReport;
 * Json and Cell then each choose a spelling by the value's kind. InfoJson walks the fields in
 * table order, while a table column finds its field by name and may replace the plain cell with
 * text of its own. The two tables are built on first use and stay constant afterwards, so pointers
 * into them remain valid.
 */
#include "tgahost/cli/commands/InfoFields.h"

#include <cstdio>
#include <cstring>
#include <sstream>
#include <utility>

namespace tgahost::cli {
namespace {

// Only the RGB mode looks at the channel count: 4 channels give "RGBA" and any other count "RGB".
// A colour mode outside the three cases gives "?".
const char* ModeName(const ReadInfo& info) {
    switch (info.colorMode) {
        case kColorModeGrey:
            return "grey";
        case kColorModeIndexed:
            return "indexed";
        case kColorModeRgb:
            return info.channels == 4 ? "RGBA" : "RGB";
        default:
            return "?";
    }
}

// A default InfoValue already has the kind kNone, so returning an empty one is enough.
InfoValue None() {
    return {};
}

InfoValue Flag(bool flag) {
    InfoValue value;
    value.kind = InfoValue::Kind::kFlag;
    value.flag = flag;
    return value;
}

InfoValue Number(int64_t number) {
    InfoValue value;
    value.kind = InfoValue::Kind::kNumber;
    value.number = number;
    return value;
}

InfoValue Word(std::string word) {
    InfoValue value;
    value.kind = InfoValue::Kind::kWord;
    value.word = std::move(word);
    return value;
}

InfoValue Parts(std::vector<InfoValue> parts) {
    InfoValue value;
    value.kind = InfoValue::Kind::kParts;
    value.parts = std::move(parts);
    return value;
}

// A fact of the file's own header, or none when the host could not read one.
template <typename Fact>
InfoValue FromHeader(const InfoReport& r, Fact fact) {
    // The fact runs only when a header is present, so the functions passed in can use it without a
    // test of their own.
    return r.header ? fact(*r.header) : None();
}

const char* RowOrder(const TgaHeader& h) {
    return h.topDown() ? "top-down" : "bottom-up";
}

const char* PixelOrder(const TgaHeader& h) {
    return h.rightToLeft() ? "right-left" : "left-right";
}

// Splits on whitespace, so a key in a parts list cannot itself hold a blank. "code message" gives
// two names, in the order in which the field's function must list its values.
std::vector<std::string> PartNames(const char* keys) {
    std::vector<std::string> names;
    std::istringstream parts(keys);
    for (std::string name; parts >> name;)
        names.push_back(name);
    return names;
}

// The value as JSON text; `keys` names the parts of an object.
std::string Json(const InfoValue& value, const char* keys) {
    switch (value.kind) {
        case InfoValue::Kind::kNone:
            return "null";
        case InfoValue::Kind::kFlag:
            return value.flag ? "true" : "false";
        case InfoValue::Kind::kNumber:
            return std::to_string(value.number);
        case InfoValue::Kind::kWord:
            return JsonString(value.word);
        case InfoValue::Kind::kParts:
            break;
    }
    // Only kParts gets here, as the other kinds have returned. Names and values are paired by
    // position, and the loop stops at the shorter list, so a value without a name is left out.
    const std::vector<std::string> names = PartNames(keys);
    std::string out = "{";
    for (size_t i = 0; i < value.parts.size() && i < names.size(); ++i) {
        // A part is written with no key names of its own, so objects go one level deep: a part
        // that itself had parts would come out as "{}". The names go in unescaped and must need no
        // escaping in JSON.
        out += std::string(i > 0 ? ", " : "") + "\"" + names[i] + "\": " + Json(value.parts[i], "");
    }
    return out + "}";
}

// The value as a cell says it when its column says nothing else.
std::string Cell(const InfoValue& value) {
    // The same flag reads "yes" or "no" here but true or false in JSON. A missing value and an
    // object both fall to "?", so a column on an object field needs its own cell function.
    switch (value.kind) {
        case InfoValue::Kind::kFlag:
            return value.flag ? "yes" : "no";
        case InfoValue::Kind::kNumber:
            return std::to_string(value.number);
        case InfoValue::Kind::kWord:
            return value.word;
        default:
            return "?";
    }
}

const InfoField* FieldNamed(const char* name) {
    for (const InfoField& field : InfoFields()) {
        // Compares the characters and not the pointers, since the names come from separate string
        // literals.
        if (std::strcmp(field.name, name) == 0) return &field;
    }
    return nullptr;
}

// The value of one part of an object field, by its key.
InfoValue PartOf(const char* name, const char* part, const InfoReport& report) {
    const InfoField* field = FieldNamed(name);
    if (field == nullptr) return None();
    const InfoValue value = field->value(report);
    const std::vector<std::string> names = PartNames(field->parts);
    for (size_t i = 0; i < names.size() && i < value.parts.size(); ++i) {
        // The part is returned by value because the InfoValue that holds it is local to this call.
        if (names[i] == part) return value.parts[i];
    }
    return None();
}

// The length of the UTF-8 sequence at `text`, or 0 when it is not one: no overlong forms, no
// surrogates, nothing above U+10FFFF.
size_t Utf8Length(const unsigned char* text, size_t left) {
    // Reads the first byte before any check of the length, so at least one byte must be left.
    // JsonString keeps to this by calling only while its position is below the text's size.
    const unsigned char lead = text[0];
    // The lead byte fixes the length. 0x80 to 0xBF are continuation bytes, 0xC0 and 0xC1 could
    // only start overlong forms, and leads above 0xF4 would pass U+10FFFF, so all of these give 0.
    size_t length = lead < 0x80                    ? 1
                    : lead >= 0xC2 && lead <= 0xDF ? 2
                    : lead >= 0xE0 && lead <= 0xEF ? 3
                    : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                   : 0;
    // A sequence cut off by the end of the text counts as invalid, which also keeps the loop below
    // inside the buffer.
    if (length == 0 || length > left) return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((text[i] & 0xC0) != 0x80) return 0;
    }
    // The second byte settles the cases that the lead leaves open. E0 9F BF would be U+07FF, which
    // fits in two bytes; ED A0 80 would be U+D800; F0 8F BF BF would be U+FFFF, which fits in
    // three; F4 90 80 80 would be U+110000.
    if (length == 3 && lead == 0xE0 && text[1] < 0xA0) return 0;   // overlong
    if (length == 3 && lead == 0xED && text[1] >= 0xA0) return 0;  // a surrogate
    if (length == 4 && lead == 0xF0 && text[1] < 0x90) return 0;   // overlong
    if (length == 4 && lead == 0xF4 && text[1] >= 0x90) return 0;  // above U+10FFFF
    return length;
}

}  // namespace

const std::vector<InfoField>& InfoFields() {
    using R = const InfoReport&;
    using H = const TgaHeader&;
    // The order here is the order of the JSON keys. The lambdas capture nothing, which lets them
    // convert to the plain function pointers that InfoField holds.
    static const std::vector<InfoField> fields = {
        {.name = "file", .shown = InfoShown::kAlways, .value = [](R r) { return Word(r.path); }},
        {.name = "ok", .shown = InfoShown::kAlways, .value = [](R r) { return Flag(!r.failure); }},
        {.name = "width",
         .shown = InfoShown::kRead,
         .value = [](R r) { return Number(r.info.columns); }},
        {.name = "height",
         .shown = InfoShown::kRead,
         .value = [](R r) { return Number(r.info.rows); }},
        {.name = "mode",
         .shown = InfoShown::kRead,
         .value = [](R r) { return Word(ModeName(r.info)); }},
        {.name = "channels",
         .shown = InfoShown::kRead,
         .value = [](R r) { return Number(r.info.channels); }},
        {.name = "depth",
         .shown = InfoShown::kRead,
         .value = [](R r) { return FromHeader(r, [](H h) { return Number(h.pixelDepth); }); }},
        {.name = "rle",
         .shown = InfoShown::kRead,
         .value = [](R r) { return FromHeader(r, [](H h) { return Flag(h.rle()); }); }},
        {.name = "rows",
         .shown = InfoShown::kRead,
         .value = [](R r) { return FromHeader(r, [](H h) { return Word(RowOrder(h)); }); }},
        {.name = "pixels",
         .shown = InfoShown::kRead,
         .value = [](R r) { return FromHeader(r, [](H h) { return Word(PixelOrder(h)); }); }},
        {.name = "footer",
         .shown = InfoShown::kRead,
         .value = [](R r) { return r.footer ? Flag(*r.footer) : None(); }},
        {.name = "profileBytes",
         .shown = InfoShown::kRead,
         .value = [](R r) { return Number(int64_t(r.info.profile.size())); }},
        {.name = "imageType",
         .shown = InfoShown::kRead,
         .value = [](R r) { return FromHeader(r, [](H h) { return Number(h.imageType); }); }},
        {.name = "colorMap",
         .shown = InfoShown::kRead,
         .parts = "first length entryBits",
         .value =
             [](R r) {
                 return FromHeader(r, [](H h) {
                     // The order must match the field's parts string, because Json and PartOf pair
                     // the two by position.
                     return Parts({Number(h.colorMapFirst), Number(h.colorMapLength),
                                   Number(h.mapEntryBits)});
                 });
             }},
        {.name = "alphaBits",
         .shown = InfoShown::kRead,
         .value = [](R r) { return FromHeader(r, [](H h) { return Number(h.alphaBits()); }); }},
        {.name = "idLength",
         .shown = InfoShown::kRead,
         .value = [](R r) { return FromHeader(r, [](H h) { return Number(h.idLength); }); }},
        {.name = "error",
         .shown = InfoShown::kFailed,
         .parts = "code message",
         .value =
             [](R r) {
                 // Reads the failure without testing for it, so this function may run only for a
                 // report that has one. InfoJson makes sure of that by checking the field's shown
                 // value first.
                 return Parts(
                     {r.failure->code ? Number(*r.failure->code) : None(), Word(r.failure->words)});
             }},
    };
    return fields;
}

const std::vector<InfoColumn>& InfoColumns() {
    using V = const InfoValue&;
    using R = const InfoReport&;
    // Each field string must equal a name in InfoFields. A misspelt one raises no error; its value
    // is none, which Cell shows as "?".
    static const std::vector<InfoColumn> columns = {
        {.heading = "MODE", .field = "mode"},
        {.heading = "SIZE",
         .field = "width",
         .cell = [](V width, R r) { return Cell(width) + " x " + Cell(InfoValueOf("height", r)); }},
        {.heading = "CH", .field = "channels"},
        {.heading = "DEPTH",
         .field = "depth",
         .cell =
             [](V depth, R r) {
                 // An indexed file's depth is followed by its colour map's.
                 if (depth.kind == InfoValue::Kind::kNone || r.info.colorMode != kColorModeIndexed)
                     return Cell(depth);
                 // An image with 8-bit pixels and 24-bit map entries reads "8/24".
                 return Cell(depth) + "/" + Cell(PartOf("colorMap", "entryBits", r));
             }},
        {.heading = "RLE", .field = "rle"},
        {.heading = "ROWS", .field = "rows"},
        {.heading = "PIXELS", .field = "pixels"},
        {.heading = "FOOTER", .field = "footer"},
        {.heading = "PROFILE",
         .field = "profileBytes",
         .cell =
             [](V bytes, R) {
                 // Tests the number directly, which works because profileBytes yields a number for
                 // every report; a size of 0 means there is no profile.
                 return bytes.number == 0 ? std::string("none") : Cell(bytes) + " bytes";
             }},
    };
    return columns;
}

InfoValue InfoValueOf(const char* name, const InfoReport& report) {
    const InfoField* field = FieldNamed(name);
    return field ? field->value(report) : None();
}

std::string InfoJson(const InfoReport& report) {
    std::string out = "{";
    for (const InfoField& field : InfoFields()) {
        // For fields that are not kAlways, the two sides agree in exactly two cases: kFailed with
        // a failure, and kRead without one. With a failure, a kRead field compares false with true
        // and is skipped.
        const bool shown = field.shown == InfoShown::kAlways ||
                           (field.shown == InfoShown::kFailed) == report.failure.has_value();
        if (!shown) continue;
        // The text starts as "{", so a size above 1 means that a field has been written and a
        // comma is due. Counting loop steps instead would go wrong after a skipped field.
        out += std::string(out.size() > 1 ? ", " : "") + "\"" + field.name +
               "\": " + Json(field.value(report), field.parts);
    }
    return out + "}";
}

std::string InfoCell(const InfoColumn& column, const InfoReport& report) {
    const InfoValue value = InfoValueOf(column.field, report);
    return column.cell ? column.cell(value, report) : Cell(value);
}

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (size_t at = 0; at < text.size();) {
        const unsigned char c = bytes[at];
        const size_t length = Utf8Length(bytes + at, text.size() - at);
        if (length == 0) {
            out += "\xEF\xBF\xBD";  // U+FFFD for a byte that is not UTF-8
            // Moves on by a single byte, so that valid text after a bad byte survives. C3 41
            // becomes U+FFFD followed by "A", because 41 is tried again as a start.
            ++at;
            continue;
        }
        // Multi-byte sequences have been checked and are copied unescaped. The branches below
        // therefore deal with single ASCII bytes only.
        if (length > 1) {
            out.append(text, at, length);
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += char(c);
        }
        at += length;
    }
    return out + "\"";
}

}  // namespace tgahost::cli
