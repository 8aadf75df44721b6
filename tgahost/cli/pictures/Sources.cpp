// The pictures that a save can start from: PNG, PAM, PPM and PGM files.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "tgahost/cli/pictures/Images.h"
#include "tgahost/cli/pictures/PngCodec.h"
#include "tgahost/cli/pictures/RowConvert.h"
#include "tgahost/cli/system/Interrupt.h"

namespace tgahost::cli {
namespace {

// Both sources call this before they cast the sides to int16_t, so the limit has to stay within
// what int16_t holds. Zero and negative sides are refused here too.
void CheckSize(const std::string& path, long width, long height) {
    if (width < 1 || height < 1) throw std::runtime_error(path + " has no pixels");
    if (width > kLargestTgaSide || height > kLargestTgaSide) {
        throw std::runtime_error(path + " is " + std::to_string(width) + " x " +
                                 std::to_string(height) + " pixels; a TGA file holds at most " +
                                 std::to_string(kLargestTgaSide) + " x " +
                                 std::to_string(kLargestTgaSide));
    }
}

// The constructor opens the file, reads its facts into info and throws on failure; Row reports
// trouble through Fail instead. A file with one pass is decoded row by row as Row asks for it. An
// interlaced one is decoded in full by the constructor, and Row then fetches from the spool.
class PngSource : public ImageSource {
  public:
    PngSource(const std::string& path, const std::string& spoolDirectory, ProgressBar& progress)
        : path_(path) {
        file_.reset(std::fopen(path.c_str(), "rb"));
        if (file_ == nullptr) {
            throw std::runtime_error("cannot open " + path + ": " + std::strerror(errno));
        }
        if (!decoder_.Begin(file_.get()))
            throw std::runtime_error("cannot decode " + path + ": " + decoder_.error());
        CheckSize(path, decoder_.width(), decoder_.height());
        info.rows = int16_t(decoder_.height());
        info.columns = int16_t(decoder_.width());
        info.channels = uint16_t(decoder_.channels());
        // Grey is tested first, so a file that is both grey and indexed counts as grey.
        colorMode = decoder_.grey()      ? kColorModeGrey
                    : decoder_.indexed() ? kColorModeIndexed
                                         : kColorModeRgb;
        // Has to come after info is filled in, since Deinterlace takes the row size and row count
        // from it.
        if (decoder_.passes() > 1) Deinterlace(spoolDirectory, progress);
    }
    void Row(int row, uint8_t* pixels) override {
        if (failed()) return;
        if (spool_ != nullptr) {
            try {
                spool_->Get(row, pixels);
            } catch (const std::exception& error) {
                Fail(error.what());
            }
            return;
        }
        // The decoder is not told a row number and just hands out its next row. Without this test,
        // asking for row 5 when row 3 is due would return the pixels of row 3.
        if (row != nextRow_) {
            Fail("the rows of " + path_ + " were asked for out of order");
        } else if (!decoder_.Row(pixels)) {
            Fail("cannot decode " + path_ + ": " + decoder_.error());
        }
        ++nextRow_;
    }

  private:
    // Each pass of an interlaced file fills in more pixels of every row, so the rows are kept in
    // a spool between passes instead of in memory.
    void Deinterlace(const std::string& spoolDirectory, ProgressBar& progress) {
        const size_t rowBytes = size_t(info.columns) * info.channels;
        spool_ = std::make_unique<SpoolFile>(spoolDirectory, rowBytes);
        std::vector<uint8_t> row(rowBytes);
        const int passes = decoder_.passes();
        progress.SetLabel("de-interlacing");
        for (int pass = 0; pass < passes; ++pass) {
            for (int y = 0; y < info.rows; ++y) {
                // Thrown out of the constructor, so no source is made; the members already built
                // are destroyed, which closes the file.
                if (Interrupted()) throw Cancelled{};
                // From the second pass on, the decoder gets the row with the pixels that earlier
                // passes left in it. In the first pass nothing is stored yet.
                if (pass > 0) spool_->Get(y, row.data());
                if (!decoder_.Row(row.data()))
                    throw std::runtime_error("cannot decode " + path_ + ": " + decoder_.error());
                spool_->Put(y, 1, row.data());
                // Counts rows over all passes: with 7 passes of 100 rows, row 0 of pass 2 shows
                // 201 of 700.
                progress.Show(int64_t(pass) * info.rows + y + 1, int64_t(passes) * info.rows);
            }
        }
        progress.SetLabel("saving");
    }

