#include "plugin/format/tga/host/FileAccess.h"

namespace tga {
namespace {

// Reads `count` bytes at the current position; a failure is recorded, never cleared.
void ReadInto(TargaGlobals* globals, void* destination, uint32_t count) {
    // ReadExact overwrites `count`, here a local copy, so callers learn of a short read only
    // through the recorded code.
    RecordFailure(globals, ReadExact(GetFileHandle(globals->record), &count, destination));
}

}  // namespace

uint8_t ReadU8(TargaGlobals* globals) {
    uint8_t byte = 0;
    ReadInto(globals, &byte, 1);
    return byte;
}

uint16_t ReadU16(TargaGlobals* globals) {
    uint8_t bytes[2] = {};
    ReadInto(globals, bytes, 2);
    return uint16_t(bytes[0] | bytes[1] << 8);
}

uint32_t ReadU32(TargaGlobals* globals) {
    uint8_t bytes[4] = {};
    ReadInto(globals, bytes, 4);
    return LoadU32(bytes);
}

void ReadBytes(TargaGlobals* globals, void* destination, uint32_t count) {
    ReadInto(globals, destination, count);
}

}  // namespace tga
