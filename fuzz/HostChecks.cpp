/*
 * Copies the chunk's fields out of the parameter block and stops the process with a formatted
 * message when they contradict each other, so a caller that gets a Chunk back can compute with it
 * unchecked.
 */
#include "fuzz/HostChecks.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace fuzzcheck {

namespace field = tgahost::field;

void Fault(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    std::fputs("fuzz host: ", stderr);
    std::vfprintf(stderr, format, arguments);
    std::fputc('\n', stderr);
    va_end(arguments);
    std::abort();
}

Chunk TakeChunkArea(const tgahost::ParamBlock& block) {
    const Chunk chunk{block.GetSigned(field::rows),      block.GetSigned(field::columns),
                      block.GetSigned(field::areaTop),   block.GetSigned(field::areaBottom),
                      block.GetSigned(field::areaLeft),  block.GetSigned(field::areaRight),
                      block.GetSigned(field::rowStride), block.GetSigned(field::pixelStride)};
    // The ends are exclusive: in an image of 64 rows, 0 to 64 passes, while 64 to 64 is refused as
    // empty.
    if (chunk.top < 0 || chunk.top >= chunk.bottom || chunk.bottom > chunk.rows || chunk.left < 0 ||
        chunk.left >= chunk.right || chunk.right > chunk.columns) {
        Fault("a chunk of rows %lld to %lld, columns %lld to %lld in an image of %lld x %lld",
              static_cast<long long>(chunk.top), static_cast<long long>(chunk.bottom),
              static_cast<long long>(chunk.left), static_cast<long long>(chunk.right),
              static_cast<long long>(chunk.columns), static_cast<long long>(chunk.rows));
    }
    // Ten columns at a pixelStride of 3 need a stride of at least 30; with 29, each row would
    // begin inside the one before.
    if (chunk.stride < chunk.rowBytes()) {
        Fault("a chunk whose rows of %lld bytes lie %lld bytes apart",
              static_cast<long long>(chunk.rowBytes()), static_cast<long long>(chunk.stride));
    }
    return chunk;
}

}  // namespace fuzzcheck
