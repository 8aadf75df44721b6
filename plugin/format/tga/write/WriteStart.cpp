#include <cstring>

#include "plugin/format/tga/host/FileAccess.h"
#include "plugin/format/tga/host/ResultCodes.h"
#include "plugin/format/tga/read/InfoRecord.h"
#include "plugin/format/tga/read/TgaLayout.h"
#include "plugin/format/tga/write/Write.h"

namespace tga {
namespace {

// The host channels in file byte order: blue, green, red, alpha. All four are set even when
// three are written.
constexpr int16_t kFileChannelMap[4] = {2, 1, 0, 3};

// True colour with its origin at the top left; everything a TGA may carry beyond the pixels
// is left out.
void FillHeader(uint8_t (&header)[kTgaHeaderSize], const HostFormatRecord* record,
                SaveOptions options) {
    std::memset(header, 0, sizeof header);
    header[kHeaderImageType] = options.rle ? kTgaTrueColorRle : kTgaKindTrueColor;
    const uint16_t width = uint16_t(record->columns);
    const uint16_t height = uint16_t(record->rows);
    header[kHeaderWidth] = uint8_t(width);
    header[kHeaderWidth + 1] = uint8_t(width >> 8);
    header[kHeaderHeight] = uint8_t(height);
    header[kHeaderHeight + 1] = uint8_t(height >> 8);
    header[kHeaderPixelDepth] = uint8_t(options.channels * 8);
    header[kHeaderDescriptor] =
        options.channels == 4 ? kTgaTopToBottom | kTgaAlphaBits8 : kTgaTopToBottom;
}

// One whole row at a time, its pixels interleaved in the file's byte order.
void DescribeRow(HostFormatRecord* record, int32_t channels) {
    record->pixelArea = HostRect{0, 0, 1, record->columns};
    record->firstChannel = 0;
    record->lastChannel = int16_t(channels - 1);
    record->pixelStride = int16_t(channels);
    record->rowStride = channels * record->columns;
    record->channelStride = 1;
    std::memcpy(record->channelMap, kFileChannelMap, sizeof kFileChannelMap);
}

// A negative size cannot be a handle's; it is refused as the host would refuse it.
HostHandle NewHandle(const HostFormatRecord* record, int32_t size) {
    return size < 0 ? nullptr : record->handleSuite->newHandle(size);
}

}  // namespace

void WriteStart(HostFormatRecord* record, TargaGlobals* globals, int16_t* resultSlot) {
    const SaveOptions options = GetSaveOptions(record);
    const int32_t channels = int32_t(options.channels);
    ReleaseWriteHandles(record, globals);

    uint8_t header[kTgaHeaderSize];
    FillHeader(header, record, options);
    uint32_t count = kTgaHeaderSize;
    if (int16_t code = WriteExact(GetFileHandle(record), &count, header)) {
        *resultSlot = code;
        return;
    }
    DescribeRow(record, channels);

    // The encoded row may take up to columns x (1 + channels) bytes; twice the row is enough.
    globals->writeRleHandle = NewHandle(record, record->columns * channels * 2);
    if (globals->writeRleHandle == nullptr) {
        *resultSlot = kErrMemFull;
        return;
    }
    globals->writeRowHandle = NewHandle(record, record->pixelStride * record->columns);
    if (globals->writeRowHandle == nullptr) {
        // A failed start leaves nothing that a write continue could use.
        ReleaseWriteHandles(record, globals);
        *resultSlot = kErrMemFull;
        return;
    }
    record->pixels = *globals->writeRowHandle;
    *resultSlot = 0;
}

}  // namespace tga
