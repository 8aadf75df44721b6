#include "bench/Writers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "bench/Readers.h"
#include "stb_image_write.h"
#include "tgahost/kit/ParamBlock.h"
#include "tgahost/kit/Write.h"

namespace tgabench {

namespace {

// The plug-in's save options as it keeps them in the host's options handle: 54 bytes, the
// depth at 47, the signature "Vopt" in reading order at 48 and the RLE switch at 52.
constexpr int32_t kOptionsSize = 54;
constexpr uint32_t kOptionsBitsPerPixel = 47;
constexpr uint32_t kOptionsSignature = 48;
constexpr uint32_t kOptionsRle = 52;

// The picture in memory, as a host holds its document. RowData hands the kit the row where it
// lies, for kits that can take it from there instead of having it copied through Row; the
// members carry no `override`, so that the source fits kits with and without that entry.
class PictureSource : public tgahost::RowSource {
  public:
    explicit PictureSource(const HostPicture& picture)
        : picture_(picture), rowBytes_(size_t(picture.width) * size_t(picture.channels)) {}
    void Row(int row, uint8_t* pixels) { std::memcpy(pixels, RowData(row), rowBytes_); }
    const uint8_t* RowData(int row) { return picture_.pixels->data() + rowBytes_ * size_t(row); }

  private:
    const HostPicture& picture_;
    size_t rowBytes_;
};

uint64_t FileSize(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 ? uint64_t(status.st_size) : 0;
}

}  // namespace

void** NewSaveOptions(tgahost::Host& host, int fileBits, bool rle) {
    void** options = host.NewHandle(kOptionsSize);
    auto* record = static_cast<uint8_t*>(*options);
    std::memset(record, 0, kOptionsSize);
    record[kOptionsBitsPerPixel] = uint8_t(fileBits);
    std::memcpy(record + kOptionsSignature, "Vopt", 4);
    record[kOptionsRle] = rle ? 1 : 0;
    return options;
}

WriteOutcome WriteThroughPlugin(const tgahost::Plugin& plugin, const std::string& path,
                                const HostPicture& picture, int fileBits, bool rle) {
    WriteOutcome outcome;
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
        outcome.problem = "cannot create " + path;
        return outcome;
    }
    {
        tgahost::Host host(plugin.entry());
        tgahost::Instance instance;
        host.block().SetPointer(tgahost::field::optionsHandle, NewSaveOptions(host, fileBits, rle));

        tgahost::WriteImageInfo image;
        image.rows = int16_t(picture.height);
        image.columns = int16_t(picture.width);
        image.channels = uint16_t(picture.channels);
        PictureSource source(picture);
        outcome.code = tgahost::WriteImage(host, instance, fd, image, source);
        host.Release(instance);
        if (outcome.code != 0) {
            outcome.problem = "write failed (" + std::to_string(outcome.code) + ")";
        }
    }
    if (close(fd) != 0 && outcome.problem.empty()) outcome.problem = "cannot close " + path;
    outcome.bytes = FileSize(path);
    return outcome;
}

WriteOutcome WriteWithStb(const std::string& path, const HostPicture& picture, bool rle) {
    WriteOutcome outcome;
    stbi_write_tga_with_rle = rle ? 1 : 0;
    if (stbi_write_tga(path.c_str(), picture.width, picture.height, picture.channels,
                       picture.pixels->data()) == 0) {
        outcome.problem = "stbi_write_tga failed";
    }
    outcome.bytes = FileSize(path);
    return outcome;
}

WriteOutcome WritePlain(const std::string& path, const std::vector<uint8_t>& bytes,
                        size_t blockBytes) {
    WriteOutcome outcome;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
        outcome.problem = "cannot create " + path;
        return outcome;
    }
    for (size_t at = 0; at < bytes.size();) {
        const size_t n = std::min(blockBytes, bytes.size() - at);
        const ssize_t done = write(fd, bytes.data() + at, n);
        if (done <= 0) {
            outcome.problem = "cannot write " + path;
            break;
        }
        at += size_t(done);
    }
    if (close(fd) != 0 && outcome.problem.empty()) outcome.problem = "cannot close " + path;
    outcome.bytes = FileSize(path);
    return outcome;
}

std::vector<uint8_t> FileOrderBytes(const HostPicture& picture) {
    std::vector<uint8_t> bytes(*picture.pixels);
    for (size_t i = 0; i + 2 < bytes.size(); i += size_t(picture.channels)) {
        std::swap(bytes[i], bytes[i + 2]);
    }
    return bytes;
}

}  // namespace tgabench
