// Reading a file through the loaded plug-in with the host kit, and what the host saw.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/LoadedPlugin.h"
#include "tests/support/TempFile.h"
#include "tests/support/TgaBuilder.h"
#include "tgahost/kit/Read.h"
#include "tgahost/kit/Suites.h"
#include "tgahost/kit/TgaFile.h"

namespace tgatest {

// Offsets of the info record in the options handle, as the host stores it.
namespace info_record = tgahost::info_record;

inline uint32_t U32At(const Bytes& bytes, size_t at) {
    return uint32_t(bytes.at(at)) | uint32_t(bytes.at(at + 1)) << 8 |
           uint32_t(bytes.at(at + 2)) << 16 | uint32_t(bytes.at(at + 3)) << 24;
}

// Assembles the whole image, top row first, and notes each chunk's rows in arrival order.
class ImageSink : public tgahost::RowSink {
  public:
    explicit ImageSink(tgahost::Host& host) : host_(host) {}
    void Start(const tgahost::ReadInfo& info) override {
        rowBytes = size_t(info.columns) * info.channels;
        image.assign(rowBytes * size_t(info.rows), 0);
        afterStart = host_.block();
    }
    void Chunk(int top, int bottom, const uint8_t* rows, size_t stride) override {
        if (chunks.empty()) afterFirstChunk = host_.block();
        chunks.emplace_back(top, bottom);
        for (int r = top; r < bottom; ++r) {
            const uint8_t* row = rows + size_t(r - top) * stride;
            std::copy(row, row + rowBytes, image.begin() + size_t(r) * rowBytes);
        }
    }
    size_t rowBytes = 0;
    Bytes image;
    std::vector<std::pair<int, int>> chunks;
    tgahost::ParamBlock afterStart, afterFirstChunk;

  private:
    tgahost::Host& host_;
};

// The host's buffer suite with two entries of the test's own in front of the host's: each call
// is passed on, the sizes asked for are noted, and the n-th lock (1 = the first) can be made to
// give null, as a host whose lock fails does. One at a time: the entries are plain functions.
class BufferSuiteSpy {
  public:
    BufferSuiteSpy(tgahost::Host& host, int nullLockAt) {
        uint8_t* suite = host.bufferSuiteBytes();
        std::memcpy(&allocate_, suite + kAllocateSlot, sizeof allocate_);
        std::memcpy(&lock_, suite + kLockSlot, sizeof lock_);
        const Allocate allocate = &NoteAllocate;
        const Lock lock = &MaybeNullLock;
        std::memcpy(suite + kAllocateSlot, &allocate, sizeof allocate);
        std::memcpy(suite + kLockSlot, &lock, sizeof lock);
        sizes_.clear();
        locks_ = 0;
        nullLockAt_ = nullLockAt;
    }
    const std::vector<int64_t>& sizes() const { return sizes_; }

  private:
    using Allocate = int16_t (*)(int64_t size, tga::HostBufferRecord** id);
    using Lock = void* (*)(tga::HostBufferRecord* id, uint8_t flag);
    static constexpr size_t kLockSlot = tgahost::buffer_suite::kLock;
    static constexpr size_t kAllocateSlot = tgahost::buffer_suite::kAllocate;

    static int16_t NoteAllocate(int64_t size, tga::HostBufferRecord** id) {
        sizes_.push_back(size);
        return allocate_(size, id);
    }
    static void* MaybeNullLock(tga::HostBufferRecord* id, uint8_t flag) {
        void* address = lock_(id, flag);
        return ++locks_ == nullLockAt_ ? nullptr : address;
    }

