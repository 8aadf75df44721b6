/*
 * Makes the TGA files the readers are timed on, and checks a written file byte for byte.
 * MakeTgaFile streams one row at a time and, from the same picture row, builds the file's bytes
 * and the bytes a right reader must deliver, so the expected checksums come from the picture and
 * not from decoding the file. CheckWrittenFile goes the other way: it rebuilds each expected row
 * from the picture and compares it with the file held in memory. Failures while making a file are
 * thrown; a check returns its finding as text.
 */
#include "bench/TgaFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

#include "bench/Checksum.h"
#include "fuzz/rle/RleRule.h"
#include "tgahost/kit/TgaFile.h"

namespace tgabench {

namespace {

constexpr char kFooterSignature[] = "TRUEVISION-XFILE";

// Buffers small writes into large ones; the file is closed by the destructor.
class Output {
  public:
    explicit Output(const std::string& path) : path_(path) {
        fd_ = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd_ < 0) throw std::runtime_error("cannot create " + path);
        buffer_.reserve(kBufferSize);
    }
    // Closes without flushing: bytes still in the buffer are lost unless Finish() ran. After
    // Finish() fd_ is -1 and nothing is left to do.
    ~Output() {
        if (fd_ >= 0) close(fd_);
    }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    // Flushing first keeps the bytes in order: a block of kBufferSize or more bypasses the buffer,
    // which is empty by then. It also keeps the buffer within its reserved size, so it never
    // reallocates.
    void Put(const uint8_t* bytes, size_t n) {
        if (buffer_.size() + n > kBufferSize) Flush();
        if (n >= kBufferSize) {
            WriteAll(bytes, n);
        } else {
            buffer_.insert(buffer_.end(), bytes, bytes + n);
        }
        written_ += n;
    }
    void PutByte(uint8_t b) { Put(&b, 1); }
    // Low byte first, as TGA stores its numbers: 8192 (0x2000) goes out as 00 20.
    void PutU16(uint16_t v) {
        const uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
        Put(b, 2);
    }
    uint64_t Finish() {
        Flush();
        if (close(fd_) != 0) throw std::runtime_error("cannot close " + path_);
        fd_ = -1;
        return written_;
    }

  private:
    static constexpr size_t kBufferSize = size_t(1) << 20;

    void Flush() {
        WriteAll(buffer_.data(), buffer_.size());
        buffer_.clear();
    }
    // write() may take fewer bytes than asked, so the loop goes on with the rest.
    void WriteAll(const uint8_t* bytes, size_t n) {
        while (n > 0) {
            const ssize_t done = write(fd_, bytes, n);
            if (done <= 0) throw std::runtime_error("cannot write " + path_);
            bytes += done;
            n -= size_t(done);
        }
    }

    std::string path_;
    int fd_ = -1;
    std::vector<uint8_t> buffer_;
    uint64_t written_ = 0;
};

// Repeats the top bits in the low ones, so that 0 stays 0 and 31 becomes 255; 16 gives 128 | 4 =
// 132.
inline uint8_t Expand5(unsigned c) {
    return uint8_t(c << 3 | c >> 2);
}

// The colour map of the colour-mapped files: 3 bits of red, 3 of green and 2 of blue, each at
// the middle of its range, so that a photo maps onto it smoothly.
inline unsigned PaletteIndex(const uint8_t* rgb) {
    // Red 200, green 100, blue 50 give 6, 3 and 0, hence 192 + 12 + 0 = 204.
    return unsigned(rgb[0] >> 5) << 5 | unsigned(rgb[1] >> 5) << 2 | unsigned(rgb[2] >> 6);
}
// The colour of index k, blue first as the file stores it: 204 gives blue 32, green 112, red 208.
inline void PaletteEntry(unsigned k, uint8_t* bgr) {
    bgr[0] = uint8_t((k & 3) << 6 | 32);
    bgr[1] = uint8_t((k >> 2 & 7) << 5 | 16);
    bgr[2] = uint8_t((k >> 5) << 5 | 16);
}

// A common writer's packets: a run packet for 2 to 128 equal pixels, raw packets of up to 128
// for the rest; packets end with the row.
void PutRlePackets(Output& out, const uint8_t* row, int count, int bpp) {
    auto same = [&](int a, int b) {
        return std::memcmp(row + size_t(a) * bpp, row + size_t(b) * bpp, size_t(bpp)) == 0;
    };
    int i = 0;
    while (i < count) {
        int run = 1;
        while (i + run < count && run < 128 && same(i, i + run))
            ++run;
        if (run >= 2) {
            // The top bit marks a run and the low seven hold the count less one, hence the limit
            // of 128: five equal pixels give 0x84.
            out.PutByte(uint8_t(0x80 | (run - 1)));
            out.Put(row + size_t(i) * bpp, size_t(bpp));
            i += run;
            continue;
        }
        int raw = 1;
        // Stops before a pixel that equals its successor, so that the next packet can be a run: A
        // B C C becomes a raw packet of 2 and a run of 2. The row's last pixel has no successor
        // and joins the raw packet.
        while (i + raw < count && raw < 128 && !(i + raw + 1 < count && same(i + raw, i + raw + 1)))
            ++raw;
        out.PutByte(uint8_t(raw - 1));
        out.Put(row + size_t(i) * bpp, size_t(raw) * bpp);
        i += raw;
    }
}

}  // namespace

