/*
 * Each function reads one file from start to end and boils it down to a checksum; timing is left
 * to the caller. Failures come back in `problem`, and the checksum may then cover only part of the
 * file, so `problem` has to be looked at first.
 */
#include "bench/Readers.h"

#include <fcntl.h>
#include <unistd.h>

#include <vector>

#include "bench/Checksum.h"
#include "stb_image.h"
#include "tgahost/kit/Read.h"

namespace tgabench {

namespace {

class ChecksumSink : public tgahost::RowSink {
  public:
    void Start(const tgahost::ReadInfo& info) override {
        rowBytes_ = size_t(info.columns) * info.channels;
    }
    // Covers rows top to bottom - 1. `rowBytes` is only the step between rows; the width summed
    // comes from Start, which must run first. With 100 columns of 3 channels, 300 bytes count even
    // if the step is 304.
    void Chunk(int top, int bottom, const uint8_t* rows, size_t rowBytes) override {
        for (int y = top; y < bottom; ++y, rows += rowBytes)
            checksum_.AddRow(y, rows, rowBytes_);
    }
    uint64_t value() const { return checksum_.value(); }

  private:
    size_t rowBytes_ = 0;
    ImageChecksum checksum_;
};

}  // namespace

ReadOutcome ReadThroughPlugin(const tgahost::Plugin& plugin, const std::string& path) {
    ReadOutcome outcome;
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) {
        outcome.problem = "cannot open " + path;
        return outcome;
    }
    {
        tgahost::Host host(plugin.entry());
        tgahost::Instance instance;
        ChecksumSink sink;
        outcome.code = tgahost::ReadImage(host, instance, fd, sink);
        outcome.checksum = sink.value();
        // Runs after a failed read too, while host and instance still exist; the descriptor is
        // closed after both are gone.
        host.Release(instance);
        if (outcome.code != 0)
            outcome.problem = "read failed (" + std::to_string(outcome.code) + ")";
    }
    close(fd);
    return outcome;
}

ReadOutcome ReadWithStb(const std::string& path) {
    ReadOutcome outcome;
    int width = 0, height = 0, channels = 0;
    // The final 0 keeps the file's own channel count, so no alpha is added that would change the
    // checksum.
    stbi_uc* pixels = stbi_load(path.c_str(), &width, &height, &channels, 0);
    if (pixels == nullptr) {
        outcome.problem = std::string("stb_image: ") + stbi_failure_reason();
        return outcome;
    }
    const size_t rowBytes = size_t(width) * size_t(channels);
    ImageChecksum checksum;
    for (int y = 0; y < height; ++y)
        checksum.AddRow(y, pixels + rowBytes * size_t(y), rowBytes);
    stbi_image_free(pixels);
    outcome.checksum = checksum.value();
    return outcome;
}

ReadOutcome ReadPlain(const std::string& path, size_t blockBytes) {
    ReadOutcome outcome;
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) {
        outcome.problem = "cannot open " + path;
        return outcome;
    }
    std::vector<uint8_t> block(blockBytes);
    ImageChecksum checksum;
    for (int n = 0;; ++n) {
        // The last block is usually short: 300000 bytes in 131072-byte blocks give 131072, 131072
        // and 37856, and only the bytes received are summed.
        const ssize_t got = read(fd, block.data(), block.size());
        if (got < 0) outcome.problem = "cannot read " + path;
        if (got <= 0) break;
        checksum.AddRow(n, block.data(), size_t(got));
    }
    close(fd);
    outcome.checksum = checksum.value();
    return outcome;
}

}  // namespace tgabench
