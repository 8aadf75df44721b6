// The run-length encoder's rule in its plainest form, one pixel compared at a time: runs of up
// to 120 equal pixels and single raw pixels, rewritten as raw packets of up to 128 pixels when
// that is longer than count x bpp + count / 127. Shared by the targets that hold the writer's
// packets against it; it knows nothing of the plug-in's encoder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace tgafuzz {

inline constexpr int32_t kRuleLongestRun = 120;
inline constexpr int32_t kRuleLongestPacket = 128;
inline constexpr int32_t kRuleSlackPixelsPerByte = 127;

// The packets of one row of count pixels of bpp bytes.
inline std::vector<uint8_t> RlePacketsByRule(const uint8_t* in, int32_t count, int32_t bpp) {
    std::vector<uint8_t> out;
    const size_t rowBytes = size_t(count) * size_t(bpp);
    size_t current = 0;  // byte offset of the current pixel
    for (int32_t done = 0; done < count;) {
        int32_t n = 1;
        // A pixel joins the run only when it begins before the row's last byte.
        while (n < kRuleLongestRun && current + bpp < rowBytes - 1 &&
               std::memcmp(in + current + bpp, in + current, size_t(bpp)) == 0) {
            current += bpp;
            ++n;
        }
        out.push_back(n == 1 ? 0 : uint8_t(n + 127));
        out.insert(out.end(), in + current, in + current + bpp);
        done += n;
        current += bpp;
    }
    if (int64_t(out.size()) <= int64_t(count) * bpp + count / kRuleSlackPixelsPerByte) return out;
    out.clear();
    for (int32_t left = count, at = 0; left > 0;) {
        const int32_t pixels = left > kRuleLongestPacket ? kRuleLongestPacket : left;
        out.push_back(uint8_t(pixels - 1));
        out.insert(out.end(), in + size_t(at) * bpp, in + size_t(at + pixels) * bpp);
        at += pixels;
        left -= pixels;
    }
    return out;
}

}  // namespace tgafuzz
