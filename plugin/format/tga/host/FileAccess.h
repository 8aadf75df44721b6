// All file access of the plug-in: one operating-system call per primitive, no buffering. Byte
// counts and offsets are unsigned 32-bit numbers.
#pragma once

#include <cstdint>

#include "plugin/format/tga/TargaGlobals.h"

namespace tga {

inline constexpr int16_t kSeekFromStart = 1;
inline constexpr int16_t kSeekFromEnd = 2;
inline constexpr int16_t kSeekFromCurrent = 3;

// The system's failure value of a 32-bit length or position.
inline constexpr uint32_t kFileFailure = 0xFFFFFFFF;

// One system call each; these are the only operating-system dependent file operations.
// The low 32 bits of the length; `high`, when given, receives the bits above them, and low bits
// of all ones are then a length, not a failure.
int16_t GetFileLength(HostFileHandle file, uint32_t* length, uint32_t* high = nullptr);
int16_t SeekFile(HostFileHandle file, int16_t mode, uint32_t offset);
int16_t ReadExact(HostFileHandle file, uint32_t* count, void* destination);
int16_t WriteExact(HostFileHandle file, uint32_t* count, const void* source);

inline HostFileHandle GetFileHandle(const HostFormatRecord* record) {
    return record->fileHandle;
}

// Little-endian field readers at the current position. A failure is stored in globals->result
// and the number returned is then not meaningful.
uint8_t ReadU8(TargaGlobals* globals);
uint16_t ReadU16(TargaGlobals* globals);
uint32_t ReadU32(TargaGlobals* globals);
void ReadBytes(TargaGlobals* globals, void* destination, uint32_t count);

constexpr uint32_t SwapBytes32(uint32_t value) {
    return value >> 24 | (value >> 8 & 0xFF00) | (value << 8 & 0xFF0000) | value << 24;
}

}  // namespace tga
