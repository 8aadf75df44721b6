// Reading a file through the loaded plug-in with the host kit, and what the host saw.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/LoadedPlugin.h"
#include "tests/support/TempFile.h"
#include "tests/support/TgaBuilder.h"
#include "tgahost/kit/Read.h"

namespace tgatest {

// Assembles the whole image, top row first, and notes each chunk's rows in arrival order.
class ImageSink : public tgahost::RowSink {
  public:
    void Start(const tgahost::ReadInfo& info) override {
        rowBytes = size_t(info.columns) * info.channels;
        image.assign(rowBytes * size_t(info.rows), 0);
    }
    void Chunk(int top, int bottom, const uint8_t* rows, size_t stride) override {
        chunks.emplace_back(top, bottom);
        for (int r = top; r < bottom; ++r) {
            const uint8_t* row = rows + size_t(r - top) * stride;
            std::copy(row, row + rowBytes, image.begin() + size_t(r) * rowBytes);
        }
    }
    size_t rowBytes = 0;
    Bytes image;
    std::vector<std::pair<int, int>> chunks;
};

struct ReadOutcome {
    int16_t code = 0;
    tgahost::ReadInfo info;
    Bytes image;  // rows top to bottom, pixels in the host's channel order
    std::vector<std::pair<int, int>> chunks;
    size_t liveHandles = 0;  // besides the options handle that the host keeps
    size_t liveBuffers = 0;
};

// Options for one read.
struct ReadSetup {
    int16_t acceptedModes = 0b1110;
    bool nullProcedures = false;  // the host supplies no abort test and no progress display
};

inline ReadOutcome ReadThroughHost(const Bytes& file, const ReadSetup& setup = {}) {
    TempFile temp(file);
    tgahost::Host host(LoadedPlugin().entry());
    host.block().Set(tgahost::field::acceptedModes, uint16_t(setup.acceptedModes));
    if (setup.nullProcedures) {
        host.testAbort = nullptr;
        host.showProgress = nullptr;
        host.InstallProcedures();
    }
    tgahost::Instance instance;
    ImageSink sink;
    ReadOutcome outcome;
    outcome.code = tgahost::ReadImage(host, instance, temp.handle(), sink, &outcome.info);
    outcome.image = std::move(sink.image);
    outcome.chunks = std::move(sink.chunks);
    void** options = host.block().GetPointer<void*>(tgahost::field::optionsHandle);
    if (options != nullptr) host.DisposeHandle(options);
    host.Release(instance);
    outcome.liveHandles = host.liveHandles();
    outcome.liveBuffers = host.liveBuffers();
    EXPECT_TRUE(host.violations().empty()) << host.violations().front();
    return outcome;
}

}  // namespace tgatest
