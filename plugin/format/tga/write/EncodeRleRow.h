// The run-length encoder of one row of pixels.
#pragma once

#include <cstdint>

namespace tga {

inline constexpr int32_t kRunPixelsMax = 120;  // the encoder's runs stop short of 128 pixels
// An encoded row may exceed the raw row by one byte for every 127 pixels before it is
// rewritten as plain raw packets.
inline constexpr int32_t kRleSlackPixelsPerByte = 127;

// Encodes `count` pixels of `bpp` bytes from `in` into `out` and returns the bytes written.
// Runs of equal pixels become run packets of up to 120 pixels and every other pixel a raw
// packet of its own; when that comes out longer than count x bpp + count / 127 bytes, the row
// is written again as plain raw packets of up to 128 pixels. `out` must hold count x (1 + bpp)
// bytes; `capacity` is not read. Nothing is allocated and no state is kept between calls.
int32_t EncodeRleRow(uint8_t* out, uint32_t capacity, int32_t count, int32_t bpp,
                     const uint8_t* in);

}  // namespace tga
