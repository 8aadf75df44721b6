#include "tgahost/kit/ChannelOrder.h"

#include <cstring>

#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
#include <tmmintrin.h>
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
    // Four steps at a time, loaded before anything is stored: a load need not wait to learn
    // whether a store before it wrote its bytes.
    constexpr int32_t kLastLoad = 3 * kStep * In + 16, kLastStore = 3 * kStep * Out + 16;
    for (; (pixels - done) * In >= kLastLoad && (pixels - done) * Out >= kLastStore;
         done += 4 * kStep) {
        const uint8_t* in = from + done * In;
        uint8_t* out = to + done * Out;
        constexpr int32_t kIn = kStep * In, kOut = kStep * Out;
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + kIn));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * kIn));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 3 * kIn));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(a, order));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + kOut), _mm_shuffle_epi8(b, order));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * kOut), _mm_shuffle_epi8(c, order));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * kOut), _mm_shuffle_epi8(d, order));
    }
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
#endif

}  // namespace

template <int In, int Out>
void SwapRedBlue(const uint8_t* from, uint8_t* to, int32_t pixels) {
    int32_t done = 0;
#ifdef TGAHOST_BYTE_SHUFFLE
    if (CanShuffle()) done = ShuffleRedBlue<In, Out>(from, to, pixels);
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
