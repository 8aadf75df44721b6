#include <cstring>
#include <span>

#include "plugin/format/tga/host/Buffers.h"
#include "plugin/format/tga/host/FileAccess.h"
#include "plugin/format/tga/host/ResultCodes.h"
#include "plugin/format/tga/read/InfoRecord.h"
#include "plugin/format/tga/read/TgaLayout.h"
#include "plugin/format/tga/write/EncodeRleRow.h"
#include "plugin/format/tga/write/Write.h"

namespace tga {
namespace {

constexpr uint16_t kProgressEveryRows = 32;
constexpr uint64_t kAlphaOfTwoPixels = 0xFF000000FF000000;  // the fourth byte of each pixel

// Only the handles of a successful write start, large enough for the row as it stands now,
// may be written through: the host may have changed the image or the options since. A handle
// whose size cannot be found is taken as write start made it.
bool HoldsRowBuffers(const HostFormatRecord* record, const TargaGlobals* globals,
                     int32_t rowBytes) {
    if (globals->writeRowHandle == nullptr || globals->writeRleHandle == nullptr) return false;
    if (rowBytes < 0) return false;
    auto holds = [record](HostHandle handle, int64_t bytes) {
        int32_t size = QueryHandleSize(record->handleSuite, handle);
        return size == 0 || size >= bytes;
    };
    return holds(globals->writeRowHandle, rowBytes) &&
           holds(globals->writeRleHandle, int64_t(rowBytes) * 2);
}

// Images without alpha are saved opaque.
void FillAlpha(std::span<uint8_t> row) {
    size_t offset = 0;
    for (; offset + 8 <= row.size(); offset += 8) {
        uint64_t twoPixels;
        std::memcpy(&twoPixels, &row[offset], 8);
        twoPixels |= kAlphaOfTwoPixels;
        std::memcpy(&row[offset], &twoPixels, 8);
    }
    if (offset < row.size()) row[offset + 3] = 0xFF;
}

// Moves the area down one row; true once the last row has been written. The sum is compared
// before it is narrowed, so that an image of 32767 rows ends after its last row too instead of
// asking the host for a row past the end.
bool AdvanceArea(HostFormatRecord* record) {
    const int32_t bottom = record->pixelArea.bottom + 1;
    record->pixelArea.top = record->pixelArea.bottom;
    record->pixelArea.bottom = int16_t(bottom);
    return bottom > record->rows;
}

int16_t WriteRows(HostFormatRecord* record, const TargaGlobals* globals, SaveOptions options,
                  GatheredWrites* file) {
    const int32_t channels = int32_t(options.channels);
    const int32_t columns = record->columns;
    const size_t rowBytes = size_t(columns) * size_t(channels);
    const bool fillAlpha = record->imageChannels == 3 && channels == 4;
    // The host fills the row where write start pointed pixels: the row handle's data.
    const std::span<uint8_t> row(static_cast<uint8_t*>(*globals->writeRowHandle), rowBytes);
    auto* encoded = static_cast<uint8_t*>(*globals->writeRleHandle);

    for (uint16_t remaining = uint16_t(record->rows); remaining > 0;) {
        --remaining;
        if (fillAlpha) FillAlpha(row);
        std::span<const uint8_t> bytes = row;
        if (options.rle) {
            const int32_t length =
                EncodeRleRow(encoded, uint32_t(rowBytes * 2), columns, channels, row.data());
            bytes = std::span<const uint8_t>(encoded, size_t(length));
        }
        if (int16_t code = GatherWrite(file, bytes.data(), uint32_t(bytes.size()))) return code;

        if (AdvanceArea(record)) return 0;
        if (record->showProgress != nullptr && remaining % kProgressEveryRows == 0) {
            record->showProgress(record->rows - remaining + 1, record->rows);
        }
        if (record->testAbort != nullptr && record->testAbort()) return kErrUserCanceled;
        // A host without the procedure cannot supply the next row.
        if (record->requestArea == nullptr) return kErrBadParameters;
        if (int16_t code = record->requestArea()) return code;
    }
    return 0;
}

}  // namespace

void WriteContinue(HostFormatRecord* record, TargaGlobals* globals, int16_t* resultSlot) {
    const SaveOptions options = GetSaveOptions(record);
    const int32_t rowBytes = record->columns * int32_t(options.channels);
    int16_t code = kErrBadParameters;
    if (HoldsRowBuffers(record, globals, rowBytes)) {
        // The rows go to the file in large blocks; whatever ended the loop, every row written
        // is in the file before the call returns. A failed write comes first: written row by
        // row, it would have ended the loop before anything that followed it.
        // Write start put the header at the start of the host's data: blocks after the first
        // fall on whole blocks from there.
        GatheredWrites file;
        BeginGatheredWrites(&file, GetFileHandle(record), kTgaHeaderSize);
        code = WriteRows(record, globals, options, &file);
        if (int16_t failure = EndGatheredWrites(&file)) code = failure;
    }
    record->pixels = nullptr;
    *resultSlot = code;
}

}  // namespace tga
