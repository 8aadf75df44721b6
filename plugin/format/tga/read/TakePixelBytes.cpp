#include <cstring>

#include "plugin/format/tga/host/FileAccess.h"
#include "plugin/format/tga/host/ResultCodes.h"
#include "plugin/format/tga/read/ReadSteps.h"

namespace tga {
namespace {

// One file read of min(bufSize, bytesLeft) bytes. A fill shorter than the buffer happens only
// once the pixel data is used up, so bufSize then shrinks to the bytes the fill holds: no later
// fill can need the old capacity.
bool FillReadBuffer(TargaGlobals* globals) {
    if (globals->bytesLeft == 0) {
        globals->result = kErrReadData;
        return false;
    }
    uint32_t n = globals->bufSize < globals->bytesLeft ? globals->bufSize : globals->bytesLeft;
    ReadBytes(globals, globals->readBuf, n);
    if (globals->result != kNoErr) return false;
    globals->bytesLeft -= n;
    globals->bufPos = 0;
    globals->bufSize = n;
    return true;
}

}  // namespace

bool TakePixelBytes(TargaGlobals* globals, uint8_t* destination, uint32_t count) {
    while (count > 0) {
        if (globals->bufPos >= globals->bufSize && !FillReadBuffer(globals)) return false;
        uint32_t available = globals->bufSize - globals->bufPos;
        uint32_t piece = count < available ? count : available;
        std::memcpy(destination, globals->readBuf + globals->bufPos, piece);
        globals->bufPos += piece;
        destination += piece;
        count -= piece;
    }
    return true;
}

bool ReadPixelBytes(TargaGlobals* globals, uint8_t* destination, uint32_t count) {
    const uint32_t held = count < globals->bytesLeft ? count : globals->bytesLeft;
    ReadBytes(globals, destination, held);
    if (globals->result != kNoErr) return false;
    globals->bytesLeft -= held;
    if (held == count) return true;
    // With a footer the pixel data end before the file does, at the footer or at an area it
    // names, and what follows is no pixel data; without one they end with the file.
    globals->result = globals->hasFooter ? kErrReadData : kErrEof;
    return false;
}

}  // namespace tga
