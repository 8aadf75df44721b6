#include "tgahost/cli/pictures/TgaFacts.h"

#include <cstring>

namespace tgahost::cli {
namespace {

constexpr int kHeaderSize = 18;
constexpr int kHeaderImageType = 2;
constexpr int kHeaderEntryBits = 7;
constexpr int kHeaderPixelDepth = 16;
constexpr int kHeaderDescriptor = 17;

constexpr size_t kRecordSize = 54;
constexpr int kRecordFooterOffset = 24;  // 0xFFFFFFFF without footer
constexpr int kRecordSignature = 48;     // "Vopt" in reading order
constexpr uint32_t kNoOffset = 0xFFFFFFFF;

}  // namespace

std::optional<TgaHeader> ReadTgaHeader(sys::File file) {
    uint8_t bytes[kHeaderSize];
    if (sys::ReadAt(file, bytes, sizeof bytes, 0) != int64_t(sizeof bytes)) return std::nullopt;
    TgaHeader header;
    header.imageType = bytes[kHeaderImageType];
    header.mapEntryBits = bytes[kHeaderEntryBits];
    header.pixelDepth = bytes[kHeaderPixelDepth];
    header.descriptor = bytes[kHeaderDescriptor];
    return header;
}

std::optional<InfoRecordFacts> ReadInfoRecord(const std::vector<uint8_t>& record) {
    if (record.size() != kRecordSize) return std::nullopt;
    if (std::memcmp(record.data() + kRecordSignature, "Vopt", 4) != 0) return std::nullopt;
    uint32_t footerOffset = 0;
    for (int i = 3; i >= 0; --i)
        footerOffset = footerOffset << 8 | record[kRecordFooterOffset + i];
    InfoRecordFacts facts;
    facts.hasFooter = footerOffset != kNoOffset;
    return facts;
}

}  // namespace tgahost::cli
