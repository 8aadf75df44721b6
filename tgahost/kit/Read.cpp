/*
 * Drives the plug-in through one read and hands the image to a RowSink in one fixed channel order.
 * ReadImage fills in starting values in the parameter block, makes the selector calls, and after a
 * read-continue takes a ChunkLayout from the block, tests it with Plausible, and passes the rows
 * on in place or through Reorder. The block is the state shared with the plug-in, so a value has
 * to be read after the call that sets it. What read start described is copied once into a
 * ReadInfo, against which later chunks are judged.
 */
#include "tgahost/kit/Read.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <tmmintrin.h>
// Compiles the shuffled row loops for x86 targets; whether they run is settled at run time by
// ByteShuffleAvailable.
#define TGAHOST_BYTE_SHUFFLE 1
#endif

namespace tgahost {
namespace {

constexpr int16_t kReadPrepare = 1;
constexpr int16_t kReadStart = 2;
constexpr int16_t kReadContinue = 3;
constexpr int16_t kReadFinish = 4;
constexpr int16_t kHostBadParameters = -30500;  // the host refuses what the plug-in described
// Sizes the map arrays. Plausible limits planes to it, which keeps the loops over map inside the
// array.
constexpr int kMaxChannels = 4;

ReadInfo DescribedImage(const Host& host) {
    const ParamBlock& block = host.block();
    ReadInfo info;
    info.colorMode = uint16_t(block.Get(field::colorMode));
    info.rows = int16_t(block.GetSigned(field::rows));
    info.columns = int16_t(block.GetSigned(field::columns));
    info.channels = uint16_t(block.Get(field::imageChannels));
    info.bitsPerChannel = int16_t(block.GetSigned(field::bitsPerChannel));
    info.resolutionX = int32_t(block.GetSigned(field::resolutionX));
    info.resolutionY = int32_t(block.GetSigned(field::resolutionY));
    std::memcpy(info.red.data(), block.Bytes(field::paletteRed), 256);
    std::memcpy(info.green.data(), block.Bytes(field::paletteGreen), 256);
    std::memcpy(info.blue.data(), block.Bytes(field::paletteBlue), 256);
    auto** profile = block.GetPointer<uint8_t*>(field::profileHandle);
    uint32_t profileSize = uint32_t(block.Get(field::profileSize));
    // A handle points to a pointer to the data, hence the second dereference. The bytes are copied
    // because the block's contents can change with the next selector call.
    if (profile != nullptr && profileSize != 0) {
        info.profile.assign(*profile, *profile + profileSize);
    }
    auto** options = block.GetPointer<uint8_t*>(field::optionsHandle);
    if (options != nullptr) {
        // The profile has a size field in the block; the options handle has none, so its length
        // comes from the host.
        int32_t size = host.HandleSize(reinterpret_cast<void**>(options));
        info.optionsRecord.assign(*options, *options + size);
    }
    return info;
}

// How the host takes a chunk apart: byte j of each pixel, channelStride apart, is channel
// channelMap[j] of the image.
struct ChunkLayout {
    const uint8_t* pixels;
    int top, bottom, left, right;
    int32_t rowStride;
    int32_t pixelStride;
    int32_t channelStride;
    int planes;
    int map[kMaxChannels];
};

ChunkLayout LayoutOf(const ParamBlock& block) {
    ChunkLayout chunk{};
    chunk.pixels = block.GetPointer<const uint8_t>(field::pixels);
    chunk.top = int(block.GetSigned(field::areaTop));
    chunk.bottom = int(block.GetSigned(field::areaBottom));
    chunk.left = int(block.GetSigned(field::areaLeft));
    chunk.right = int(block.GetSigned(field::areaRight));
    chunk.rowStride = int32_t(block.GetSigned(field::rowStride));
    chunk.pixelStride = int32_t(block.GetSigned(field::pixelStride));
    chunk.channelStride = int32_t(block.GetSigned(field::channelStride));
    // Both channel numbers are inclusive: first 0 and last 2 make 3 planes.
    chunk.planes =
        int(block.GetSigned(field::lastChannel)) - int(block.GetSigned(field::firstChannel)) + 1;
    for (int j = 0; j < kMaxChannels; ++j)
        chunk.map[j] = block.ChannelMapEntry(j);
    return chunk;
}

// Has to pass before Reorder runs, which indexes by these values without checking them. A chunk
// may cover part of the rows but must span the full width, and an empty one (top equal to bottom)
// is refused.
bool Plausible(const ChunkLayout& chunk, const ReadInfo& info) {
    if (chunk.pixels == nullptr || chunk.top < 0 || chunk.top >= chunk.bottom ||
        chunk.bottom > info.rows || chunk.left != 0 || chunk.right != info.columns) {
        return false;
    }
    if (chunk.planes != info.channels || chunk.planes < 1 || chunk.planes > kMaxChannels) {
        return false;
    }
    // An entry becomes a byte position within the output pixel, so one at or above the channel
    // count would write into the next pixel or past the buffer.
    for (int j = 0; j < chunk.planes; ++j) {
        if (chunk.map[j] < 0 || chunk.map[j] >= info.channels) return false;
    }
    // Rows may be padded but not overlap: 100 columns with a pixelStride of 3 need a rowStride of
    // at least 300, and 304 passes as well.
    return chunk.rowStride >= chunk.pixelStride * info.columns && chunk.pixelStride >= 1;
}

// True when the rows can go to the sink without a copy. Padding after a row does not matter, since
// rowStride is passed along as the sink's rowBytes. With one plane there is no second byte, so
// channelStride is ignored.
bool InHostOrder(const ChunkLayout& chunk) {
    if (chunk.pixelStride != chunk.planes) return false;
    if (chunk.planes > 1 && chunk.channelStride != 1) return false;
    for (int j = 0; j < chunk.planes; ++j) {
        if (chunk.map[j] != j) return false;
    }
    return true;
}

// Copies through memcpy because a pixel's address need not be aligned for a 32-bit access.
uint32_t Load32(const uint8_t* p) {
    uint32_t value;
    std::memcpy(&value, p, 4);
    return value;
}

void Store32(uint8_t* p, uint32_t value) {
    std::memcpy(p, &value, 4);
}

// Starts at column c so that the shuffled loop can leave its remainder here. The two rows must not
// overlap: the first assignment would overwrite the blue byte that the third still reads.
void SwapRedBlue24Scalar(const uint8_t* from, uint8_t* to, int columns, int c) {
    for (; c < columns; ++c) {
        to[3 * c] = from[3 * c + 2];
        to[3 * c + 1] = from[3 * c + 1];
        to[3 * c + 2] = from[3 * c];
    }
}

void SwapRedBlue32Scalar(const uint8_t* from, uint8_t* to, int columns, int c) {
    for (; c < columns; ++c) {
        uint32_t pixel = Load32(from + 4 * c);
        // Little-endian example: bytes 10 20 30 40 load as 0x40302010, swap to 0x10203040 and
        // shift to 0x00102030; putting 0x40 back on top stores 30 20 10 40, with alpha unmoved.
        Store32(to + 4 * c, (__builtin_bswap32(pixel) >> 8) | (pixel & 0xFF000000u));
    }
}

#ifdef TGAHOST_BYTE_SHUFFLE
// Five pixels a 16-byte shuffle; each store's last byte belongs to the next pixel and is
// rewritten by the next store. Loads stop short of the row's end.
__attribute__((target("ssse3"))) void SwapRedBlue24Shuffled(const uint8_t* from, uint8_t* to,
                                                            int columns) {
    const __m128i order = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
    int c = 0;
    // Asks for six pixels though it converts five, because the load takes 16 bytes and five pixels
    // are 15. With 12 columns it runs at c = 0 and 5, then leaves columns 10 and 11. At least one
    // pixel is left for the scalar loop, which rewrites the last store's extra byte.
    for (; c + 6 <= columns; c += 5) {
        __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 3 * c));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 3 * c), _mm_shuffle_epi8(pixels, order));
    }
    SwapRedBlue24Scalar(from, to, columns, c);
}