    std::string path_;
    // Declared before decoder_, so that it is destroyed after it: the decoder is gone before the
    // file it was given is closed.
    std::unique_ptr<FILE, int (*)(FILE*)> file_{nullptr, std::fclose};
    PngDecoder decoder_;
    std::unique_ptr<SpoolFile> spool_;
    int nextRow_ = 0;
};

// The header of a binary PGM (P5), PPM (P6) or PAM (P7) file.
struct NetpbmHeader {
    // Fields that a P7 header leaves out stay 0. ReadNetpbmHeader refuses that for depth and
    // maxval, CheckSize for width and height.
    long width = 0, height = 0, depth = 0, maxval = 0;
    std::string tuple;
    uint64_t dataOffset = 0;
};

// Counts the bytes it takes, because the pixels are later read from the file by position, not from
// this stream. All header reads must go through Next, or offset() no longer points at the first
// sample.
class HeaderReader {
  public:
    explicit HeaderReader(FILE* file) : file_(file) {}
    int Next() {
        int c = std::getc(file_);
        if (c != EOF) ++offset_;
        return c;
    }
    // A decimal number after blanks and comments, as the P5 and P6 headers hold them.
    long Number() {
        int c = Next();
        // A comment is skipped up to its newline, and the Next after it steps past that. EOF is no
        // space, so a file that ends here leaves the loop.
        while (c == '#' || std::isspace(c)) {
            if (c == '#') {
                while (c != '\n' && c != EOF)
                    c = Next();
            }
            c = Next();
        }
        // Stays -1 when no digit follows, which keeps a missing number apart from a real 0.
        long value = -1;
        while (c != EOF && std::isdigit(c)) {
            value = (value < 0 ? 0 : value) * 10 + (c - '0');
            // Checked after each digit, so the value is still small when it is multiplied again
            // and cannot overflow: 1048576 passes, 1048577 gives -1.
            if (value > 1 << 20) return -1;
            c = Next();
        }
        // The blank that ends the number has been taken by now. After the maxval it is the single
        // byte before the samples, so for "P6 3 2 255" and a newline the offset is 11.
        if (c != EOF && !std::isspace(c)) return -1;
        return value;
    }
    // One line of a P7 header, without its end.
    bool Line(std::string* line) {
        line->clear();
        for (int c = Next(); c != '\n'; c = Next()) {
            // The limit stops a binary file without newlines from being collected in memory. A
            // last line without a newline counts as a failure.
            if (c == EOF || line->size() > 1000) return false;
            line->push_back(char(c));
        }
        return true;
    }
    uint64_t offset() const { return offset_; }

