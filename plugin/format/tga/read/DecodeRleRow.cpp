#include <cstring>

#include "plugin/format/tga/host/ResultCodes.h"
#include "plugin/format/tga/read/ReadSteps.h"
#include "plugin/format/tga/read/TgaLayout.h"

namespace tga {
namespace {

// Packet headers and run values are a few bytes each; most come straight out of the buffer.
inline bool Take(TargaGlobals* globals, uint8_t* destination, uint32_t count) {
    if (globals->bufSize - globals->bufPos >= count && globals->bufPos <= globals->bufSize) {
        std::memcpy(destination, globals->readBuf + globals->bufPos, count);
        globals->bufPos += count;
        return true;
    }
    return TakePixelBytes(globals, destination, count);
}

// Writes the first copy of the value, then doubles what is written until the run is complete.
void ExpandRun(uint8_t* run, uint32_t valueBytes, uint32_t runBytes) {
    uint32_t written = valueBytes;
    while (written < runBytes) {
        uint32_t piece = written < runBytes - written ? written : runBytes - written;
        std::memcpy(run + written, run, piece);
        written += piece;
    }
}

}  // namespace

void DecodeRleRow(TargaGlobals* globals, uint8_t* hostRow) {
    const int32_t pixelBytes = globals->pixelDepth / 8;
    const int32_t rowBytes = int32_t(globals->fileRowBytes);
    int32_t total = globals->carryCount;
    uint8_t* write = globals->carryBuf + total;

    // A packet is only begun while less than a row is decoded, so the carry buffer holds at
    // most one row less a pixel plus one packet.
    while (total < rowBytes) {
        uint8_t header = 0;
        if (!Take(globals, &header, 1)) return;
        int32_t count = (header & kTgaPacketCount) + 1;
        int32_t packetBytes = count * pixelBytes;
        total += packetBytes;
        globals->carryCount = total;
        if (total > globals->carrySize) {
            globals->result = kErrCannotRead;
            return;
        }
        if (header & kTgaRunPacket) {
            if (!Take(globals, write, uint32_t(pixelBytes))) return;
            ExpandRun(write, uint32_t(pixelBytes), uint32_t(packetBytes));
        } else if (!Take(globals, write, uint32_t(packetBytes))) {
            return;
        }
        write += packetBytes;
    }

    ConvertRow(globals, globals->carryBuf, hostRow);
    int32_t leftover = total - rowBytes;
    globals->carryCount = 0;
    if (leftover > 0) {
        std::memmove(globals->carryBuf, globals->carryBuf + rowBytes, size_t(leftover));
        globals->carryCount = leftover;
    }
}

}  // namespace tga
