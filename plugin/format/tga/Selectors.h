// The steps of every operation, as the host numbers them. A selector is a signed 16-bit number.
#pragma once

#include <cstdint>

namespace tga {

inline constexpr int16_t kSelectorReadPrepare = 1;
inline constexpr int16_t kSelectorReadStart = 2;
inline constexpr int16_t kSelectorReadContinue = 3;
inline constexpr int16_t kSelectorReadFinish = 4;
inline constexpr int16_t kSelectorOptionsPrepare = 5;
inline constexpr int16_t kSelectorOptionsStart = 6;
inline constexpr int16_t kSelectorOptionsContinue = 7;
inline constexpr int16_t kSelectorOptionsFinish = 8;
inline constexpr int16_t kSelectorEstimatePrepare = 9;
inline constexpr int16_t kSelectorEstimateStart = 10;
inline constexpr int16_t kSelectorEstimateContinue = 11;
inline constexpr int16_t kSelectorEstimateFinish = 12;
inline constexpr int16_t kSelectorWritePrepare = 13;
inline constexpr int16_t kSelectorWriteStart = 14;
inline constexpr int16_t kSelectorWriteContinue = 15;
inline constexpr int16_t kSelectorWriteFinish = 16;
inline constexpr int16_t kSelectorReserved24 = 24;  // answered with result, like selector 0
inline constexpr int16_t kSelectorQuery = 25;       // answered with 0 at once, before any test

}  // namespace tga
