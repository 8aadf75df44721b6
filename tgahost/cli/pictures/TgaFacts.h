// What the host learns of a TGA file from bytes rather than from the plug-in's fields: the
// file's 18-byte header, and the info record that the plug-in leaves in the options handle.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "tgahost/cli/system/System.h"

namespace tgahost::cli {

inline constexpr uint8_t kFirstRleType = 9;    // image types from here on are run-length
inline constexpr uint8_t kTopToBottom = 0x20;  // descriptor bit: top row stored first
inline constexpr uint8_t kRightToLeft = 0x10;  // descriptor bit: rows stored right to left

struct TgaHeader {
    uint8_t imageType = 0;     // 1 to 3, plus 8 when run-length encoded
    uint8_t mapEntryBits = 0;  // bits of a colour-map entry
    uint8_t pixelDepth = 0;    // bits per pixel
    uint8_t descriptor = 0;
    bool rle() const { return imageType >= kFirstRleType; }
    bool topDown() const { return (descriptor & kTopToBottom) != 0; }
    bool rightToLeft() const { return (descriptor & kRightToLeft) != 0; }
};

// The header of the open file, or nothing when it is shorter than a header.
std::optional<TgaHeader> ReadTgaHeader(sys::File file);

// The info record, read by its stored layout: 54 bytes, signature "Vopt" at offset 48.
struct InfoRecordFacts {
    bool hasFooter = false;  // footerOffset (24) names a footer
};

// The record from the bytes of an options handle, or nothing when they are not the plug-in's.
std::optional<InfoRecordFacts> ReadInfoRecord(const std::vector<uint8_t>& record);

}  // namespace tgahost::cli
