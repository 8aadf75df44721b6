// What the plug-in's result codes mean, in words a person reading the terminal understands.
#pragma once

#include <cstdint>
#include <string>

namespace tgahost::cli {

// Result codes as the host receives them.
inline constexpr int16_t kErrReadData = -19;
inline constexpr int16_t kErrIo = -36;
inline constexpr int16_t kErrEof = -39;
inline constexpr int16_t kErrMemFull = -108;
inline constexpr int16_t kErrUserCanceled = -128;
inline constexpr int16_t kErrBadParameters = -30500;
inline constexpr int16_t kErrCannotRead = -30501;

// "not a readable TGA file (-30501)"; codes of no known meaning keep their number alone.
std::string DescribeResult(int16_t code);

}  // namespace tgahost::cli
