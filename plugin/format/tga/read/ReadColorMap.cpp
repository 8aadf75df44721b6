#include "plugin/format/tga/host/FileAccess.h"
#include "plugin/format/tga/host/ResultCodes.h"
#include "plugin/format/tga/read/InfoRecord.h"
#include "plugin/format/tga/read/ReadSteps.h"
#include "plugin/format/tga/read/TgaLayout.h"

namespace tga {
namespace {

constexpr int kLargestEntryBytes = 4;

// Bytes of one entry, 0 for a size the reader does not take.
uint32_t EntryBytes(uint8_t entryBits) {
    switch (entryBits) {
        case 15:
        case 16:
            return 2;
        case 24:
            return 3;
        case 32:
            return 4;
        default:
            return 0;
    }
}

// Index k goes to position 255 - k, the pixel value that the reader delivers for k.
void StoreEntry(HostFormatRecord* record, int index, const uint8_t* entry, uint32_t entryBytes) {
    int position = kTgaColorMapIndexes - 1 - index;
    if (entryBytes == 2) {
        uint32_t word = uint32_t(entry[0]) | uint32_t(entry[1]) << 8;
        record->paletteRed[position] = ExpandFiveBits(word >> kTgaRedShift & kTgaFiveBits);
        record->paletteGreen[position] = ExpandFiveBits(word >> kTgaGreenShift & kTgaFiveBits);
        record->paletteBlue[position] = ExpandFiveBits(word & kTgaFiveBits);
        return;
    }
    record->paletteBlue[position] = entry[0];
    record->paletteGreen[position] = entry[1];
    record->paletteRed[position] = entry[2];
}

}  // namespace

int16_t ReadColorMap(TargaGlobals* globals) {
    HostFormatRecord* record = globals->record;
    const TargaInfoRecord* info = InfoRecordOf(record->optionsHandle);
    HostFileHandle file = GetFileHandle(record);
    // A map of no bytes has no offset, and the seek there fails.
    if (SeekTo(globals, info->colorMapOffset) != kNoErr) {
        return globals->result = kErrCannotRead;
    }
    // Entries whose index would pass 255 are never read.
    int first = globals->colorMapFirst;
    int count = first < kTgaColorMapIndexes ? kTgaColorMapIndexes - first : 0;
    if (globals->colorMapLength < count) count = globals->colorMapLength;
    if (count == 0) return globals->result;

    uint32_t entryBytes = EntryBytes(globals->colorMapEntryBits);

    // One read for all entries; those that arrived whole are kept even when the read falls short.
    uint8_t entries[kTgaColorMapIndexes * kLargestEntryBytes];
    uint32_t wanted = uint32_t(count) * entryBytes;
    uint32_t got = wanted;
    int16_t code = ReadExact(file, &got, entries);
    if (code != kNoErr && code != kErrEof) got = 0;  // a failed call delivered nothing
    for (uint32_t i = 0; (i + 1) * entryBytes <= got; ++i) {
        StoreEntry(record, first + int(i), entries + i * entryBytes, entryBytes);
    }
    if (code != kNoErr) globals->result = kErrCannotRead;
    return globals->result;
}

}  // namespace tga
