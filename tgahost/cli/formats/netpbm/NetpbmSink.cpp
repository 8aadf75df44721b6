// A read written out as a PAM, PPM or PGM file.
#include <cstdio>
#include <string>

#include "tgahost/cli/formats/CountingSink.h"
#include "tgahost/cli/formats/netpbm/NetpbmFiles.h"
#include "tgahost/cli/system/ShownNames.h"

namespace tgahost::cli {
namespace {

const char* ModeName(uint16_t mode) {
    return mode == kColorModeGrey      ? "grey"
           : mode == kColorModeIndexed ? "indexed colour"
                                       : "RGB colour";
}

// PAM, PPM and PGM: a text header, then rows top to bottom, so each chunk is written in place
// at its own offset, whichever order the chunks come in.
class NetpbmSink : public CountingSink<ImageSink> {
  public:
    NetpbmSink(FileKind kind, OutputFile& out) : kind_(kind), out_(out) {}

  protected:
    // Start calls this before Begin. What the format cannot hold is noted as a loss and the read
    // goes on; only colour in a PGM file fails it, and then Begin is not reached.
    int ChannelsFor(const ReadInfo& info) override {
        const char* title = kind_ == FileKind::kPam   ? "PAM"
                            : kind_ == FileKind::kPpm ? "PPM"
                                                      : "PGM";
        if (!info.profile.empty()) {
            Lose(std::string("the ICC profile is left out: a ") + title + " file cannot hold one");
        }
        if (kind_ == FileKind::kPpm) {
            if (info.channels == 4) Lose("alpha is left out: a PPM file cannot hold it");
            return 3;
        }
        // Grey is settled before the PGM test, so a PGM file that gets past this line has colour
        // and is refused.
        if (info.colorMode == kColorModeGrey) return 1;
        if (kind_ == FileKind::kPgm) {
            Fail(std::string("a PGM file holds grey images only; this one is ") +
                 ModeName(info.colorMode) + " (write a .png, .pam or .ppm)");
            return 0;
        }
        // An indexed image has one channel and so gets 3 here: its palette is looked up into RGB.
        return info.channels == 4 ? 4 : 3;
    }
    void Begin() override {
        // The longest header, a PAM one with two 11-character numbers, stays under 100 bytes, so
        // nothing is cut off and the length returned is the length written.
        char header[160];
        int length;
        if (kind_ == FileKind::kPam) {
            const char* tuple = channels_ == 1 ? "GRAYSCALE" : channels_ == 3 ? "RGB" : "RGB_ALPHA";
            length = std::snprintf(header, sizeof header,
                                   "P7\nWIDTH %d\nHEIGHT %d\nDEPTH %d\nMAXVAL 255\nTUPLTYPE %s\n"
                                   "ENDHDR\n",
                                   info_.columns, info_.rows, channels_, tuple);
        } else {
            length = std::snprintf(header, sizeof header, "P%c\n%d %d\n255\n",
                                   kind_ == FileKind::kPgm ? '5' : '6', info_.columns, info_.rows);
        }
        headerBytes_ = size_t(length);
        WriteAt(out_.file(), header, headerBytes_, 0, ShownName(out_.path()));
    }
    void Place(int top, int bottom, const uint8_t* rows, size_t rowBytes) override {
        // A row's place follows from its number alone. A PPM of 100 x 50 has a header of 14 bytes
        // and rows of 300, so a chunk with top 10 starts at 14 + 3000 = 3014. The product is taken
        // in 64 bits because large images pass 4 GB with their header and rows near that size.
        WriteAt(out_.file(), Converted(bottom - top, rows, rowBytes),
                size_t(bottom - top) * rowBytes_, headerBytes_ + uint64_t(top) * rowBytes_,
                ShownName(out_.path()));
    }
    // Nothing is left to write: Finish calls this only after the rows delivered add up to the
    // image's height.
    void Complete() override {}

  private:
    FileKind kind_;
    OutputFile& out_;
    size_t headerBytes_ = 0;
};

}  // namespace

std::unique_ptr<ImageSink> MakeNetpbmSink(FileKind kind, OutputFile& out, ProgressBar&,
                                          const SinkSettings&) {
    return std::make_unique<NetpbmSink>(kind, out);
}

}  // namespace tgahost::cli
