#include "plugin/format/tga/host/FileAccess.h"
#include "plugin/format/tga/host/ResultCodes.h"
#include "plugin/format/tga/read/Read.h"
#include "plugin/format/tga/read/ReadSteps.h"

namespace tga {
namespace {

// The procedures are optional to a host; a missing abort test never stops the read.
bool AbortRequested(const HostFormatRecord* record) {
    return record->testAbort != nullptr && record->testAbort() != 0;
}

void ReportProgress(const HostFormatRecord* record, int16_t done) {
    if (record->showProgress != nullptr) record->showProgress(done, record->rows);
}

// An uncompressed row taken through the read buffer: converted where it lies when the buffer
// holds all of it, else gathered at the end of the host row first.
void TakeConvertedRow(TargaGlobals* globals, const PixelKind& kind, uint8_t* hostRow) {
    uint32_t rowBytes = globals->fileRowBytes;
    if (globals->bufPos <= globals->bufSize && globals->bufSize - globals->bufPos >= rowBytes) {
        ConvertRow(globals, kind, globals->readBuf + globals->bufPos, hostRow);
        globals->bufPos += rowBytes;
        return;
    }
    uint8_t* gathered = hostRow + (HostRowBytes(kind, rowBytes) - rowBytes);
    if (!TakePixelBytes(globals, gathered, rowBytes)) return;
    ConvertRowInPlace(globals, kind, hostRow);
}

}  // namespace

void ReadContinue(TargaGlobals* globals) {
    HostFormatRecord* record = globals->record;
    if (record->profileHandle != nullptr) {
        record->profileHandle = nullptr;
        record->profileSize = 0;
    }

    int16_t rowsInChunk = int16_t(record->rows - globals->nextRow);
    if (rowsInChunk > globals->chunkRows) rowsInChunk = globals->chunkRows;
    globals->rowsInChunk = rowsInChunk;
    // Without a rows buffer, or a kind the reader takes, nothing can be delivered: read start
    // did not succeed.
    const PixelKind* kind = PixelKindOf(globals);
    if (rowsInChunk <= 0 || globals->rowBufId == nullptr || kind == nullptr) {
        record->pixels = nullptr;
        return;
    }

    const int32_t rowStride = record->rowStride;
    uint8_t* position;
    int32_t step;
    if (globals->bottomUp) {
        record->pixelArea.bottom = int16_t(record->rows - globals->nextRow);
        record->pixelArea.top = int16_t(record->pixelArea.bottom - rowsInChunk);
        position = globals->rowBuf + int64_t(rowsInChunk - 1) * rowStride;
        step = -rowStride;
    } else {
        record->pixelArea.top = globals->nextRow;
        record->pixelArea.bottom = int16_t(globals->nextRow + rowsInChunk);
        position = globals->rowBuf;
        step = rowStride;
    }

    // The path is the same for every row of the image.
    const RowPath path = PathOf(*kind, globals->isRle != 0, globals->rightToLeft != 0);
    if (path == RowPath::kDirect) {
        // Rows stored top to bottom lie in the rows buffer as in the file, so the chunk is one
        // read; a short read leaves the same bytes and code as row by row.
        if (step == int32_t(globals->fileRowBytes)) {
            if (!ReadPixelBytes(globals, position, uint32_t(rowsInChunk) * globals->fileRowBytes))
                return;
        } else {
            for (int16_t i = 0; i < rowsInChunk; ++i) {
                if (!ReadPixelBytes(globals, position, globals->fileRowBytes)) return;
                position += step;
            }
        }
        globals->nextRow = int16_t(globals->nextRow + rowsInChunk);
        ReportProgress(record, globals->nextRow);
        if (AbortRequested(record)) globals->result = kErrUserCanceled;
        return;
    }

    for (int16_t i = 0; i < rowsInChunk; ++i) {
        if (AbortRequested(record)) {
            globals->result = kErrUserCanceled;
            return;
        }
        if (path == RowPath::kRle) {
            DecodeRleRow(globals, *kind, position);
        } else {
            TakeConvertedRow(globals, *kind, position);
        }
        if (globals->result != kNoErr) return;
        globals->nextRow = int16_t(globals->nextRow + 1);
        ReportProgress(record, globals->nextRow);
        position += step;
    }
}

}  // namespace tga
