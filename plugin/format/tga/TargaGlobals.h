// The per-instance working state. The host keeps it in a handle between calls; it is zeroed
// when created and never again, so every field keeps its value until a handler overwrites it.
#pragma once

#include <cstdint>

#include "plugin/format/tga/host/HostFormatRecord.h"

namespace tga {

inline constexpr char kFooterSignature[] = "TRUEVISION-XFILE";
inline constexpr int kFooterSignatureLength = 16;

struct TargaGlobals {
    HostFormatRecord* record;  // the record of the current call
    int16_t result;            // result code of the current selector; failures are sticky
    uint32_t bufPos;           // read position inside readBuf
    uint32_t bufSize;          // capacity of readBuf, at most 0x20000
    uint32_t bytesLeft;        // pixel-data bytes not yet read from the file
    uint8_t* readBuf;
    HostBufferId readBufId;
    uint8_t* rowBuf;  // rows handed to the host as pixels
    HostBufferId rowBufId;
    uint8_t* carryBuf;  // run-length carry-over
    HostBufferId carryBufId;
    uint32_t fileRowBytes;  // width x bytes per pixel
    int16_t chunkRows;
    int16_t rowsInChunk;
    int16_t nextRow;  // first row of the next chunk
    uint8_t isRle;
    uint8_t rightToLeft;
    uint8_t bottomUp;
    uint8_t hasFooter;
    uint8_t pixelDepth;
    uint8_t descriptor;
    uint8_t imageKind;  // image type without the run-length bit: 1, 2 or 3
    uint8_t colorMapType;
    uint16_t colorMapFirst;   // unsigned, as the format stores it
    uint16_t colorMapLength;  // unsigned, as the format stores it
    uint8_t colorMapEntryBits;
    char footerSignature[kFooterSignatureLength + 1];
    int32_t carryCount;  // decoded bytes waiting in carryBuf
    int32_t carrySize;
    uint32_t iccOffset;  // file offset of the developer tag 20 data
    int32_t iccSize;
    HostHandle iccHandle;
    HostHandle writeRleHandle;  // the writer's encoded row
    HostHandle writeRowHandle;  // the row the host fills
};

// Records a failure; a later success never clears it, so a run of reads is tested once.
inline void RecordFailure(TargaGlobals* globals, int16_t code) {
    if (code != 0) globals->result = code;
}

}  // namespace tga
