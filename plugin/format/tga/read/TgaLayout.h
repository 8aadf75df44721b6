// The numbers of the TGA file format as the reader and the writer use them, and the reader's
// own limits.
#pragma once

#include <cstdint>

namespace tga {

// File layout.
inline constexpr uint32_t kTgaHeaderSize = 18;     // header at offset 0; the image ID follows
inline constexpr uint32_t kTgaFooterSize = 26;     // the last bytes of a TGA 2.0 file
inline constexpr uint8_t kTgaFooterDot = 0x2E;     // the byte after the footer signature
inline constexpr uint16_t kTgaIccProfileTag = 20;  // developer tag whose data is an ICC profile
inline constexpr uint16_t kTgaExtensionAreaSize = 495;  // the extension area's first field holds it
inline constexpr uint32_t kTgaDeveloperEntrySize = 10;  // tag 16 bits, offset and size 32 bits each
inline constexpr uint32_t kTgaSmallestFile = 18;        // a header and nothing else
inline constexpr int16_t kTgaLargestDimension = 30000;  // widest and tallest image read

// Header byte offsets; 16-bit numbers are little-endian.
inline constexpr int kHeaderIdLength = 0;      // image ID bytes after the header
inline constexpr int kHeaderColorMapType = 1;  // 0 none, 1 present
inline constexpr int kHeaderImageType = 2;     // 1 to 3, plus 8 when run-length encoded
inline constexpr int kHeaderFirstEntry = 3;    // first colour-map index stored, 16 bits
inline constexpr int kHeaderMapLength = 5;     // colour-map entries stored, 16 bits
inline constexpr int kHeaderEntryBits = 7;     // bits per colour-map entry
inline constexpr int kHeaderWidth = 12;        // columns, 16 bits
inline constexpr int kHeaderHeight = 14;       // rows, 16 bits
inline constexpr int kHeaderPixelDepth = 16;   // bits per pixel
inline constexpr int kHeaderDescriptor = 17;   // origin and alpha bits

// Header values.
inline constexpr uint8_t kTgaRleTypeOffset = 8;    // run-length types are the plain ones plus 8
inline constexpr uint8_t kTgaFirstRleType = 9;     // image types from here on are run-length
inline constexpr uint8_t kTgaKindColorMapped = 1;  // image type without its run-length bit
inline constexpr uint8_t kTgaKindTrueColor = 2;
inline constexpr uint8_t kTgaKindGrey = 3;
inline constexpr uint8_t kTgaTrueColorRle = 10;    // the writer's run-length image type
inline constexpr uint8_t kTgaColorMapPresent = 1;  // colour map type of a file with a map
inline constexpr int kTgaColorMapIndexes = 256;    // indexes an 8-bit pixel can name
inline constexpr uint8_t kTgaRightToLeft = 0x10;   // descriptor bit: rows stored right to left
inline constexpr uint8_t kTgaTopToBottom = 0x20;   // descriptor bit: top row stored first
inline constexpr uint8_t kTgaAlphaBits8 = 0x08;    // descriptor bits: 8 alpha bits per pixel

// Run-length packets: a header byte, then one pixel for a run or n pixels for a raw packet.
inline constexpr uint8_t kTgaRunPacket = 0x80;    // header bit: one pixel value repeated
inline constexpr uint8_t kTgaPacketCount = 0x7F;  // header bits: pixel count less one
inline constexpr int32_t kTgaLongestCarry = 127;  // pixels of one packet beyond a full row
inline constexpr int32_t kTgaPacketPixels = 128;  // most pixels in one packet

// 15- and 16-bit pixels and colour-map entries: a little-endian word of 5-bit fields.
inline constexpr int kTgaRedShift = 10;
inline constexpr int kTgaGreenShift = 5;
inline constexpr uint32_t kTgaFiveBits = 0x1F;

// The reader's working sizes.
inline constexpr uint32_t kChunkTarget = 0x10000;       // bytes of host rows per read-continue
inline constexpr uint32_t kReadBufferSize = 0x20000;    // most pixel-data bytes one fill reads
inline constexpr uint32_t kProfilePieceSize = 0x20000;  // most profile bytes one file read takes
inline constexpr uint32_t kLargestRowBytes = 0x20000;   // file row or carry buffer read at most
inline constexpr int32_t kResolution72 = 0x480000;      // 72 pixels per inch, 16.16 fixed point

// A 5-bit colour value widened to 8 bits by repeating its top bits: 0 -> 0, 16 -> 132, 31 -> 255.
constexpr uint8_t ExpandFiveBits(uint32_t value) {
    return uint8_t(value << 3 | value >> 2);
}

}  // namespace tga
