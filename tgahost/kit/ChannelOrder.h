// Red and blue change places between the host's pixels (red, green, blue and perhaps alpha)
// and the plug-in's (blue, green, red and perhaps alpha); the exchange is the same both ways.
#pragma once

#include <cstdint>

namespace tgahost {

// `pixels` pixels of In bytes at `from` to pixels of Out bytes at `to`: 3 to 3, 4 to 4, or
// 4 to 3, which leaves alpha behind. The two rows must not overlap.
template <int In, int Out>
void SwapRedBlue(const uint8_t* from, uint8_t* to, int32_t pixels);

extern template void SwapRedBlue<3, 3>(const uint8_t*, uint8_t*, int32_t);
extern template void SwapRedBlue<4, 3>(const uint8_t*, uint8_t*, int32_t);
extern template void SwapRedBlue<4, 4>(const uint8_t*, uint8_t*, int32_t);

}  // namespace tgahost
