// What every fuzz host needs alike: the plug-in's entry point by name, a way to fail loudly, and
// the check that a chunk of rows lies inside the image the read described.
#pragma once

#include <cstdint>

#include "tgahost/kit/ParamBlock.h"

// The entry point and the types it and the suites are declared with, by name only: a host
// shares no header with the plug-in, yet calls through exactly the plug-in's function types.
namespace tga {
struct HostFormatRecord;
struct HostBufferRecord;
}  // namespace tga
extern "C" int FilterMain(int16_t selector, tga::HostFormatRecord* record, intptr_t* dataSlot,
                          int16_t* resultSlot);

namespace fuzzcheck {

// Says what went wrong on stderr and aborts, which the fuzzer reports with the input.
[[noreturn]] void Fault(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The chunk that read-continue left in the parameter block.
struct Chunk {
    int64_t rows, columns;  // of the image
    int64_t top, bottom, left, right;
    int64_t stride, pixelStride;
    int64_t rowBytes() const { return (right - left) * pixelStride; }
    // Bytes from the chunk's first byte to the end of its last row.
    int64_t span() const { return (bottom - top - 1) * stride + rowBytes(); }
};

// The chunk in the block; Fault when it does not lie inside the image or its rows overlap.
Chunk TakeChunkArea(const tgahost::ParamBlock& block);

}  // namespace fuzzcheck
