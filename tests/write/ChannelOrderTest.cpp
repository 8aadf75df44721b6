// The kit's exchange of red and blue, which serves every row of a save and of a read: every
// width through the wide steps and their tails, against the plain exchange, and nothing written
// past the row.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tgahost/kit/ChannelOrder.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint8_t kGuard = 0xA5;  // the bytes after the row, which must stay as they are
constexpr size_t kGuardBytes = 64;

template <int In, int Out>
void CheckEveryWidth() {
    for (int32_t pixels = 0; pixels <= 160; ++pixels) {
        SCOPED_TRACE(::testing::Message()
                     << In << " to " << Out << " bytes, " << pixels << " pixels");
        Bytes from(size_t(pixels) * In);
        for (size_t i = 0; i < from.size(); ++i)
            from[i] = uint8_t(i * 7 + 3);
        Bytes expected(size_t(pixels) * Out + kGuardBytes, kGuard);
        for (int32_t p = 0; p < pixels; ++p) {
            const uint8_t* in = &from[size_t(p) * In];
            uint8_t* out = &expected[size_t(p) * Out];
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            if (Out == 4) out[3] = in[3];
        }
        Bytes to(expected.size(), kGuard);
        tgahost::SwapRedBlue<In, Out>(from.data(), to.data(), pixels);
        ASSERT_EQ(to, expected);
    }
}

TEST(ChannelOrder, EveryWidthMatchesThePlainExchange) {
    CheckEveryWidth<3, 3>();
    CheckEveryWidth<4, 4>();
    CheckEveryWidth<4, 3>();
}

}  // namespace
