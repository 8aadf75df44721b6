// The one checksum every reader in the benchmark applies to what it delivers, so that each pays
// the same for looking at its bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tgabench {

// Sum of the 64-bit little-endian words of a row in four lanes, the tail zero-padded; cheap
// enough to run at memory speed.
inline uint64_t SumBytes(const uint8_t* p, size_t n) {
    uint64_t a = 0, b = 0, c = 0, d = 0;
    size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        uint64_t w[4];
        std::memcpy(w, p + i, 32);
        a += w[0];
        b += w[1];
        c += w[2];
        d += w[3];
    }
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        a += w;
    }
    if (i < n) {
        uint64_t w = 0;
        std::memcpy(&w, p + i, n - i);
        a += w;
    }
    return a + 3 * b + 5 * c + 7 * d;
}

// The image checksum: each row's sum weighted by its place, so rows delivered in any order
// give the same value but a row in the wrong place does not.
class ImageChecksum {
  public:
    void AddRow(int row, const uint8_t* bytes, size_t n) {
        value_ += SumBytes(bytes, n) * (2 * uint64_t(row) + 1);
    }
    uint64_t value() const { return value_; }

  private:
    uint64_t value_ = 0;
};

}  // namespace tgabench
