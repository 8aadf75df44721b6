// What every fuzz host needs alike: the plug-in's entry point by name, a way to fail loudly, its
// suites laid out, and the check that a chunk of rows lies inside the image the read described.
#pragma once

#include <cstdint>
#include <cstring>

#include "tgahost/kit/ParamBlock.h"
#include "tgahost/kit/Suites.h"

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

// A host's three suites, by the kit's offsets, with the entries of `Procedures`: a usable buffer
// suite whose slots the plug-in must not call go to NeverCalled, the handle suite with its size
// entry only when `sizeEntry`, and the basic suite.
template <typename Procedures>
void LayOutSuites(uint8_t* buffers, uint8_t* handles, uint8_t* basic, bool sizeEntry) {
    namespace buffer = tgahost::buffer_suite;
    namespace handle = tgahost::handle_suite;
    using tgahost::PutPointer;
    const auto entry = [](auto procedure) { return reinterpret_cast<const void*>(procedure); };
    const uint16_t version = buffer::kUsableVersion;
    const uint16_t procCount = buffer::kUsableProcCount;
    std::memcpy(buffers + buffer::kVersion, &version, 2);
    std::memcpy(buffers + buffer::kProcCount, &procCount, 2);
    for (uint32_t slot = 0; slot < buffer::kSlots; ++slot)
        PutPointer(buffers, buffer::SlotOffset(slot), entry(&Procedures::NeverCalled));
    PutPointer(buffers, buffer::kLock, entry(&Procedures::Lock));
    PutPointer(buffers, buffer::kFree, entry(&Procedures::Free));
    PutPointer(buffers, buffer::kAllocate, entry(&Procedures::Allocate));
    PutPointer(handles, handle::kNewHandle, entry(&Procedures::NewHandle));
    PutPointer(handles, handle::kDisposeHandle, entry(&Procedures::DisposeHandle));
    if (sizeEntry) PutPointer(handles, handle::kHandleSize, entry(&Procedures::HandleSize));
    PutPointer(basic, tgahost::basic_suite::kObtainSuite, entry(&Procedures::ObtainSuite));
    PutPointer(basic, tgahost::basic_suite::kRelinquishSuite, entry(&Procedures::RelinquishSuite));
}

}  // namespace fuzzcheck
