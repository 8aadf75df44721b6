#include "tgahost/kit/Write.h"

#include <cstring>
#include <utility>

#if defined(__GNUC__) && defined(__x86_64__)
#include <tmmintrin.h>
#endif

namespace tgahost {
namespace {

constexpr int16_t kEstimatePrepare = 9;
constexpr int16_t kEstimateStart = 10;
constexpr int16_t kWritePrepare = 13;
constexpr int16_t kWriteStart = 14;
constexpr int16_t kWriteContinue = 15;
constexpr int16_t kWriteFinish = 16;

constexpr uint16_t kColorModeRgb = 3;
constexpr int kChannelMapEntries = 16;
// The buffer memory the host offers before the estimate.
constexpr int32_t kOfferedBufferSpace = 64 << 20;

// A byte position of the plug-in's pixels and the host channel it holds; a channel the image
// lacks (alpha of an RGB image) is served as 0.
struct Plane {
    int32_t offset;   // from the pixel's first byte
    int32_t channel;  // -1: the image has no such channel
};

#if defined(__GNUC__) && defined(__x86_64__)
#define TGAHOST_SHUFFLE 1
// Red and blue change places sixteen bytes at a time where the processor can shuffle bytes.
// Each step reads 16 bytes and writes 16, of which the next step overwrites what lies beyond
// its four pixels; a step is taken only while 16 bytes lie ahead in both rows. Returns the
// pixels done; the caller does the rest.
template <int In, int Out>
__attribute__((target("ssse3"))) int32_t ShuffleRedBlue(uint8_t* out, const uint8_t* in,
                                                        int32_t pixels) {
    const __m128i order =
        In == 4 && Out == 4 ? _mm_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15)
        : In == 4           ? _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1)
                            : _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 12, 13, 14, 15);
    constexpr int32_t kStep = 16 / 4;  // pixels per step
    int32_t done = 0;
    for (; (pixels - done) * In >= 16 && (pixels - done) * Out >= 16;
         done += kStep, in += kStep * In, out += kStep * Out) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(bytes, order));
    }
    return done;
}

bool CanShuffle() {
    static const bool supported = __builtin_cpu_supports("ssse3");
    return supported;
}
#endif

// Serves the area that the block describes, from the rows of the source, laid out as the
// plug-in asked at write start.
class AreaServer {
  public:
    AreaServer(Host& host, const WriteImageInfo& image, RowSource& source)
        : block_(host.block()),
          image_(image),
          source_(source),
          row_(size_t(image.columns) * image.channels) {}

    int16_t Serve() {
        const int32_t top = int32_t(block_.GetSigned(field::areaTop));
        const int32_t left = int32_t(block_.GetSigned(field::areaLeft));
        const int32_t bottom = int32_t(block_.GetSigned(field::areaBottom));
        const int32_t right = int32_t(block_.GetSigned(field::areaRight));
        const int32_t first = int32_t(block_.GetSigned(field::firstChannel));
        const int32_t last = int32_t(block_.GetSigned(field::lastChannel));
        auto* pixels = block_.GetPointer<uint8_t>(field::pixels);
        if (top < 0 || top >= bottom || bottom > image_.rows) return kHostBadParameters;
        if (left < 0 || left > right || right > image_.columns) return kHostBadParameters;
        if (first < 0 || first > last || last >= kChannelMapEntries) return kHostBadParameters;
        if (pixels == nullptr) return kHostBadParameters;

        const int32_t pixelStride = int32_t(block_.GetSigned(field::pixelStride));
        const int64_t rowStride = int32_t(block_.GetSigned(field::rowStride));
        const int32_t channelStride = int32_t(block_.GetSigned(field::channelStride));
        if (pixelStride <= 0 || rowStride < 0 || channelStride < 0) return kHostBadParameters;
        planeCount_ = last - first + 1;
        for (int32_t k = 0; k < planeCount_; ++k) {
            const int32_t channel = block_.ChannelMapEntry(first + k);
            const bool held = channel >= 0 && channel < image_.channels;
            planes_[k] = {k * channelStride, held ? channel : -1};
        }
        for (int32_t row = top; row < bottom; ++row) {
            const uint8_t* data = source_.RowData(row);
            if (data == nullptr) {
                if (int16_t code = source_.TryRow(row, row_.data())) return code;
                data = row_.data();
            }
            Interleave(pixels + (row - top) * rowStride, data, left, right, pixelStride);
        }
        return 0;
    }

