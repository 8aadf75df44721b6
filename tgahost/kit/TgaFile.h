// A TGA file and the plug-in's info record as the host reads them, by byte offsets: the host's one
// description of both, for the program and the tests. It is stated apart from the plug-in's own
// headers on purpose, so that a layout mistake on either side shows up.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "tgahost/kit/ResultCodes.h"

namespace tgahost {

// The file's 18-byte header at offset 0; 16-bit numbers are little-endian.
namespace tga_header {
inline constexpr size_t kIdLength = 0;      // image ID bytes after the header
inline constexpr size_t kColorMapType = 1;  // 0 none, 1 present
inline constexpr size_t kImageType = 2;     // 1 to 3, plus 8 when run-length encoded
inline constexpr size_t kFirstEntry = 3;    // first colour-map index stored, 16 bits
inline constexpr size_t kMapLength = 5;     // colour-map entries stored, 16 bits
inline constexpr size_t kEntryBits = 7;     // bits per colour-map entry
inline constexpr size_t kXOrigin = 8;       // 16 bits, not used by the reader
inline constexpr size_t kYOrigin = 10;      // 16 bits, not used by the reader
inline constexpr size_t kWidth = 12;        // columns, 16 bits
inline constexpr size_t kHeight = 14;       // rows, 16 bits
inline constexpr size_t kPixelDepth = 16;   // bits per pixel
inline constexpr size_t kDescriptor = 17;   // alpha bits, pixel and row order
inline constexpr size_t kSize = 18;
static_assert(kDescriptor + 1 == kSize, "the descriptor is the header's last byte");
}  // namespace tga_header

inline constexpr uint8_t kTgaFirstRleType = 9;     // image types from here on are run-length
inline constexpr uint8_t kTgaRleTypeOffset = 8;    // run-length types are the plain ones plus 8
inline constexpr uint8_t kTgaKindColorMapped = 1;  // image type without its run-length bit
inline constexpr uint8_t kTgaKindTrueColor = 2;
inline constexpr uint8_t kTgaKindGrey = 3;
inline constexpr uint8_t kTgaRightToLeft = 0x10;    // descriptor bit: rows stored right to left
inline constexpr uint8_t kTgaTopToBottom = 0x20;    // descriptor bit: top row stored first
inline constexpr uint8_t kTgaAlphaBitsMask = 0x0F;  // descriptor bits: alpha bits per pixel
inline constexpr int kTgaLargestDimension = 30000;  // widest and tallest image read or written
inline constexpr int kTgaColorMapIndexes = 256;     // indexes an 8-bit pixel can name

// The TGA 2.0 footer: the last 26 bytes of the file.
inline constexpr size_t kTgaFooterSize = 26;
inline constexpr size_t kFooterExtensionOffset = 0;  // 32 bits, 0 when there is none
inline constexpr size_t kFooterDeveloperOffset = 4;  // 32 bits, 0 when there is none
inline constexpr size_t kFooterSignature = 8;        // 16 characters, then "." and a zero
inline constexpr char kTgaFooterSignature[] = "TRUEVISION-XFILE";
inline constexpr uint16_t kTgaIccProfileTag = 20;  // developer tag whose data is an ICC profile
inline constexpr size_t kDeveloperEntrySize = 10;  // tag 16 bits, offset and size 32 bits each
inline constexpr uint16_t kTgaExtensionAreaSize = 495;  // the extension area's first field holds it

// The info record that the plug-in leaves in the options handle: 54 bytes, fields aligned to 2.
namespace info_record {
inline constexpr size_t kFileSize = 0;
inline constexpr size_t kImageIdOffset = 4;
inline constexpr size_t kColorMapOffset = 8;
inline constexpr size_t kImageDataOffset = 12;
inline constexpr size_t kDeveloperDirOffset = 16;
inline constexpr size_t kExtensionOffset = 20;
inline constexpr size_t kFooterOffset = 24;  // kNoOffset without footer
inline constexpr size_t kImageIdLength = 28;
inline constexpr size_t kColorMapBytes = 30;
inline constexpr size_t kImageDataBytes = 34;
inline constexpr size_t kDeveloperAreaBytes = 38;
inline constexpr size_t kExtensionAreaBytes = 42;
inline constexpr size_t kOptionsChosen = 46;
inline constexpr size_t kBitsPerPixel = 47;  // the save depth
inline constexpr size_t kSignature = 48;     // "Vopt" in reading order
inline constexpr size_t kRleCompression = 52;
inline constexpr size_t kSize = 54;
inline constexpr char kSignatureText[] = "Vopt";
inline constexpr uint32_t kNoOffset = 0xFFFFFFFF;
static_assert(kImageIdLength + 2 == kColorMapBytes, "a reserved byte after the ID length");
static_assert(kSignature + 4 == kRleCompression && kRleCompression + 2 == kSize,
              "the RLE flag and a reserved byte end the record");
}  // namespace info_record

// The record's earlier layout, 60 bytes with 4-byte fields on 4-byte boundaries, which the plug-in
// converts when a host hands it one. The fields before the ID length lie as in the current one.
namespace old_info_record {
inline constexpr size_t kColorMapBytes = 32;  // three reserved bytes after the ID length
inline constexpr size_t kOptionsChosen = 48;
inline constexpr size_t kBitsPerPixel = 49;
inline constexpr size_t kSignature = 52;  // after two reserved bytes
inline constexpr size_t kRleCompression = 56;
inline constexpr size_t kSize = 60;  // three reserved bytes end it
}  // namespace old_info_record

// How the reader takes the rows of a file, and how a file cut short inside its pixel data fails
// on each way: rows whose file bytes are the host's are read straight from the file, whose end
// ends them with kErrEof; rows that need converting go through the read buffer, and run-length
// data through the decoder, both failing with kErrReadData once the pixel data's budget is used
// up. Pixel data that end at a footer or an area it names fail with kErrReadData on every way.
namespace row_path {
enum class Path : uint8_t { kNone, kDirect, kConverted, kRle };

struct KindPath {
    uint8_t kind;       // image type without its run-length bit
    uint8_t depth;      // bits per pixel
    uint8_t fileBytes;  // a pixel in the file's rows, and a run-length packet's value
    Path plain;         // uncompressed rows stored left to right
};
// clang-format off
inline constexpr KindPath kKindPaths[] = {
    {kTgaKindColorMapped, 8,  1, Path::kConverted},  // indexes complemented
    {kTgaKindTrueColor,   16, 2, Path::kConverted},  // 5-bit fields widened to bytes
    {kTgaKindTrueColor,   24, 3, Path::kDirect},
    {kTgaKindTrueColor,   32, 4, Path::kDirect},
    {kTgaKindGrey,        8,  1, Path::kDirect},
};
// clang-format on

// The row of a kind and depth; null for one that the reader does not take.
constexpr const KindPath* FindKindPath(uint8_t kind, uint8_t depth) {
    for (const KindPath& row : kKindPaths) {
        if (row.kind == kind && row.depth == depth) return &row;
    }
    return nullptr;
}

// The path of every row of a file; kNone for a kind and depth that the reader does not take.
constexpr Path PathOf(uint8_t kind, uint8_t depth, bool rle, bool rightToLeft) {
    const KindPath* row = FindKindPath(kind, depth);
    if (row == nullptr) return Path::kNone;
    if (rle) return Path::kRle;
    return rightToLeft ? Path::kConverted : row->plain;
}

// Bytes of a pixel in the file; 0 for a kind and depth that the reader does not take.
constexpr uint32_t FileBytesOf(uint8_t kind, uint8_t depth) {
    const KindPath* row = FindKindPath(kind, depth);
    return row ? row->fileBytes : 0;
}

// Bytes of the deepest pixel of the table.
constexpr uint32_t LargestFileBytes() {
    uint32_t largest = 0;
    for (const KindPath& row : kKindPaths)
        largest = row.fileBytes > largest ? row.fileBytes : largest;
    return largest;
}

// The reader's code for pixel data that end with the file before the image is complete.
constexpr int16_t TruncationCode(Path path) {
    return path == Path::kDirect ? kErrEof : kErrReadData;
}
}  // namespace row_path

// What the plug-in's reader asks of a host, by which a host judges the buffers it is asked for.
namespace reader {
inline constexpr uint32_t kChunkTarget = 0x10000;     // bytes of rows per read-continue, or one row
inline constexpr uint32_t kReadBufferSize = 0x20000;  // most bytes of pixel data it holds at once
inline constexpr uint32_t kLargestRowBytes = 0x20000;  // widest file row or carry buffer it takes
inline constexpr uint32_t kLongestCarry = 127;  // pixels of one packet that run past a full row
inline constexpr uint32_t kLargestPixelBytes = row_path::LargestFileBytes();  // the deepest pixel
// The carry buffer of a run-length file: the longest carry of the deepest pixel, then a row.
inline constexpr uint32_t kCarryPacketBytes = kLongestCarry * kLargestPixelBytes;
}  // namespace reader

inline uint16_t TgaU16(const uint8_t* bytes) {
    return uint16_t(bytes[0] | bytes[1] << 8);
}
inline uint32_t TgaU32(const uint8_t* bytes) {
    return uint32_t(TgaU16(bytes)) | uint32_t(TgaU16(bytes + 2)) << 16;
}

// The header's fields as stored; signed readings are the reader's business.
struct TgaHeader {
    uint8_t idLength = 0;
    uint8_t colorMapType = 0;
    uint8_t imageType = 0;
    uint16_t colorMapFirst = 0;
    uint16_t colorMapLength = 0;
    uint8_t mapEntryBits = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t pixelDepth = 0;
    uint8_t descriptor = 0;