int FilePixelBytes(const FileRecipe& recipe) {
    const uint8_t kind =
        recipe.depth == 8 ? tgahost::kTgaKindColorMapped : tgahost::kTgaKindTrueColor;
    return int(tgahost::row_path::FileBytesOf(kind, uint8_t(recipe.depth)));
}

MadeFile MakeTgaFile(const std::string& path, const FileRecipe& recipe, int width, int height) {
    const bool mapped = recipe.depth == 8;
    const int pictureChannels = recipe.depth == 32 ? 4 : 3;
    // A colour-mapped file is expected back as one channel, not as colours, though the picture
    // behind it still has three.
    const int hostChannels = mapped ? 1 : pictureChannels;
    const int fileBpp = FilePixelBytes(recipe);

    Output out(path);
    // The 18-byte header; field order and widths are the format's. Adding 8 to the image type
    // marks run-length data, so true colour goes from 2 to 10. Width and height must fit 16 bits.
    out.PutByte(0);
    out.PutByte(mapped ? 1 : 0);
    out.PutByte(uint8_t((mapped ? 1 : 2) + (recipe.rle ? 8 : 0)));
    out.PutU16(0);
    out.PutU16(mapped ? 256 : 0);
    out.PutByte(mapped ? 24 : 0);
    out.PutU16(0);
    out.PutU16(0);
    out.PutU16(uint16_t(width));
    out.PutU16(uint16_t(height));
    out.PutByte(uint8_t(recipe.depth));
    // Bit 0x20 puts the top row first, 0x10 the rightmost pixel first, and the low bits count the
    // alpha bits: a top-down 32-bit file has 0x28.
    out.PutByte(uint8_t((recipe.topDown ? 0x20 : 0) | (recipe.rightToLeft ? 0x10 : 0) |
                        (recipe.depth == 32 ? 8 : 0)));
    if (mapped) {
        for (unsigned k = 0; k < 256; ++k) {
            uint8_t bgr[3];
            PaletteEntry(k, bgr);
            out.Put(bgr, 3);
        }
    }

    std::vector<uint8_t> picture(size_t(width) * pictureChannels);
    std::vector<uint8_t> host(size_t(width) * hostChannels);
    std::vector<uint8_t> file(size_t(width) * fileBpp);
    std::vector<uint8_t> layout(host.size());
    ImageChecksum checksum, layoutChecksum;
    for (int i = 0; i < height; ++i) {
        // i counts rows in the file, y in the picture: with 4 rows stored bottom-up, the first one
        // written is y = 3. The checksums are weighted by y, so storage order does not change
        // them.
        const int y = recipe.topDown ? i : height - 1 - i;
        PictureRow(recipe.picture, width, height, y, pictureChannels, picture.data());
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = picture.data() + size_t(x) * pictureChannels;
            uint8_t* h = host.data() + size_t(x) * hostChannels;
            // Only the file's row is mirrored; the host and layout rows stay left to right.
            const int place = recipe.rightToLeft ? width - 1 - x : x;
            uint8_t* f = file.data() + size_t(place) * fileBpp;
            switch (recipe.depth) {
                case 8: {
                    const unsigned k = PaletteIndex(p);
                    f[0] = uint8_t(k);
                    // The host is expected to hold the index complemented: 204 becomes 51.
                    h[0] = uint8_t(255 - k);
                    break;
                }
                case 16: {
                    // Five bits a channel, red highest: 200, 100, 50 become 25, 12, 6 and the word
                    // 0x6586. The host's bytes are widened from these, giving 206, 99, 49 and not
                    // the picture's own values.
                    const unsigned r = p[0] >> 3, g = p[1] >> 3, b = p[2] >> 3;
                    const unsigned word = r << 10 | g << 5 | b;
                    f[0] = uint8_t(word);
                    f[1] = uint8_t(word >> 8);
                    h[0] = Expand5(r);
                    h[1] = Expand5(g);
                    h[2] = Expand5(b);
                    break;
                }
                default:
                    f[0] = p[2];
                    f[1] = p[1];
                    f[2] = p[0];
                    if (fileBpp == 4) f[3] = p[3];
                    std::memcpy(h, p, size_t(hostChannels));
                    // Taken from the mirrored place but stored at x: the file's channel order in
                    // the picture's pixel order.
                    std::memcpy(layout.data() + size_t(x) * fileBpp, f, size_t(fileBpp));
                    break;
            }
        }
        checksum.AddRow(y, host.data(), host.size());
        // The layout row is filled only for 24 and 32 bits; for the other depths the host's bytes
        // are expected in the plug-in's own layout too.
        layoutChecksum.AddRow(y, fileBpp >= 3 ? layout.data() : host.data(), host.size());
        if (recipe.rle) {
            PutRlePackets(out, file.data(), width, fileBpp);
        } else {
            out.Put(file.data(), file.size());
        }
    }

    // The 26-byte TGA 2.0 footer: two zero offsets, meaning no extension or developer area, then
    // the signature, a full stop and a zero byte.
    const uint8_t noAreas[8] = {};
    out.Put(noAreas, sizeof noAreas);
    out.Put(reinterpret_cast<const uint8_t*>(kFooterSignature), 16);
    out.PutByte('.');
    out.PutByte(0);

    MadeFile made;
    made.bytes = out.Finish();
    made.hostChecksum = checksum.value();
    made.layoutChecksum = layoutChecksum.value();
    return made;
}