  private:
    void Interleave(uint8_t* out, const uint8_t* row, int32_t left, int32_t right,
                    int32_t pixelStride) const {
        const uint8_t* in = row + size_t(left) * image_.channels;
        // The usual request: blue, green, red and perhaps alpha, packed.
        if (pixelStride == planeCount_ && IsPacked({2, 1, 0, 3})) {
            if (planeCount_ == 3 && image_.channels == 3)
                return SwapRedBlue<3, 3>(out, in, left, right);
            if (planeCount_ == 3 && image_.channels == 4)
                return SwapRedBlue<4, 3>(out, in, left, right);
            if (planeCount_ == 4 && image_.channels == 4)
                return SwapRedBlue<4, 4>(out, in, left, right);
        }
        for (int32_t column = left; column < right; ++column, in += image_.channels) {
            uint8_t* pixel = out + (column - left) * pixelStride;
            for (int32_t k = 0; k < planeCount_; ++k) {
                pixel[planes_[k].offset] = planes_[k].channel < 0 ? 0 : in[planes_[k].channel];
            }
        }
    }

    bool IsPacked(std::initializer_list<int32_t> channels) const {
        int32_t k = 0;
        for (int32_t channel : channels) {
            if (k == planeCount_) break;
            if (planes_[k].offset != k || planes_[k].channel != channel) return false;
            ++k;
        }
        return k == planeCount_;
    }

    template <int In, int Out>
    static void SwapRedBlue(uint8_t* out, const uint8_t* in, int32_t left, int32_t right) {
        int32_t column = left;
#ifdef TGAHOST_SHUFFLE
        if (CanShuffle()) {
            const int32_t done = ShuffleRedBlue<In, Out>(out, in, right - left);
            column += done;
            in += done * In;
            out += done * Out;
        }
#endif
        if constexpr (In == 3 && Out == 3) {
            // Four pixels are three 32-bit words: r0 g0 b0 r1 | g1 b1 r2 g2 | b2 r3 g3 b3.
            for (; right - column >= 4; column += 4, in += 12, out += 12) {
                uint32_t w0, w1, w2;
                std::memcpy(&w0, in, 4);
                std::memcpy(&w1, in + 4, 4);
                std::memcpy(&w2, in + 8, 4);
                const uint32_t o0 =
                    (w0 >> 16 & 0xFF) | (w0 & 0xFF00) | (w0 & 0xFF) << 16 | (w1 >> 8 & 0xFF) << 24;
                const uint32_t o1 =
                    (w1 & 0xFF) | (w0 >> 24) << 8 | (w2 & 0xFF) << 16 | (w1 & 0xFF000000);
                const uint32_t o2 =
                    (w1 >> 16 & 0xFF) | (w2 >> 24) << 8 | (w2 & 0xFF0000) | (w2 >> 8 & 0xFF) << 24;
                std::memcpy(out, &o0, 4);
                std::memcpy(out + 4, &o1, 4);
                std::memcpy(out + 8, &o2, 4);
            }
        } else if constexpr (In == 4 && Out == 4) {
            for (; column < right; ++column, in += 4, out += 4) {
                uint32_t w;
                std::memcpy(&w, in, 4);
                w = (w & 0xFF00FF00) | (w & 0xFF) << 16 | (w >> 16 & 0xFF);
                std::memcpy(out, &w, 4);
            }
        }
        for (; column < right; ++column, in += In, out += Out) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            if constexpr (Out == 4) out[3] = in[3];
        }
    }

    ParamBlock& block_;
    const WriteImageInfo& image_;
    RowSource& source_;
    std::vector<uint8_t> row_;  // one image row in the host's channel order
    Plane planes_[kChannelMapEntries] = {};
    int32_t planeCount_ = 0;
};

