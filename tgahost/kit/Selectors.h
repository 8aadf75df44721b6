// The selectors by which the host asks the plug-in's entry point for each step of an operation.
#pragma once

#include <cstdint>

namespace tgahost {

inline constexpr int16_t kReadPrepare = 1;
inline constexpr int16_t kReadStart = 2;
inline constexpr int16_t kReadContinue = 3;
inline constexpr int16_t kReadFinish = 4;
inline constexpr int16_t kOptionsPrepare = 5;
inline constexpr int16_t kOptionsStart = 6;
inline constexpr int16_t kEstimatePrepare = 9;
inline constexpr int16_t kEstimateStart = 10;
inline constexpr int16_t kWritePrepare = 13;
inline constexpr int16_t kWriteStart = 14;
inline constexpr int16_t kWriteContinue = 15;
inline constexpr int16_t kWriteFinish = 16;

}  // namespace tgahost
