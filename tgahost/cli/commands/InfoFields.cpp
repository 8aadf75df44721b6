#include "tgahost/cli/commands/InfoFields.h"

#include <algorithm>
#include <cstdio>

#include "tgahost/cli/system/ShownNames.h"

namespace tgahost::cli {
namespace {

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

std::string Flag(bool value) {
    return value ? "true" : "false";
}

// A fact of the file's own header, or null in JSON and "?" in the table when it has none.
template <typename Fact>
std::string FromHeader(const InfoReport& r, const char* none, Fact fact) {
    return r.header ? fact(*r.header) : std::string(none);
}

const char* RowOrder(const TgaHeader& h) {
    return h.topDown() ? "top-down" : "bottom-up";
}

const char* PixelOrder(const TgaHeader& h) {
    return h.rightToLeft() ? "right-left" : "left-right";
}

}  // namespace

const std::vector<InfoField>& InfoFields() {
    using R = const InfoReport&;
    using H = const TgaHeader&;
    static const std::vector<InfoField> fields = {
        {.name = "file",
         .shown = InfoShown::kAlways,
         .json = [](R r) { return JsonString(r.path); }},
        {.name = "ok", .shown = InfoShown::kAlways, .json = [](R r) { return Flag(!r.failure); }},
        {.name = "width",
         .shown = InfoShown::kRead,
         .json = [](R r) { return std::to_string(r.info.columns); },
         .column = 2,
         .heading = "SIZE",
         .cell =
             [](R r) {
                 return std::to_string(r.info.columns) + " x " + std::to_string(r.info.rows);
             }},
        {.name = "height",
         .shown = InfoShown::kRead,
         .json = [](R r) { return std::to_string(r.info.rows); }},
        {.name = "mode",
         .shown = InfoShown::kRead,
         .json = [](R r) { return JsonString(ModeName(r.info)); },
         .column = 1,
         .heading = "MODE",
         .cell = [](R r) { return std::string(ModeName(r.info)); }},
        {.name = "channels",
         .shown = InfoShown::kRead,
         .json = [](R r) { return std::to_string(r.info.channels); },
         .column = 3,
         .heading = "CH",
         .cell = [](R r) { return std::to_string(r.info.channels); }},
        {.name = "depth",
         .shown = InfoShown::kRead,
         .json =
             [](R r) {
                 return FromHeader(r, "null", [](H h) { return std::to_string(h.pixelDepth); });
             },
         .column = 4,
         .heading = "DEPTH",
         .cell =
             [](R r) {
                 return FromHeader(r, "?", [&r](H h) {
                     std::string depth = std::to_string(h.pixelDepth);
                     if (r.info.colorMode == kColorModeIndexed)
                         depth.append("/").append(std::to_string(h.mapEntryBits));
                     return depth;
                 });
             }},
        {.name = "rle",
         .shown = InfoShown::kRead,
         .json = [](R r) { return FromHeader(r, "null", [](H h) { return Flag(h.rle()); }); },
         .column = 5,
         .heading = "RLE",
         .cell =
             [](R r) {
                 return FromHeader(r, "?", [](H h) { return std::string(h.rle() ? "yes" : "no"); });
             }},
        {.name = "rows",
         .shown = InfoShown::kRead,
         .json =
             [](R r) { return FromHeader(r, "null", [](H h) { return JsonString(RowOrder(h)); }); },
         .column = 6,
         .heading = "ROWS",
         .cell =
             [](R r) { return FromHeader(r, "?", [](H h) { return std::string(RowOrder(h)); }); }},
        {.name = "pixels",
         .shown = InfoShown::kRead,
         .json =
             [](R r) {
                 return FromHeader(r, "null", [](H h) { return JsonString(PixelOrder(h)); });
             },
         .column = 7,
         .heading = "PIXELS",
         .cell =
             [](R r) {
                 return FromHeader(r, "?", [](H h) { return std::string(PixelOrder(h)); });
             }},
        {.name = "footer",
         .shown = InfoShown::kRead,
         .json = [](R r) { return r.footer ? Flag(*r.footer) : std::string("null"); },
         .column = 8,
         .heading = "FOOTER",
         .cell = [](R r) { return std::string(!r.footer   ? "?"
                                              : *r.footer ? "yes"
                                                          : "no"); }},
        {.name = "profileBytes",
         .shown = InfoShown::kRead,
         .json = [](R r) { return std::to_string(r.info.profile.size()); },
         .column = 9,
         .heading = "PROFILE",
         .cell =
             [](R r) {
                 return r.info.profile.empty() ? std::string("none")
                                               : std::to_string(r.info.profile.size()) + " bytes";
             }},
        {.name = "imageType",
         .shown = InfoShown::kRead,
         .json =
             [](R r) {
                 return FromHeader(r, "null", [](H h) { return std::to_string(h.imageType); });
             }},
        {.name = "colorMap",
         .shown = InfoShown::kRead,
         .parts = "first length entryBits",
         .json =
             [](R r) {
                 return FromHeader(r, "null", [](H h) {
                     return "{\"first\": " + std::to_string(h.colorMapFirst) +
                            ", \"length\": " + std::to_string(h.colorMapLength) +
                            ", \"entryBits\": " + std::to_string(h.mapEntryBits) + "}";
                 });
             }},
        {.name = "alphaBits",
         .shown = InfoShown::kRead,
         .json =
             [](R r) {
                 return FromHeader(r, "null", [](H h) { return std::to_string(h.alphaBits()); });
             }},
        {.name = "idLength",
         .shown = InfoShown::kRead,
         .json =
             [](R r) {
                 return FromHeader(r, "null", [](H h) { return std::to_string(h.idLength); });
             }},
        {.name = "error",
         .shown = InfoShown::kFailed,
         .parts = "code message",
         .json =
             [](R r) {
                 return "{\"code\": " +
                        (r.failure->code ? std::to_string(*r.failure->code) : "null") +
                        ", \"message\": " + JsonString(r.failure->words) + "}";
             }},
    };
    return fields;
}

std::string InfoJson(const InfoReport& report) {
    std::string out = "{";
    for (const InfoField& field : InfoFields()) {
        const bool shown = field.shown == InfoShown::kAlways ||
                           (field.shown == InfoShown::kFailed) == report.failure.has_value();
        if (!shown) continue;
        out += std::string(out.size() > 1 ? ", " : "") + "\"" + field.name +
               "\": " + field.json(report);
    }
    return out + "}";
}

std::vector<const InfoField*> InfoColumns() {
    std::vector<const InfoField*> columns;
    for (const InfoField& field : InfoFields()) {
        if (field.column > 0) columns.push_back(&field);
    }
    std::sort(columns.begin(), columns.end(),
              [](const InfoField* a, const InfoField* b) { return a->column < b->column; });
    return columns;
}

std::string JsonString(const std::string& text) {
    return JsonText(text);
}

}  // namespace tgahost::cli