// The kit's requestArea for the length of a save; the host's own comes back afterwards.
class RequestAreaScope {
  public:
    RequestAreaScope(Host& host, AreaServer& server)
        : host_(host), saved_(std::move(host.requestArea)) {
        host_.requestArea = [&server] { return server.Serve(); };
        host_.InstallProcedures();
    }
    ~RequestAreaScope() {
        host_.requestArea = std::move(saved_);
        host_.InstallProcedures();
    }
    RequestAreaScope(const RequestAreaScope&) = delete;
    RequestAreaScope& operator=(const RequestAreaScope&) = delete;

  private:
    Host& host_;
    std::function<int16_t()> saved_;
};

}  // namespace

int16_t WriteImage(Host& host, Instance& instance, intptr_t file, const WriteImageInfo& image,
                   RowSource& source) {
    if (image.channels != 3 && image.channels != 4) return kHostBadParameters;
    if (image.rows < 0 || image.columns < 0) return kHostBadParameters;
    ParamBlock& block = host.block();
    block.Set(field::colorMode, kColorModeRgb);
    block.Set(field::rows, uint16_t(image.rows));
    block.Set(field::columns, uint16_t(image.columns));
    block.Set(field::imageChannels, image.channels);
    block.Set(field::fileHandle, uint64_t(file));
    block.Set(field::bufferSpace, uint32_t(kOfferedBufferSpace));

    if (int16_t code = host.Run(instance, {kEstimatePrepare, kEstimateStart, kWritePrepare})) {
        return code;
    }
    AreaServer server(host, image, source);
    int16_t code = host.Call(instance, kWriteStart);
    // An image without rows has no first row to place; the plug-in still writes its header.
    if (code == 0 && image.rows > 0) code = server.Serve();
    if (code == 0) {
        RequestAreaScope scope(host, server);
        code = host.Call(instance, kWriteContinue);
    }
    const int16_t finish = host.Call(instance, kWriteFinish);
    return code != 0 ? code : finish;
}

void KeepOptions(Host& host, Document& document) {
    void** handle = host.block().GetPointer<void*>(field::optionsHandle);
    if (document.optionsHandle != nullptr && document.optionsHandle != handle) {
        host.DisposeHandle(document.optionsHandle);
    }
    document.optionsHandle = handle;
    host.block().SetPointer(field::optionsHandle, nullptr);
}

void LendOptions(Host& host, Document& document) {
    void** stray = host.block().GetPointer<void*>(field::optionsHandle);
    if (stray != nullptr && stray != document.optionsHandle) host.DisposeHandle(stray);
    host.block().SetPointer(field::optionsHandle, document.optionsHandle);
    document.optionsHandle = nullptr;
}

void CloseDocument(Host& host, Document& document) {
    if (document.optionsHandle != nullptr) host.DisposeHandle(document.optionsHandle);
    document.optionsHandle = nullptr;
}

int16_t WriteImage(Host& host, Instance& instance, intptr_t file, const WriteImageInfo& image,
                   RowSource& source, Document& document) {
    LendOptions(host, document);
    const int16_t code = WriteImage(host, instance, file, image, source);
    KeepOptions(host, document);
    return code;
}

std::vector<uint8_t> OptionsBytes(const Host& host) {
    auto* handle = host.block().GetPointer<void*>(field::optionsHandle);
    if (handle == nullptr) return {};
    const auto* data = static_cast<const uint8_t*>(*handle);
    return std::vector<uint8_t>(data, data + host.HandleSize(handle));
}

}  // namespace tgahost
