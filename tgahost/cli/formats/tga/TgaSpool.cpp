// A TGA read kept in a spool, to be served as the rows of a save through the plug-in.
#include <string>

#include "tgahost/cli/formats/CountingSink.h"
#include "tgahost/cli/formats/tga/TgaSpool.h"

namespace tgahost::cli {
namespace {

// Reads rows back by number, so the save may ask for them in any order. After a failure the later
// calls return at once and leave `pixels` as it was.
class SpoolSource : public ImageSource {
  public:
    SpoolSource(const SpoolFile& spool, const ReadInfo& read, int channels) : spool_(spool) {
        info.rows = read.rows;
        info.columns = read.columns;
        info.channels = uint16_t(channels);
    }
    void Row(int row, uint8_t* pixels) override {
        if (failed()) return;
        try {
            spool_.Get(row, pixels);
        } catch (const std::exception& error) {
            Fail(error.what());
        }
    }

  private:
    const SpoolFile& spool_;
};

// Puts each chunk into the spool at its own row number, so a file stored bottom up is kept in the
// same order as one stored top down.
class SpoolSinkImpl : public CountingSink<SpoolSink> {
  public:
    explicit SpoolSinkImpl(std::string directory) : directory_(std::move(directory)) {}

    std::unique_ptr<ImageSource> Source() override {
        // The spool exists once Begin has run; before that there is nothing here to dereference.
        return std::make_unique<SpoolSource>(*spool_, info_, channels_);
    }

  protected:
    int ChannelsFor(const ReadInfo& info) override {
        if (!info.profile.empty()) {
            Lose("the ICC profile is left out: the plug-in writes none into TGA files");
        }
        // Whatever does not have 4 channels becomes 3, so a grey read is kept as RGB.
        return info.channels == 4 ? 4 : 3;
    }
    void Begin() override { spool_ = std::make_unique<SpoolFile>(directory_, rowBytes_); }
    void Place(int top, int bottom, const uint8_t* rows, size_t rowBytes) override {
        spool_->Put(top, bottom - top, Converted(bottom - top, rows, rowBytes));
    }
    // Nothing is left to do: Place has already put the rows in the spool.
    void Complete() override {}

  private:
    std::string directory_;
    std::unique_ptr<SpoolFile> spool_;
};

}  // namespace

std::unique_ptr<SpoolSink> MakeSpoolSink(const std::string& directory) {
    return std::make_unique<SpoolSinkImpl>(directory);
}

}  // namespace tgahost::cli
