// Result codes by the host's own numbers, for the host and everything that checks what a
// plug-in answered.
#pragma once

#include <cstdint>

namespace tgahost {

inline constexpr int16_t kErrReadData = -19;
inline constexpr int16_t kErrIo = -36;
inline constexpr int16_t kErrEof = -39;
inline constexpr int16_t kErrMemFull = -108;
inline constexpr int16_t kErrNilHandle = -109;
inline constexpr int16_t kErrUserCanceled = -128;
inline constexpr int16_t kErrBadParameters = -30500;
inline constexpr int16_t kErrCannotRead = -30501;

}  // namespace tgahost
