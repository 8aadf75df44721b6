// The steps of a read, shared by the read handlers. Each takes the call's globals and leaves
// its outcome in globals->result.
#pragma once

#include <cstdint>

#include "plugin/format/tga/TargaGlobals.h"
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

// Bytes of one host row: 16-bit pixels widen to three bytes, all others keep their size.
uint32_t HostRowBytes(const TargaGlobals* globals);

// Turns one file row (fileRowBytes bytes in file order) into one host row: complement of
// colour-map indexes, 16-bit expansion, right-to-left order. The two rows do not overlap.
void ConvertRow(const TargaGlobals* globals, const uint8_t* fileRow, uint8_t* hostRow);
// The same for a file row already placed at the end of the host row.
void ConvertRowInPlace(const TargaGlobals* globals, uint8_t* hostRow);

// Decodes the next file row of run-length encoded pixel data into the host row.
void DecodeRleRow(TargaGlobals* globals, uint8_t* hostRow);

}  // namespace tga
