#include "tgahost/kit/ChannelOrder.h"

#include <cstring>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define TGAHOST_BYTE_SHUFFLE 1
#endif

namespace tgahost {
namespace {

#ifdef TGAHOST_BYTE_SHUFFLE
// Sixteen bytes a step: five pixels of 3 bytes, or four of 4. What a store writes beyond its
// pixels belongs to the next pixel and is rewritten by the next step or by the caller; a step is
// taken only while 16 bytes lie ahead in both rows. Returns the pixels done.
template <int In, int Out>
__attribute__((target("ssse3"))) int32_t ShuffleRedBlue(const uint8_t* from, uint8_t* to,
                                                        int32_t pixels) {
    const __m128i order =
        In == 4 && Out == 4 ? _mm_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15)
        : In == 4           ? _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1)
                            : _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
    constexpr int32_t kStep = 16 / In;
    int32_t done = 0;
    for (; (pixels - done) * In >= 16 && (pixels - done) * Out >= 16; done += kStep) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + done * In));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + done * Out),
                         _mm_shuffle_epi8(bytes, order));
    }
    return done;
}

bool CanShuffle() {
    static const bool supported = __builtin_cpu_supports("ssse3");
    return supported;
}

// The same with 32-byte registers: each half does what one 16-byte step does, on the pixels
// one 16-byte step further on. Of 3-byte pixels a half takes five, so the halves are loaded and
// stored 15 bytes apart; of 4-byte pixels to 3-byte ones, 12 bytes apart in the row written. The
// lower half is stored first, so that the upper one rewrites the byte beyond its pixels. A step
// is taken only while 32 bytes lie ahead in both rows. Returns the pixels done.
template <int In, int Out>
__attribute__((target("avx2"))) int32_t WideShuffleRedBlue(const uint8_t* from, uint8_t* to,
                                                           int32_t pixels) {
    const __m128i half =
        In == 4 && Out == 4 ? _mm_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15)
        : In == 4           ? _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1)
                            : _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
    const __m256i order = _mm256_broadcastsi128_si256(half);
    constexpr int32_t kHalfPixels = 16 / In;
    constexpr int32_t kStep = 2 * kHalfPixels;
    int32_t done = 0;
    for (; (pixels - done) * In >= 32 && (pixels - done) * Out >= 32; done += kStep) {
        const uint8_t* in = from + done * In;
        uint8_t* out = to + done * Out;
        const __m256i bytes = _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in))),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + kHalfPixels * In)), 1);
        const __m256i swapped = _mm256_shuffle_epi8(bytes, order);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(swapped));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + kHalfPixels * Out),
                         _mm256_extracti128_si256(swapped, 1));
    }
    return done;
}

bool CanShuffleWide() {
    static const bool supported = __builtin_cpu_supports("avx2");
    return supported;
}
#endif

}  // namespace

template <int In, int Out>
void SwapRedBlue(const uint8_t* from, uint8_t* to, int32_t pixels) {
    int32_t done = 0;
#ifdef TGAHOST_BYTE_SHUFFLE
    if (CanShuffleWide()) done = WideShuffleRedBlue<In, Out>(from, to, pixels);
    if (CanShuffle()) {
        done += ShuffleRedBlue<In, Out>(from + done * In, to + done * Out, pixels - done);
    }
#endif
    from += done * In;
    to += done * Out;
    if constexpr (In == 3 && Out == 3) {
        // Four pixels are three 32-bit words: r0 g0 b0 r1 | g1 b1 r2 g2 | b2 r3 g3 b3.
        for (; pixels - done >= 4; done += 4, from += 12, to += 12) {
            uint32_t w0, w1, w2;
            std::memcpy(&w0, from, 4);
            std::memcpy(&w1, from + 4, 4);
            std::memcpy(&w2, from + 8, 4);
            const uint32_t o0 =
                (w0 >> 16 & 0xFF) | (w0 & 0xFF00) | (w0 & 0xFF) << 16 | (w1 >> 8 & 0xFF) << 24;
            const uint32_t o1 =
                (w1 & 0xFF) | (w0 >> 24) << 8 | (w2 & 0xFF) << 16 | (w1 & 0xFF000000);
            const uint32_t o2 =
                (w1 >> 16 & 0xFF) | (w2 >> 24) << 8 | (w2 & 0xFF0000) | (w2 >> 8 & 0xFF) << 24;
            std::memcpy(to, &o0, 4);
            std::memcpy(to + 4, &o1, 4);
            std::memcpy(to + 8, &o2, 4);
        }
    } else if constexpr (In == 4 && Out == 4) {
        for (; done < pixels; ++done, from += 4, to += 4) {
            uint32_t w;
            std::memcpy(&w, from, 4);
            w = (w & 0xFF00FF00) | (w & 0xFF) << 16 | (w >> 16 & 0xFF);
            std::memcpy(to, &w, 4);
        }
    }
    for (; done < pixels; ++done, from += In, to += Out) {
        to[0] = from[2];
        to[1] = from[1];
        to[2] = from[0];
        if constexpr (Out == 4) to[3] = from[3];
    }
}

template void SwapRedBlue<3, 3>(const uint8_t*, uint8_t*, int32_t);
template void SwapRedBlue<4, 3>(const uint8_t*, uint8_t*, int32_t);
template void SwapRedBlue<4, 4>(const uint8_t*, uint8_t*, int32_t);

}  // namespace tgahost