__attribute__((target("ssse3"))) void SwapRedBlue32Shuffled(const uint8_t* from, uint8_t* to,
                                                            int columns) {
    const __m128i order = _mm_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15);
    int c = 0;
    // Four pixels fill the 16 bytes exactly, so no spare pixel is needed: 10 columns take two
    // shuffles and leave two to the scalar loop.
    for (; c + 4 <= columns; c += 4) {
        __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 4 * c));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 4 * c), _mm_shuffle_epi8(pixels, order));
    }
    SwapRedBlue32Scalar(from, to, columns, c);
}

bool ByteShuffleAvailable() {
    // The static keeps the answer, so the processor is queried once and not for each row.
    static const bool available = __builtin_cpu_supports("ssse3");
    return available;
}
#endif

// Blue, green, red (, alpha) to red, green, blue (, alpha).
void SwapRedBlue24(const uint8_t* from, uint8_t* to, int columns) {
#ifdef TGAHOST_BYTE_SHUFFLE
    if (ByteShuffleAvailable()) return SwapRedBlue24Shuffled(from, to, columns);
#endif
    SwapRedBlue24Scalar(from, to, columns, 0);
}

void SwapRedBlue32(const uint8_t* from, uint8_t* to, int columns) {
#ifdef TGAHOST_BYTE_SHUFFLE
    if (ByteShuffleAvailable()) return SwapRedBlue32Shuffled(from, to, columns);
#endif
    SwapRedBlue32Scalar(from, to, columns, 0);
}

