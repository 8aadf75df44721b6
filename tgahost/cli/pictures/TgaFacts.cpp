/*
 * Reads the header from the start of an open TGA file; a file too short for it yields nothing
 * instead of a partly filled header.
 */
#include "tgahost/cli/pictures/TgaFacts.h"

namespace tgahost::cli {

std::vector<uint8_t> ReadUpTo(sys::File file, size_t size, uint64_t offset) {
    std::vector<uint8_t> bytes(size);
    size_t got = 0;
    while (got < size) {
        int64_t moved = sys::ReadAt(file, bytes.data() + got, size - got, offset + got);
        // The end of the file and a failed read both end up here, leaving a shorter result.
        if (moved <= 0) break;
        got += size_t(moved);
    }
    bytes.resize(got);
    return bytes;
}

std::optional<TgaHeader> ReadTgaHeader(sys::File file) {
    std::vector<uint8_t> bytes = ReadUpTo(file, tga_header::kSize, 0);
    if (bytes.size() != tga_header::kSize) return std::nullopt;
    return DecodeTgaHeader(bytes.data());
}

}  // namespace tgahost::cli