  private:
    FILE* file_;
    uint64_t offset_ = 0;
};

NetpbmHeader ReadNetpbmHeader(FILE* file, const std::string& path) {
    const std::runtime_error unreadable(path + " is not a binary PGM, PPM or PAM file");
    HeaderReader reader(file);
    NetpbmHeader header;
    if (reader.Next() != 'P') throw unreadable;
    int kind = reader.Next();
    if (kind == '5' || kind == '6') {
        if (!std::isspace(reader.Next())) throw unreadable;
        header.width = reader.Number();
        header.height = reader.Number();
        header.maxval = reader.Number();
        header.depth = kind == '5' ? 1 : 3;
    } else if (kind == '7') {
        std::string line;
        if (!reader.Line(&line) || !line.empty()) throw unreadable;
        while (true) {
            if (!reader.Line(&line)) throw unreadable;
            if (line.empty() || line[0] == '#') continue;
            char key[16] = {}, value[64] = {};
            // The field widths leave room for the closing zero in both arrays. A line of blanks
            // alone yields no key and is skipped.
            if (std::sscanf(line.c_str(), "%15s %63s", key, value) < 1) continue;
            std::string name = key;
            // Line has already taken the newline after ENDHDR, so the offset now stands at the
            // first sample.
            if (name == "ENDHDR") break;
            // A missing value or one that is not a number becomes 0.
            long number = std::strtol(value, nullptr, 10);
            if (name == "WIDTH") header.width = number;
            if (name == "HEIGHT") header.height = number;
            if (name == "DEPTH") header.depth = number;
            if (name == "MAXVAL") header.maxval = number;
            if (name == "TUPLTYPE") header.tuple = value;
        }
    } else {
        throw unreadable;
    }
    // Also catches the -1 that Number returns. A width or height of 0 passes, and CheckSize then
    // reports it in its own words.
    if (header.width < 0 || header.height < 0 || header.maxval < 1 || header.maxval > 65535 ||
        header.depth < 1 || header.depth > 4) {
        throw unreadable;
    }
    header.dataOffset = reader.offset();
    return header;
}

// Samples of any maxval up to 65535 (two bytes, high first, above 255), scaled to 8 bits; one
// or two channels are grey and grey with alpha.
class NetpbmSource : public ImageSource {
  public:
    explicit NetpbmSource(const std::string& path) : path_(path), file_(path) {
        const int64_t size = sys::SizeOf(file_.file());
        std::unique_ptr<FILE, int (*)(FILE*)> stream{sys::StreamOn(file_.file(), "rb"),
                                                     std::fclose};
        if (size < 0 || stream == nullptr) throw std::runtime_error("cannot read " + path);
        const NetpbmHeader header = ReadNetpbmHeader(stream.get(), path);
        CheckSize(path, header.width, header.height);
        depth_ = int(header.depth);
        maxval_ = int(header.maxval);
        sampleBytes_ = maxval_ > 255 ? 2 : 1;
        dataOffset_ = header.dataOffset;
        // 100 columns of 3 samples with maxval 65535 make 100 * 3 * 2 = 600 bytes.
        const uint64_t rowBytes =
            uint64_t(header.width) * uint64_t(depth_) * uint64_t(sampleBytes_);
        // The offset is compared first so that the unsigned subtraction cannot wrap around. Extra
        // bytes after the pixels are accepted.
        if (dataOffset_ > uint64_t(size) ||
            uint64_t(header.height) * rowBytes > uint64_t(size) - dataOffset_) {
            throw std::runtime_error(path + " ends before its pixels are complete");
        }
        raw_.resize(size_t(rowBytes));
        info.rows = int16_t(header.height);
        info.columns = int16_t(header.width);
        // With 2 or 4 samples the last one is alpha, hence 4 channels; otherwise 3, with a grey
        // sample repeated in all three.
        info.channels = uint16_t(depth_ == 2 || depth_ == 4 ? 4 : 3);
        colorMode = depth_ <= 2 ? kColorModeGrey : kColorModeRgb;
    }
    // Rows may be asked for in any order, since each position is computed: with 600-byte rows and
    // data at 15, row 2 starts at 1215.
    void Row(int row, uint8_t* pixels) override {
        if (failed()) return;
        try {
            ReadAt(file_.file(), raw_.data(), raw_.size(),
                   dataOffset_ + uint64_t(row) * raw_.size(), path_);
        } catch (const std::exception& error) {
            Fail(error.what());
            return;
        }
        const uint8_t* in = raw_.data();
        for (int x = 0; x < info.columns; ++x, pixels += info.channels) {
            uint8_t sample[4] = {};
            for (int c = 0; c < depth_; ++c, in += sampleBytes_) {
                uint32_t v = sampleBytes_ == 2 ? uint32_t(in[0] << 8 | in[1]) : in[0];
                // Without the clamp, a sample of 200 with maxval 100 would scale to 510 and wrap
                // to 254 in a byte; now it gives 255.
                if (v > uint32_t(maxval_)) v = uint32_t(maxval_);
                // Adding half of maxval rounds to the nearest value: 512 of 1023 gives 128, where
                // plain division would give 127.
                sample[c] =
                    maxval_ == 255 ? uint8_t(v) : uint8_t((v * 255 + maxval_ / 2) / maxval_);
            }
            const bool grey = depth_ <= 2;
            pixels[0] = sample[0];
            pixels[1] = grey ? sample[0] : sample[1];
            pixels[2] = grey ? sample[0] : sample[2];
            // The alpha is sample 1 at depth 2 and sample 3 at depth 4.
            if (info.channels == 4) pixels[3] = sample[depth_ - 1];
        }
    }

  private:
    std::string path_;
    InputFile file_;
    int depth_ = 3, maxval_ = 255, sampleBytes_ = 1;
    uint64_t dataOffset_ = 0;
    std::vector<uint8_t> raw_;
};

}  // namespace

std::unique_ptr<ImageSource> MakePngSource(FileKind, const std::string& path,
                                           const std::string& spoolDirectory,
                                           ProgressBar& progress) {
    return std::make_unique<PngSource>(path, spoolDirectory, progress);
}

// Has the same parameters as MakePngSource, but needs neither spool nor progress bar, as each row
// is read straight from its place in the file.
std::unique_ptr<ImageSource> MakeNetpbmSource(FileKind, const std::string& path, const std::string&,
                                              ProgressBar&) {
    return std::make_unique<NetpbmSource>(path);
}

}  // namespace tgahost::cli
