// All file access of the plug-in: one operating-system call per primitive. Byte counts and
// offsets are unsigned 32-bit numbers. Only the rows of a save are gathered into larger writes,
// and only for the length of one write-continue call.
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

// The rows of a save gathered in blocks of kWriteBlockBytes, each written with one WriteExact.
// The block is the plug-in's own memory, held from BeginGatheredWrites to EndGatheredWrites
// within one call; without it (no memory) every gathered write goes straight to the file. After
// a failed write nothing more is written and every later call reports the same code.
inline constexpr uint32_t kWriteBlockBytes = 0x20000;

struct GatheredWrites {
    HostFileHandle file;
    uint8_t* block;  // null: written straight through
    uint32_t held;   // bytes in the block, not yet in the file
    uint32_t fill;   // bytes the block takes before it is written
    int16_t failure;
};

// `lead`: bytes already written from where the host's data begins in the file; the first block
// is that much shorter, so that the blocks after it lie at whole multiples of the block size.
void BeginGatheredWrites(GatheredWrites* writes, HostFileHandle file, uint32_t lead);
// Appends the bytes; whenever the block fills it is written. 0 or the failed write's code.
int16_t GatherWrite(GatheredWrites* writes, const void* source, uint32_t count);
// Writes what the block holds and releases it: every byte gathered is in the file, or the code
// of the write that failed is returned.
int16_t EndGatheredWrites(GatheredWrites* writes);

inline HostFileHandle GetFileHandle(const HostFormatRecord* record) {
    return record->fileHandle;
}

// Little-endian field readers at the current position. A failure is stored in globals->result
// and the number returned is then not meaningful.
uint8_t ReadU8(TargaGlobals* globals);
uint16_t ReadU16(TargaGlobals* globals);
uint32_t ReadU32(TargaGlobals* globals);
void ReadBytes(TargaGlobals* globals, void* destination, uint32_t count);

// The little-endian 32-bit number at `bytes`.
constexpr uint32_t LoadU32(const uint8_t* bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
           uint32_t(bytes[3]) << 24;
}

constexpr uint32_t SwapBytes32(uint32_t value) {
    return value >> 24 | (value >> 8 & 0xFF00) | (value << 8 & 0xFF0000) | value << 24;
}

}  // namespace tga