// Compares just the first planes entries, so one call with 2, 1, 0, 3 serves both three and four
// channels. The pixels must also be packed, since the swap routines step by a fixed 3 or 4 bytes.
bool MapIs(const ChunkLayout& chunk, int a, int b, int c, int d) {
    const int wanted[kMaxChannels] = {a, b, c, d};
    for (int j = 0; j < chunk.planes; ++j) {
        if (chunk.map[j] != wanted[j]) return false;
    }
    return chunk.channelStride == 1 && chunk.pixelStride == chunk.planes;
}

// Rewrites the chunk's rows into the host's channel order, columns x channels bytes a row.
void Reorder(const ChunkLayout& chunk, int columns, std::vector<uint8_t>* out) {
    const int planes = chunk.planes;
    const size_t rowBytes = size_t(columns) * size_t(planes);
    // The caller passes the same vector for each chunk, so its storage is reused. The output has
    // no row padding: 64 rows of 100 RGB pixels take 64 x 300 = 19200 bytes.
    out->resize(rowBytes * size_t(chunk.bottom - chunk.top));
    const bool bgr = planes == 3 && MapIs(chunk, 2, 1, 0, 3);
    const bool bgra = planes == 4 && MapIs(chunk, 2, 1, 0, 3);
    for (int r = 0; r < chunk.bottom - chunk.top; ++r) {
        // Widened to 64 bits so that the product of row and stride cannot overflow.
        const uint8_t* from = chunk.pixels + int64_t(r) * chunk.rowStride;
        uint8_t* to = out->data() + size_t(r) * rowBytes;
        if (bgr) {
            SwapRedBlue24(from, to, columns);
            continue;
        }
        if (bgra) {
            SwapRedBlue32(from, to, columns);
            continue;
        }
        for (int c = 0; c < columns; ++c) {
            const uint8_t* pixel = from + int64_t(c) * chunk.pixelStride;
            for (int j = 0; j < planes; ++j) {
                // Handles the remaining layouts. With map 3, 0, 1, 2 the first byte of a pixel
                // lands in position 3, the alpha. A channelStride larger than a row works too, so
                // planes stored one after another are gathered here.
                to[size_t(c) * planes + chunk.map[j]] = pixel[int64_t(j) * chunk.channelStride];
            }
        }
    }
}

}  // namespace

int16_t ReadImage(Host& host, Instance& instance, intptr_t file, RowSink& sink, ReadInfo* info) {
    ParamBlock& block = host.block();
    block.Set(field::fileHandle, uint64_t(file));
    // Where the plug-in names no plane order (grey and indexed images, the alpha of RGB), the
    // host's own order stands.
    for (int j = 0; j < kMaxChannels; ++j) {
        // Entries are two bytes apart, so entry 3 lies 6 bytes after the first.
        block.Set(Field{"channelMap", field::channelMap.offset + 2 * uint32_t(j), 2}, uint64_t(j));
    }
    block.Set(field::channelStride, 1);
    // Cleared so that DescribedImage does not pick up a profile left in the block by an earlier
    // read.
    block.SetPointer(field::profileHandle, nullptr);
    block.Set(field::profileSize, 0);

    int16_t result = host.Call(instance, kReadPrepare);
    // Read start was not called, so finish is skipped; `info` stays untouched here and after a
    // failed start.
    if (result != 0) return result;
    result = host.Call(instance, kReadStart);
    if (result != 0) {
        // Finish's own code is dropped, because the failure of read start is the one to report.
        host.Call(instance, kReadFinish);
        return result;
    }

    ReadInfo described = DescribedImage(host);
    sink.Start(described);
    std::vector<uint8_t> reordered;
    for (;;) {
        result = host.Call(instance, kReadContinue);
        if (result != 0) break;
        ChunkLayout chunk = LayoutOf(block);
        // The normal end of the image: result is still 0, so finish decides the outcome.
        if (chunk.pixels == nullptr) break;
        if (!Plausible(chunk, described)) {
            result = kHostBadParameters;
            break;
        }
        const size_t hostRowBytes = size_t(described.columns) * described.channels;
        if (InHostOrder(chunk)) {
            // These rows lie in the plug-in's memory, those below in `reordered`; the next pass
            // may overwrite either, so a sink that needs them later must copy them.
            sink.Chunk(chunk.top, chunk.bottom, chunk.pixels, size_t(chunk.rowStride));
        } else {
            Reorder(chunk, described.columns, &reordered);
            sink.Chunk(chunk.top, chunk.bottom, reordered.data(), hostRowBytes);
        }
    }
    int16_t finish = host.Call(instance, kReadFinish);
    // An earlier error takes precedence over the one from finish.
    if (result == 0) result = finish;
    if (info != nullptr) *info = std::move(described);
    return result;
}

}  // namespace tgahost
