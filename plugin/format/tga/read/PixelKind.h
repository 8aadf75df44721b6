// What the format says of each kind of pixel the reader takes, one row a kind, keyed by image
// kind and depth. The header check accepts exactly these rows; read start, the row paths, the
// conversion, the run-length decoder and the save options read the row of the file's kind and
// never work from the depth. A new depth is a new row.
#pragma once

#include <cstdint>

#include "plugin/format/tga/host/HostFormatRecord.h"
#include "plugin/format/tga/read/TgaLayout.h"

namespace tga {

// How a file row becomes a host row; pixels stored right to left are reversed besides.
enum class PixelConversion : uint8_t {
    kCopy,        // the file's bytes are the host's
    kComplement,  // colour-map index k arrives as 255 - k, its place in the reversed palette
    kWiden16,     // a little-endian word of 5-bit fields becomes red, green, blue bytes
};

// How the rows of a file reach the host: straight from the file into the host row, through the
// read buffer and the conversion, or through the run-length decoder.
enum class RowPath : uint8_t { kDirect, kConverted, kRle };

// The host's plane map: where red, green and blue lie in a host pixel. Grey and indexed images
// leave the map to the host.
enum class PlaneOrder : uint8_t { kHostsOwn, kRedGreenBlue, kBlueGreenRed };

struct PixelKind {
    uint8_t imageKind;      // image type without its run-length bit
    uint8_t pixelDepth;     // bits per pixel in the header
    uint8_t fileBytes;      // a pixel in the file's rows
    uint8_t hostBytes;      // a pixel in the host's rows
    uint8_t channels;       // the host's planes
    uint16_t colorMode;     // the host's image mode
    PlaneOrder planes;      // the host's channel map
    uint8_t rleValueBytes;  // one pixel value of a run-length packet
    PixelConversion conversion;
    RowPath plainPath;  // uncompressed rows stored left to right
    uint8_t saveDepth;  // a later save of the image read: 24 or 32 bits; 0 where the read leaves
                        // the save options alone
};

// clang-format off
inline constexpr PixelKind kPixelKinds[] = {
//   kind                 depth file host channels mode               plane map                 RLE  conversion                  plain path           save
    {kTgaKindColorMapped, 8,    1,   1,   1,       kColorModeIndexed, PlaneOrder::kHostsOwn,     1,  PixelConversion::kComplement, RowPath::kConverted, 0},
    {kTgaKindTrueColor,   16,   2,   3,   3,       kColorModeRgb,     PlaneOrder::kRedGreenBlue, 2,  PixelConversion::kWiden16,    RowPath::kConverted, 24},
    {kTgaKindTrueColor,   24,   3,   3,   3,       kColorModeRgb,     PlaneOrder::kBlueGreenRed, 3,  PixelConversion::kCopy,       RowPath::kDirect,    24},
    {kTgaKindTrueColor,   32,   4,   4,   4,       kColorModeRgb,     PlaneOrder::kBlueGreenRed, 4,  PixelConversion::kCopy,       RowPath::kDirect,    32},
    {kTgaKindGrey,        8,    1,   1,   1,       kColorModeGrey,    PlaneOrder::kHostsOwn,     1,  PixelConversion::kCopy,       RowPath::kDirect,    0},
};
// clang-format on

// The row of a kind and depth; null for one the reader does not take.
constexpr const PixelKind* FindPixelKind(uint8_t imageKind, uint8_t pixelDepth) {
    for (const PixelKind& kind : kPixelKinds) {
        if (kind.imageKind == imageKind && kind.pixelDepth == pixelDepth) return &kind;
    }
    return nullptr;
}

// The path of every row of a file: run-length data go through the decoder whatever their kind,
// rows stored right to left through the conversion.
constexpr RowPath PathOf(const PixelKind& kind, bool isRle, bool rightToLeft) {
    if (isRle) return RowPath::kRle;
    return rightToLeft ? RowPath::kConverted : kind.plainPath;
}

// Bytes of a host row for a file row of `fileRowBytes` bytes.
constexpr uint32_t HostRowBytes(const PixelKind& kind, uint32_t fileRowBytes) {
    return fileRowBytes / kind.fileBytes * kind.hostBytes;
}

// What the reader's code can do with a row: the conversions and the decoder take these sizes,
// a row is read straight only when its bytes need no conversion, and a save writes 3 or 4
// channels.
constexpr bool RowIsReadable(const PixelKind& k) {
    const bool sizes = k.fileBytes >= 1 && k.fileBytes <= 4 && k.hostBytes == k.channels &&
                       k.rleValueBytes == k.fileBytes && k.fileBytes * 8 >= k.pixelDepth;
    const bool conversion = k.conversion == PixelConversion::kCopy ? k.hostBytes == k.fileBytes
                            : k.conversion == PixelConversion::kComplement
                                ? k.fileBytes == 1 && k.hostBytes == 1
                                : k.fileBytes == 2 && k.hostBytes == 3;
    const bool path = k.plainPath == RowPath::kConverted ||
                      (k.plainPath == RowPath::kDirect && k.conversion == PixelConversion::kCopy);
    const bool planes = (k.planes == PlaneOrder::kHostsOwn) == (k.colorMode != kColorModeRgb);
    const bool save = k.imageKind == kTgaKindTrueColor ? k.saveDepth == 24 || k.saveDepth == 32
                                                       : k.saveDepth == 0;
    return sizes && conversion && path && planes && save;
}

constexpr bool EveryRowIsReadable() {
    for (const PixelKind& kind : kPixelKinds) {
        if (!RowIsReadable(kind)) return false;
        if (FindPixelKind(kind.imageKind, kind.pixelDepth) != &kind) return false;  // one a key
    }
    return true;
}
static_assert(EveryRowIsReadable());

}  // namespace tga
