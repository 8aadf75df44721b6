// The steps of a read, shared by the read handlers. Each takes the call's globals and leaves
// its outcome in globals->result.
#pragma once

#include <cstdint>

#include "plugin/format/tga/TargaGlobals.h"
#include "plugin/format/tga/read/PixelKind.h"
#include "plugin/format/tga/read/TgaHeader.h"

namespace tga {

// Read start.
// Moves the file to an absolute position; positions beyond 2 GiB are reached too.
int16_t SeekTo(const TargaGlobals* globals, uint32_t offset);
int16_t ParseFooter(TargaGlobals* globals);
// Reads and checks the header; fails when its image type or size is refused. `fault` receives
// the first rule it breaks, for the steps that report the later rules.
int16_t ParseHeader(TargaGlobals* globals, HeaderFault* fault);
// The entries of a colour map whose header fields passed the check.
int16_t ReadColorMap(TargaGlobals* globals);
int16_t SetUpReadBuffers(TargaGlobals* globals, int32_t rowStride);

// Copies the next `count` bytes of the pixel data out of the read buffer, refilling it from the
// file as it empties. False when they cannot all be had: result then holds kErrReadData (pixel
// data used up) or the file's code.
bool TakePixelBytes(TargaGlobals* globals, uint8_t* destination, uint32_t count);

// Reads the next `count` bytes of the pixel data straight from the file into `destination`, not
// through the read buffer, and never past the pixel data's end. False when they cannot all be
// had: result then holds kErrReadData where the pixel data end before the file does, kErrEof
// where they end with it, or the file's code; the bytes that could be had are in place.
bool ReadPixelBytes(TargaGlobals* globals, uint8_t* destination, uint32_t count);

// Gives back the profile's handle, when the read holds one.
void ReleaseProfile(TargaGlobals* globals);

// The row of the file's kind once its header passed the check; null before.
inline const PixelKind* PixelKindOf(const TargaGlobals* globals) {
    return FindPixelKind(globals->imageKind, globals->pixelDepth);
}

// The steps below take the file's kind from the read loop, which looks it up once a call.

// Turns one file row (fileRowBytes bytes in file order) into one host row by the kind's
// conversion, in right-to-left order where the file stores it so. The two rows do not overlap.
void ConvertRow(const TargaGlobals* globals, const PixelKind& kind, const uint8_t* fileRow,
                uint8_t* hostRow);
// The same for a file row already placed at the end of the host row.
void ConvertRowInPlace(const TargaGlobals* globals, const PixelKind& kind, uint8_t* hostRow);

// Decodes the next file row of run-length encoded pixel data into the host row.
void DecodeRleRow(TargaGlobals* globals, const PixelKind& kind, uint8_t* hostRow);

}  // namespace tga
