// The header check's table of cases, shared by the plug-in's test of its header rules and the
// test that holds the host's statement of those rules against them.
#pragma once

#include <cstdint>
#include <vector>

#include "plugin/format/tga/read/TgaHeader.h"
#include "tests/support/LoadedPlugin.h"

namespace tgatest {

// A header of a 4 x 3 image of `type` and `depth`; colour-mapped types get a map of 256 24-bit
// entries.
inline tga::TgaHeader Header(uint8_t type, uint8_t depth) {
    tga::TgaHeader header{};
    header.imageType = type;
    header.pixelDepth = depth;
    header.width = 4;
    header.height = 3;
    if (type == 1 || type == 9) {
        header.colorMapType = 1;
        header.colorMapLength = 256;
        header.colorMapEntryBits = 24;
    }
    return header;
}

// Headers without a file, each with the first rule of the header check that it breaks and what
// the host is told of it: the header check's own table, which the host's statement of the same
// rules is held against too.
struct HeaderCase {
    const char* why;
    tga::TgaHeader header;
    tga::HeaderFault fault;  // the first rule broken
    int16_t code;            // what the host is told of it
};

inline std::vector<HeaderCase> HeaderCases() {
    using F = tga::HeaderFault;
    auto with = [](tga::TgaHeader header, auto change) {
        change(header);
        return header;
    };
    return {
        {"grey 8", Header(3, 8), F::kNone, 0},
        {"grey RLE 8", Header(11, 8), F::kNone, 0},
        {"true colour 16", Header(2, 16), F::kNone, 0},
        {"true colour RLE 24", Header(10, 24), F::kNone, 0},
        {"true colour 32", Header(2, 32), F::kNone, 0},
        {"colour-mapped 8", Header(1, 8), F::kNone, 0},
        {"colour-mapped RLE 8", Header(9, 8), F::kNone, 0},
        {"image type 0", Header(0, 8), F::kImageType, kErrCannotRead},
        {"image type 4", Header(4, 8), F::kImageType, kErrCannotRead},
        {"image type 8 is type 0 with the RLE bit", Header(8, 8), F::kImageType, kErrCannotRead},
        {"image type 12", Header(12, 8), F::kImageType, kErrCannotRead},
        {"image type 19 is not 11", Header(19, 8), F::kImageType, kErrCannotRead},
        {"colour map type 2", with(Header(2, 24), [](auto& h) { h.colorMapType = 2; }),
         F::kColorMapType, kErrCannotRead},
        {"map type before image type", with(Header(4, 8), [](auto& h) { h.colorMapType = 2; }),
         F::kColorMapType, kErrCannotRead},
        {"width 0", with(Header(2, 24), [](auto& h) { h.width = 0; }), F::kWidth, kErrCannotRead},
        {"width 30001", with(Header(2, 24), [](auto& h) { h.width = 30001; }), F::kWidth,
         kErrCannotRead},
        {"width 30000", with(Header(2, 24), [](auto& h) { h.width = 30000; }), F::kNone, 0},
        {"height with the top bit set", with(Header(2, 24), [](auto& h) { h.height = -1; }),
         F::kHeight, kErrCannotRead},
        {"type before size", with(Header(4, 8), [](auto& h) { h.width = 0; }), F::kImageType,
         kErrCannotRead},
        {"grey 16", Header(3, 16), F::kPixelDepth, kErrBadParameters},
        {"true colour 8", Header(2, 8), F::kPixelDepth, kErrBadParameters},
        {"true colour 15", Header(2, 15), F::kPixelDepth, kErrBadParameters},
        {"colour-mapped 16", Header(1, 16), F::kPixelDepth, kErrBadParameters},
        {"colour-mapped without a map", with(Header(1, 8), [](auto& h) { h.colorMapType = 0; }),
         F::kNoColorMap, kErrBadParameters},
        {"size before depth", with(Header(3, 16), [](auto& h) { h.height = 0; }), F::kHeight,
         kErrCannotRead},
        {"depth before the map", with(Header(1, 16), [](auto& h) { h.colorMapLength = 0; }),
         F::kPixelDepth, kErrBadParameters},
        {"a first index of 65535 is no negative index: no entry is read",
         with(Header(1, 8), [](auto& h) { h.colorMapFirst = 0xFFFF; }), F::kNone, 0},
        {"map length 0", with(Header(1, 8), [](auto& h) { h.colorMapLength = 0; }),
         F::kMapWithoutEntries, kErrCannotRead},
        {"map length 65535 is no negative length",
         with(Header(1, 8), [](auto& h) { h.colorMapLength = 0xFFFF; }), F::kNone, 0},
        {"8-bit entries after a first index of 32768",
         with(Header(1, 8),
              [](auto& h) {
                  h.colorMapFirst = 0x8000;
                  h.colorMapEntryBits = 8;
              }),
         F::kNone, 0},
        {"8-bit entries", with(Header(1, 8), [](auto& h) { h.colorMapEntryBits = 8; }),
         F::kMapEntrySize, kErrCannotRead},
        {"8-bit entries that no index below 256 uses",
         with(Header(1, 8),
              [](auto& h) {
                  h.colorMapFirst = 256;
                  h.colorMapEntryBits = 8;
              }),
         F::kNone, 0},
        {"entry size 0 leaves the map no bytes",
         with(Header(1, 8),
              [](auto& h) {
                  h.colorMapFirst = 256;
                  h.colorMapEntryBits = 0;
              }),
         F::kMapWithoutBytes, kErrCannotRead},
        {"15-bit entries", with(Header(9, 8), [](auto& h) { h.colorMapEntryBits = 15; }), F::kNone,
         0},
        {"a bad map on a true-colour image is skipped",
         with(Header(2, 24),
              [](auto& h) {
                  h.colorMapType = 1;
                  h.colorMapLength = 0;
                  h.colorMapEntryBits = 3;
              }),
         F::kNone, 0},
    };
}

}  // namespace tgatest
