/*
 * Reads the start of an open TGA file and works out from its header the facts that a conversion
 * needs. LookAtTga goes through ReadTgaHeader, which takes its bytes from ReadUpTo; a short or
 * unreadable file leaves the facts at their defaults.
 */
#include "tgahost/cli/formats/tga/TgaFacts.h"

#include <algorithm>

namespace tgahost::cli {

std::vector<uint8_t> ReadUpTo(sys::File file, size_t size, uint64_t offset) {
    std::vector<uint8_t> bytes(size);
    size_t got = 0;
    while (got < size) {
        int64_t moved = sys::ReadAt(file, bytes.data() + got, size - got, offset + got);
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

TgaSourceFacts LookAtTga(sys::File file) {
    TgaSourceFacts facts;
    std::optional<TgaHeader> header = ReadTgaHeader(file);
    if (!header) return facts;
    facts.rle = header->rle();
    const bool mapped = header->kind() == kTgaKindColorMapped;
    // Entries of 32 bits count as holding alpha whatever the descriptor says; 16-bit ones only
    // when it gives alpha bits.
    facts.mapAlpha = mapped && (header->mapEntryBits == 32 ||
                                (header->mapEntryBits == 16 && header->alphaBits() > 0));
    facts.pixelAlpha =
        header->kind() == kTgaKindTrueColor && header->pixelDepth == 16 && header->alphaBits() > 0;
    // The reader takes the entries for indexes up to 255 and passes over the rest.
    if (mapped && header->colorMapFirst < kTgaColorMapIndexes) {
        facts.mapFirst = header->colorMapFirst;
        // The sum is made in int and cut at 256: first 200 and length 100 give an end of 256, not
        // 300.
        facts.mapEnd = std::min(int(header->colorMapFirst) + int(header->colorMapLength),
                                int(kTgaColorMapIndexes));
    }
    return facts;
}

}  // namespace tgahost::cli
