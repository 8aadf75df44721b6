// The part that every sink of a read shares: it takes the plug-in's chunks, refuses rows outside
// the image, converts them to the output's channels and checks at the end that every row came.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "tgahost/cli/formats/Images.h"
#include "tgahost/cli/formats/RowConvert.h"

namespace tgahost::cli {

// Collects the chunks of a read and checks at the end that every row came.
template <typename Base>
class CountingSink : public Base {
  public:
    void Start(const ReadInfo& info) override {
        info_ = info;
        if (!Convertible(info)) {
            this->Fail("the plug-in described an image that cannot be converted");
            return;
        }
        channels_ = ChannelsFor(info);
        rowBytes_ = size_t(info.columns) * size_t(channels_);
        if (this->failed()) return;
        try {
            Begin();
        } catch (const std::exception& error) {
            this->Fail(error.what());
        }
    }
    void Chunk(int top, int bottom, const uint8_t* rows, size_t rowBytes) override {
        if (this->failed()) return;
        if (top < 0 || bottom > info_.rows || top >= bottom) {
            this->Fail("the plug-in delivered rows outside the image");
            return;
        }
        try {
            Place(top, bottom, rows, rowBytes);
            delivered_ += bottom - top;
        } catch (const std::exception& error) {
            this->Fail(error.what());
        }
    }
    void Finish() override {
        if (this->failed()) throw std::runtime_error(this->failure());
        if (delivered_ != info_.rows) {
            throw std::runtime_error("the plug-in delivered " + std::to_string(delivered_) +
                                     " of " + std::to_string(info_.rows) + " rows");
        }
        Complete();
    }

  protected:
    // The output's channels for this image; 0 refuses it (after Fail).
    virtual int ChannelsFor(const ReadInfo& info) = 0;
    virtual void Begin() = 0;
    virtual void Place(int top, int bottom, const uint8_t* rows, size_t rowBytes) = 0;
    virtual void Complete() = 0;

    // The chunk's rows in the output's channels, as one block.
    const uint8_t* Converted(int count, const uint8_t* rows, size_t rowBytes) {
        converted_.resize(size_t(count) * rowBytes_);
        for (int r = 0; r < count; ++r) {
            ConvertRow(info_, rows + size_t(r) * rowBytes,
                       converted_.data() + size_t(r) * rowBytes_, channels_);
        }
        return converted_.data();
    }

    ReadInfo info_;
    int channels_ = 0;
    size_t rowBytes_ = 0;

  private:
    std::vector<uint8_t> converted_;
    int delivered_ = 0;
};

}  // namespace tgahost::cli
