// What the host learns of a TGA file from its bytes rather than from the plug-in's fields: the
// file's header, read by the layout the kit states.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "tgahost/cli/system/System.h"
#include "tgahost/kit/TgaFile.h"

namespace tgahost::cli {

// Up to `size` bytes from `offset` of the open file: fewer only where the file ends or a read
// fails. A read may move fewer bytes than asked, so it is asked again for the rest.
std::vector<uint8_t> ReadUpTo(sys::File file, size_t size, uint64_t offset);

// The header of the open file, or nothing when it is shorter than a header.
std::optional<TgaHeader> ReadTgaHeader(sys::File file);

// A colour-mapped read delivers the file's index k as the value 255 - k, and puts the colour of
// index k at position 255 - k of the host's palette, where that value finds it: the file's index
// of a value delivered, or the position of an index.
inline uint8_t FileIndexOf(uint8_t value) {
    return uint8_t(kTgaColorMapIndexes - 1 - value);
}

// What the host knows of a TGA source from its header: whether it is compressed; whether its
// colour map holds alpha, which the host's palette cannot take; whether its 16-bit pixels carry
// the 1 bit of alpha that the descriptor gives them, which the reader leaves out; and the
// indexes that its colour map gives entries for, at most 0 to 255.
struct TgaSourceFacts {
    bool rle = false;
    bool mapAlpha = false;
    bool pixelAlpha = false;
    int mapFirst = 0;
    int mapEnd = 0;  // past the last index given; 0 when it gives none
};
TgaSourceFacts LookAtTga(sys::File file);

}  // namespace tgahost::cli
