/*
 * Drives a save through the plug-in's selectors and copies the image areas it asks for into its
 * pixel buffer. The plug-in describes an area in the parameter block; AreaServer checks that
 * description, fetches the rows from the RowSource and rearranges their channels. The first area
 * is served directly after write start, later ones through requestArea while write continue runs.
 * The functions taking a Document move the options handle between block and document, so that one
 * of them owns it at a time.
 */
#include "tgahost/kit/Write.h"

#include <utility>

#include "tgahost/kit/ChannelOrder.h"
#include "tgahost/kit/Selectors.h"

namespace tgahost {
namespace {

// Bounds both the channel numbers that Serve accepts and the size of planes_, so an accepted range
// always fits the array.
constexpr int kChannelMapEntries = 16;

// A byte position of the plug-in's pixels and the host channel it holds; a channel the image
// lacks (alpha of an RGB image) is served as 0.
struct Plane {
    int32_t offset;   // from the pixel's first byte
    int32_t channel;  // -1: the image has no such channel
};

// Serves the area that the block describes, from the rows of the source, laid out as the
// plug-in asked at write start.
class AreaServer {
  public:
    AreaServer(Host& host, const WriteImageInfo& image, RowSource& source)
        : block_(host.block()),
          image_(image),
          source_(source),
          row_(size_t(image.columns) * image.channels) {}

    // Reads the block afresh on each call, because the plug-in may describe a different area each
    // time. Returns 0, kErrBadParameters for a description that does not fit the image, or the
    // code with which the source refused a row.
    int16_t Serve() {
        const int32_t top = int32_t(block_.GetSigned(field::areaTop));
        const int32_t left = int32_t(block_.GetSigned(field::areaLeft));
        const int32_t bottom = int32_t(block_.GetSigned(field::areaBottom));
        const int32_t right = int32_t(block_.GetSigned(field::areaRight));
        const int32_t first = int32_t(block_.GetSigned(field::firstChannel));
        const int32_t last = int32_t(block_.GetSigned(field::lastChannel));
        auto* pixels = block_.GetPointer<uint8_t>(field::pixels);
        // Bottom and right are exclusive: in an image of 10 rows, top 8 and bottom 10 serve rows 8
        // and 9. An area without rows is refused, while one without columns passes and copies
        // nothing.
        if (top < 0 || top >= bottom || bottom > image_.rows) return kErrBadParameters;
        if (left < 0 || left > right || right > image_.columns) return kErrBadParameters;
        if (first < 0 || first > last || last >= kChannelMapEntries) return kErrBadParameters;
        if (pixels == nullptr) return kErrBadParameters;

        const int32_t pixelStride = int32_t(block_.GetSigned(field::pixelStride));
        // Held in 64 bits because the offset of a late row can exceed 32 signed bits: row 29999 at
        // 120000 bytes a row starts at 3599880000.
        const int64_t rowStride = int32_t(block_.GetSigned(field::rowStride));
        const int32_t channelStride = int32_t(block_.GetSigned(field::channelStride));
        if (pixelStride <= 0 || rowStride < 0 || channelStride < 0) return kErrBadParameters;
        planeCount_ = last - first + 1;
        for (int32_t k = 0; k < planeCount_; ++k) {
            // With first 0, last 2, a channel stride of 1 and map entries 2, 1, 0, the planes
            // become {0, 2}, {1, 1} and {2, 0}: blue, green, red.
            const int32_t channel = block_.ChannelMapEntry(first + k);
            const bool held = channel >= 0 && channel < image_.channels;
            planes_[k] = {k * channelStride, held ? channel : -1};
        }
        for (int32_t row = top; row < bottom; ++row) {
            const uint8_t* data = source_.RowData(row);
            if (data == nullptr) {
                // A refusal ends the area at once; rows already copied stay in the plug-in's
                // buffer.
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
                return SwapRedBlue<3, 3>(in, out, right - left);
            if (planeCount_ == 3 && image_.channels == 4)
                return SwapRedBlue<4, 3>(in, out, right - left);
            if (planeCount_ == 4 && image_.channels == 4)
                return SwapRedBlue<4, 4>(in, out, right - left);
        }
        for (int32_t column = left; column < right; ++column, in += image_.channels) {
            uint8_t* pixel = out + (column - left) * pixelStride;
            for (int32_t k = 0; k < planeCount_; ++k) {
                pixel[planes_[k].offset] = planes_[k].channel < 0 ? 0 : in[planes_[k].channel];
            }
        }
    }

    // Compares only as many channels as there are planes, so three planes match 2, 1, 0 without
    // looking at the 3. More planes than listed channels give false.
    bool IsPacked(std::initializer_list<int32_t> channels) const {
        int32_t k = 0;
        for (int32_t channel : channels) {
            if (k == planeCount_) break;
            if (planes_[k].offset != k || planes_[k].channel != channel) return false;
            ++k;
        }
        return k == planeCount_;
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
    // The installed function refers to the server, which must therefore outlive this scope.
    // InstallProcedures follows each change of requestArea, here and in the destructor.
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
    if (image.channels != 3 && image.channels != 4) return kErrBadParameters;
    if (image.rows < 0 || image.columns < 0) return kErrBadParameters;
    ParamBlock& block = host.block();
    block.Set(field::colorMode, kColorModeRgb);
    block.Set(field::rows, uint16_t(image.rows));
    block.Set(field::columns, uint16_t(image.columns));
    block.Set(field::imageChannels, image.channels);
    block.Set(field::fileHandle, uint64_t(file));
    block.Set(field::bufferSpace, uint32_t(kOfferedBufferSpace));

    // A failure up to here returns without write finish, because write start has not been called
    // yet.
    if (int16_t code = host.Run(instance, {kEstimatePrepare, kEstimateStart, kWritePrepare})) {
        return code;
    }
    AreaServer server(host, image, source);
    int16_t code = host.Call(instance, kWriteStart);
    // An image without rows has no first row to place; the plug-in still writes its header.
    if (code == 0 && image.rows > 0) code = server.Serve();
    if (code == 0) {
        // The scope closes before write finish, which therefore runs with the host's own
        // requestArea back in place.
        RequestAreaScope scope(host, server);
        code = host.Call(instance, kWriteContinue);
    }
    const int16_t finish = host.Call(instance, kWriteFinish);
    // An earlier failure takes precedence; the code from write finish counts only when all before
    // it succeeded.
    return code != 0 ? code : finish;
}

void KeepOptions(Host& host, Document& document) {
    void** handle = host.block().GetPointer<void*>(field::optionsHandle);
    // The comparison keeps a handle that block and document share from being disposed of just
    // before it is stored again. When the block holds null, the document's old handle is still
    // disposed of and the document ends up empty.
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

// The handle is taken back whatever the save returns, so even a save refused for its channel count
// leaves it with the document.
int16_t WriteImage(Host& host, Instance& instance, intptr_t file, const WriteImageInfo& image,
                   RowSource& source, Document& document) {
    LendOptions(host, document);
    const int16_t code = WriteImage(host, instance, file, image, source);
    KeepOptions(host, document);
    return code;
}

// Returns a copy, which stays valid after the handle is disposed of.
std::vector<uint8_t> OptionsBytes(const Host& host) {
    auto* handle = host.block().GetPointer<void*>(field::optionsHandle);
    if (handle == nullptr) return {};
    const auto* data = static_cast<const uint8_t*>(*handle);
    return std::vector<uint8_t>(data, data + host.HandleSize(handle));
}

}  // namespace tgahost