    static inline Allocate allocate_ = nullptr;
    static inline Lock lock_ = nullptr;
    static inline std::vector<int64_t> sizes_;
    static inline int locks_ = 0;
    static inline int nullLockAt_ = 0;
};

struct ReadOutcome {
    int16_t code = 0;
    tgahost::ReadInfo info;
    Bytes image;  // rows top to bottom, pixels in the host's channel order
    std::vector<std::pair<int, int>> chunks;
    std::vector<std::pair<int32_t, int32_t>> progress;
    tgahost::ParamBlock afterStart, afterFirstChunk;
    int newHandleCalls = 0;
    std::vector<int64_t> allocations;  // the buffer sizes asked for, in order
    size_t liveHandles = 0;            // after the host dropped the instance and the options handle
    size_t liveBuffers = 0;
};

// What the host does differently for one read.
struct ReadSetup {
    int16_t acceptedModes = 0b1110;
    bool nullProcedures = false;  // no abort test and no progress display in the record
    int abortAtCall = 0;          // the n-th abort test (1 = the first) asks to stop
    int paletteFill = -1;         // the host's palette bytes before the read, when 0 to 255
    int nullLockAt = 0;           // the n-th buffer lock (1 = the first) gives null
};

inline ReadOutcome ReadThroughHost(const TempFile& temp, const ReadSetup& setup = {}) {
    tgahost::Host host(LoadedPlugin().entry());
    ReadOutcome outcome;
    host.block().Set(tgahost::field::acceptedModes, uint16_t(setup.acceptedModes));
    if (setup.paletteFill >= 0) {
        std::fill_n(host.block().Bytes(tgahost::field::paletteRed), 768,
                    uint8_t(setup.paletteFill));
    }
    int calls = 0;
    if (setup.nullProcedures) {
        host.testAbort = nullptr;
    } else {
        host.testAbort = [&calls, &setup] { return ++calls == setup.abortAtCall; };
        host.showProgress = [&outcome](int32_t done, int32_t total) {
            outcome.progress.emplace_back(done, total);
        };
    }
    host.InstallProcedures();
    BufferSuiteSpy spy(host, setup.nullLockAt);
    tgahost::Instance instance;
    ImageSink sink(host);
    outcome.code = tgahost::ReadImage(host, instance, temp.handle(), sink, &outcome.info);
    outcome.image = std::move(sink.image);
    outcome.chunks = std::move(sink.chunks);
    outcome.afterStart = sink.afterStart;
    outcome.afterFirstChunk = sink.afterFirstChunk;
    outcome.newHandleCalls = host.newHandleCalls;
    outcome.allocations = spy.sizes();
    void** options = host.block().GetPointer<void*>(tgahost::field::optionsHandle);
    if (options != nullptr) host.DisposeHandle(options);
    host.Release(instance);
    outcome.liveHandles = host.liveHandles();
    outcome.liveBuffers = host.liveBuffers();
    EXPECT_TRUE(host.violations().empty()) << host.violations().front();
    return outcome;
}

inline ReadOutcome ReadThroughHost(const Bytes& file, const ReadSetup& setup = {}) {
    TempFile temp(file);
    return ReadThroughHost(temp, setup);
}

// The colour of pixel k of an image as the host shows it: palette lookups for indexed images.
inline Bytes AsRgb(const ReadOutcome& outcome) {
    const auto& info = outcome.info;
    Bytes rgb;
    size_t pixels = size_t(info.rows) * size_t(info.columns);
    rgb.reserve(pixels * 3);
    for (size_t k = 0; k < pixels; ++k) {
        if (info.colorMode == tgahost::kColorModeIndexed) {
            uint8_t v = outcome.image[k];
            rgb.insert(rgb.end(), {info.red[v], info.green[v], info.blue[v]});
        } else if (info.colorMode == tgahost::kColorModeGrey) {
            uint8_t v = outcome.image[k];
            rgb.insert(rgb.end(), {v, v, v});
        } else {
            const uint8_t* p = &outcome.image[k * info.channels];
            rgb.insert(rgb.end(), {p[0], p[1], p[2]});
        }
    }
    return rgb;
}

}  // namespace tgatest