    bool rle() const { return imageType >= kTgaFirstRleType; }
    // The image type without its run-length bit: 1 colour-mapped, 2 true colour, 3 grey.
    uint8_t kind() const { return rle() ? uint8_t(imageType - kTgaRleTypeOffset) : imageType; }
    bool topDown() const { return (descriptor & kTgaTopToBottom) != 0; }
    bool rightToLeft() const { return (descriptor & kTgaRightToLeft) != 0; }
    int alphaBits() const { return descriptor & kTgaAlphaBitsMask; }
};

inline row_path::Path RowPathOf(const TgaHeader& header) {
    return row_path::PathOf(header.kind(), header.pixelDepth, header.rle(), header.rightToLeft());
}

// Bytes of one of the file's pixels; 0 for a kind and depth that the reader does not take.
inline uint32_t PixelFileBytes(const TgaHeader& header) {
    return row_path::FileBytesOf(header.kind(), header.pixelDepth);
}

// `bytes` holds tga_header::kSize bytes.
inline TgaHeader DecodeTgaHeader(const uint8_t* bytes) {
    using namespace tga_header;
    TgaHeader header;
    header.idLength = bytes[kIdLength];
    header.colorMapType = bytes[kColorMapType];
    header.imageType = bytes[kImageType];
    header.colorMapFirst = TgaU16(bytes + kFirstEntry);
    header.colorMapLength = TgaU16(bytes + kMapLength);
    header.mapEntryBits = bytes[kEntryBits];
    header.width = TgaU16(bytes + kWidth);
    header.height = TgaU16(bytes + kHeight);
    header.pixelDepth = bytes[kPixelDepth];
    header.descriptor = bytes[kDescriptor];
    return header;
}

// The header that the plug-in's writer emits for a save of columns x rows at `depth` bits, 24 or
// 32: no image ID and no colour map, true colour raw or run-length encoded, the top row first,
// and 8 alpha bits at 32 bits.
inline std::array<uint8_t, tga_header::kSize> WrittenTgaHeader(int columns, int rows, int depth,
                                                               bool rle) {
    using namespace tga_header;
    constexpr uint8_t kAlphaBits = 8;
    std::array<uint8_t, kSize> header{};
    header[kImageType] = uint8_t(kTgaKindTrueColor + (rle ? kTgaRleTypeOffset : 0));
    header[kWidth] = uint8_t(columns);
    header[kWidth + 1] = uint8_t(columns >> 8);
    header[kHeight] = uint8_t(rows);
    header[kHeight + 1] = uint8_t(rows >> 8);
    header[kPixelDepth] = uint8_t(depth);
    header[kDescriptor] = uint8_t(kTgaTopToBottom | (depth == 32 ? kAlphaBits : 0));
    return header;
}

// An info record's bytes read by the stored layout; valid() when they are the plug-in's record.
class InfoRecordView {
  public:
    InfoRecordView(const uint8_t* bytes, size_t size) : bytes_(bytes), size_(size) {}

    bool valid() const {
        return bytes_ != nullptr && size_ == info_record::kSize &&
               std::memcmp(bytes_ + info_record::kSignature, info_record::kSignatureText, 4) == 0;
    }
    uint32_t U32(size_t offset) const { return TgaU32(bytes_ + offset); }
    uint8_t U8(size_t offset) const { return bytes_[offset]; }
    bool hasFooter() const { return U32(info_record::kFooterOffset) != info_record::kNoOffset; }

  private:
    const uint8_t* bytes_;
    size_t size_;
};

}  // namespace tgahost
