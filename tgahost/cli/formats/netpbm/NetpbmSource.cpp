// PAM, PPM, PGM and PNM files as the rows of a save.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "tgahost/cli/formats/netpbm/NetpbmFiles.h"
#include "tgahost/cli/system/ShownNames.h"

namespace tgahost::cli {
namespace {

// The header of a binary PGM (P5), PPM (P6) or PAM (P7) file.
struct NetpbmHeader {
    long width = 0, height = 0, depth = 0, maxval = 0;
    std::string tuple;
    uint64_t dataOffset = 0;
};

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
        while (c == '#' || std::isspace(c)) {
            if (c == '#') {
                while (c != '\n' && c != EOF)
                    c = Next();
            }
            c = Next();
        }
        long value = -1;
        while (c != EOF && std::isdigit(c)) {
            value = (value < 0 ? 0 : value) * 10 + (c - '0');
            if (value > 1 << 20) return -1;
            c = Next();
        }
        if (c != EOF && !std::isspace(c)) return -1;
        return value;
    }
    // One line of a P7 header, without its end.
    bool Line(std::string* line) {
        line->clear();
        for (int c = Next(); c != '\n'; c = Next()) {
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
    const std::runtime_error unreadable(ShownName(path) + " is not a binary PGM, PPM or PAM file");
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
            if (std::sscanf(line.c_str(), "%15s %63s", key, value) < 1) continue;
            std::string name = key;
            if (name == "ENDHDR") break;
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
    if (header.width < 0 || header.height < 0 || header.maxval < 1 || header.maxval > 65535 ||
        header.depth < 1 || header.depth > 4) {
        throw unreadable;
    }
    header.dataOffset = reader.offset();
    return header;
}

// The samples of a Netpbm file in 8 bits: each value, clamped to maxval, scaled by
// (v * 255 + maxval / 2) / maxval, so that 16-bit samples round to the nearest 8-bit value
// rather than lose their low byte.
std::vector<uint8_t> ScaleTable(int maxval) {
    std::vector<uint8_t> table(size_t(maxval > 255 ? 65536 : 256));
    for (size_t v = 0; v < table.size(); ++v) {
        const uint32_t clamped = uint32_t(v) < uint32_t(maxval) ? uint32_t(v) : uint32_t(maxval);
        table[v] = uint8_t((clamped * 255 + uint32_t(maxval) / 2) / uint32_t(maxval));
    }
    return table;
}

// One row of `columns` pixels of `Depth` samples of `SampleBytes` bytes (two: high byte first)
// as `channels` bytes a pixel: one or two samples are grey and grey with alpha.
template <int Depth, int SampleBytes>
void ExpandRow(const uint8_t* in, uint8_t* out, int columns, int channels, const uint8_t* scale) {
    const auto sample = [scale](const uint8_t* at) {
        return SampleBytes == 2 ? scale[size_t(at[0]) << 8 | at[1]] : scale[at[0]];
    };
    for (int x = 0; x < columns; ++x, in += Depth * SampleBytes, out += channels) {
        if constexpr (Depth <= 2) {
            const uint8_t grey = sample(in);
            out[0] = out[1] = out[2] = grey;
        } else {
            out[0] = sample(in);
            out[1] = sample(in + SampleBytes);
            out[2] = sample(in + 2 * SampleBytes);
        }
        if constexpr (Depth == 2 || Depth == 4) out[3] = sample(in + (Depth - 1) * SampleBytes);
    }
}

using RowExpander = void (*)(const uint8_t*, uint8_t*, int, int, const uint8_t*);

template <int SampleBytes>
RowExpander ExpanderFor(int depth) {
    switch (depth) {
        case 1:
            return ExpandRow<1, SampleBytes>;
        case 2:
            return ExpandRow<2, SampleBytes>;
        case 3:
            return ExpandRow<3, SampleBytes>;
        default:
            return ExpandRow<4, SampleBytes>;
    }
}

// The file's rows are read a block of about kBlockBytes at a time, with one call. Where they
// already are the host's rows (RGB or RGB and alpha, maxval 255) they are served where they lie
// in the block; other rows are expanded from it.
constexpr size_t kBlockBytes = size_t(1) << 20;

// Samples of any maxval up to 65535 (two bytes, high first, above 255), scaled to 8 bits; one
// or two channels are grey and grey with alpha.
class NetpbmSource : public ImageSource {
  public:
    explicit NetpbmSource(const std::string& path) : path_(path), file_(path) {
        const int64_t size = sys::SizeOf(file_.file());
        std::unique_ptr<FILE, int (*)(FILE*)> stream{sys::StreamOn(file_.file(), "rb"),
                                                     std::fclose};
        if (size < 0 || stream == nullptr)
            throw std::runtime_error("cannot read " + ShownName(path));
        const NetpbmHeader header = ReadNetpbmHeader(stream.get(), path);
        CheckPictureSize(path, header.width, header.height);
        const int depth = int(header.depth);
        const int maxval = int(header.maxval);
        const int sampleBytes = maxval > 255 ? 2 : 1;
        dataOffset_ = header.dataOffset;
        rowBytes_ = size_t(header.width) * size_t(depth) * size_t(sampleBytes);
        if (dataOffset_ > uint64_t(size) ||
            uint64_t(header.height) * rowBytes_ > uint64_t(size) - dataOffset_) {
            throw std::runtime_error(ShownName(path) + " ends before its pixels are complete");
        }
        info.rows = int16_t(header.height);
        info.columns = int16_t(header.width);
        info.channels = uint16_t(depth == 2 || depth == 4 ? 4 : 3);
        inPlace_ = maxval == 255 && (depth == 3 || depth == 4);
        if (!inPlace_) {
            scale_ = ScaleTable(maxval);
            expand_ = sampleBytes == 2 ? ExpanderFor<2>(depth) : ExpanderFor<1>(depth);
        }
        blockRows_ = int(std::max<size_t>(1, std::min(kBlockBytes / rowBytes_, size_t(info.rows))));
        block_.resize(size_t(blockRows_) * rowBytes_);
    }
    const uint8_t* RowData(int row) override {
        // Null sends the request on to Row, which names what failed.
        if (!inPlace_ || failed()) return nullptr;
        return FileRow(row);
    }
    void Row(int row, uint8_t* pixels) override {
        if (failed()) return;
        const uint8_t* in = FileRow(row);
        if (in == nullptr) return;
        if (inPlace_) {
            std::memcpy(pixels, in, rowBytes_);
        } else {
            expand_(in, pixels, info.columns, info.channels, scale_.data());
        }
    }

  private:
    // The file's bytes of `row`, from the block that holds it, read when it is not the block at
    // hand; null after Fail.
    const uint8_t* FileRow(int row) {
        if (row < 0 || row >= info.rows) {
            Fail("row " + std::to_string(row) + " of " + ShownName(path_) + " was asked for");
            return nullptr;
        }
        if (blockTop_ < 0 || row < blockTop_ || row >= blockTop_ + blockRows_) {
            const int top = row - row % blockRows_;
            const int count = std::min(blockRows_, info.rows - top);
            try {
                blockTop_ = -1;
                ReadAt(file_.file(), block_.data(), size_t(count) * rowBytes_,
                       dataOffset_ + uint64_t(top) * rowBytes_, ShownName(path_));
            } catch (const std::exception& error) {
                Fail(error.what());
                return nullptr;
            }
            blockTop_ = top;
        }
        return block_.data() + size_t(row - blockTop_) * rowBytes_;
    }

    std::string path_;
    InputFile file_;
    uint64_t dataOffset_ = 0;
    size_t rowBytes_ = 0;  // in the file
    bool inPlace_ = false;
    std::vector<uint8_t> scale_;
    RowExpander expand_ = nullptr;
    std::vector<uint8_t> block_;
    int blockRows_ = 1;
    int blockTop_ = -1;  // the first row in block_; -1: none
};

}  // namespace

std::unique_ptr<ImageSource> MakeNetpbmSource(FileKind, const std::string& path, const std::string&,
                                              ProgressBar&) {
    return std::make_unique<NetpbmSource>(path);
}

}  // namespace tgahost::cli