// Returns an empty string when the file matches, else the first difference found. The picture
// holds red, green, blue and perhaps alpha, top row first.
std::string CheckWrittenFile(const std::string& path, const std::vector<uint8_t>& picture,
                             int width, int height, int hostChannels, int fileChannels, bool rle) {
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) return "cannot open " + path;
    std::vector<uint8_t> bytes(size_t(lseek(fd, 0, SEEK_END)));
    const bool whole = pread(fd, bytes.data(), bytes.size(), 0) == ssize_t(bytes.size());
    close(fd);
    if (!whole) return "cannot read " + path;

    const auto header = tgahost::WrittenTgaHeader(width, height, fileChannels * 8, rle);
    if (bytes.size() < header.size() ||
        std::memcmp(bytes.data(), header.data(), header.size()) != 0)
        return "header differs";

    const size_t hostRowBytes = size_t(width) * hostChannels;
    std::vector<uint8_t> row(size_t(width) * fileChannels);
    std::vector<uint8_t> packets;
    size_t at = header.size();
    for (int y = 0; y < height; ++y) {
        const uint8_t* p = picture.data() + hostRowBytes * size_t(y);
        for (int x = 0; x < width; ++x, p += hostChannels) {
            uint8_t* f = row.data() + size_t(x) * fileChannels;
            f[0] = p[2];
            f[1] = p[1];
            f[2] = p[0];
            // A picture without alpha must be written as fully opaque.
            if (fileChannels == 4) f[3] = hostChannels == 4 ? p[3] : 255;
        }
        const uint8_t* expected = row.data();
        size_t n = row.size();
        if (rle) {
            // The packets themselves must match the rule's, so a row split differently fails even
            // if it decodes to the same pixels.
            packets = tgafuzz::RlePacketsByRule(row.data(), width, fileChannels);
            n = packets.size();
            expected = packets.data();
        }
        // at never passes bytes.size(), so the subtraction cannot wrap, and testing the length
        // first keeps memcmp inside the file.
        if (n > bytes.size() - at || std::memcmp(bytes.data() + at, expected, n) != 0) {
            return "row " + std::to_string(y) + " differs";
        }
        at += n;
    }
    if (at != bytes.size()) return std::to_string(bytes.size() - at) + " bytes after the rows";
    return {};
}

}  // namespace tgabench
