// libpng behind a small interface of calls that return false with a message instead of jumping:
// libpng reports its errors by longjmp, which must not cross frames that own C++ objects.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace tgahost::cli {

struct PngState;

// Where an encoder's bytes go, in order: false stops the encoding, and the writer knows why.
using PngWrite = std::function<bool(const uint8_t* bytes, size_t size)>;

class PngEncoder {
  public:
    PngEncoder();
    ~PngEncoder();
    PngEncoder(const PngEncoder&) = delete;
    PngEncoder& operator=(const PngEncoder&) = delete;

    // channels 1 (grey, or palette values when `palette` holds 256 red-green-blue triples),
    // 3 or 4; `profile` goes into an iCCP chunk when libpng accepts it, else into warnings().
    bool Begin(FILE* file, int width, int height, int channels, const uint8_t* palette,
               const std::vector<uint8_t>& profile);
    // The same, the bytes given to `write` rather than to a C stream.
    bool Begin(PngWrite write, int width, int height, int channels, const uint8_t* palette,
               const std::vector<uint8_t>& profile);
    // The threads that deflate the image data in pieces (PngDeflate.h), when set before Begin:
    // 1 for none beside the caller's; by default, and for 0, one a core. The file's bytes are
    // the same whatever the number.
    void SetThreads(int threads);
    // The rows top down, then End. A failure stops the encoding; error() says why.
    bool Row(const uint8_t* row);
    bool End();

    const std::string& error() const;
    const std::vector<std::string>& warnings() const;

  private:
    bool WriteHeader(int width, int height, int channels, const uint8_t* palette,
                     const std::vector<uint8_t>& profile);
    bool StartImageData(int width, int height, int channels);

    PngState* state_;
};

class PngDecoder {
  public:
    PngDecoder();
    ~PngDecoder();
    PngDecoder(const PngDecoder&) = delete;
    PngDecoder& operator=(const PngDecoder&) = delete;

    // Reads the header and sets the rows up as 8-bit RGB or RGB and alpha, whatever is stored.
    bool Begin(FILE* file);
    int width() const;
    int height() const;
    int channels() const;  // 3 or 4
    int passes() const;    // 1, or 7 for an interlaced file
    // The next row of the current pass; for an interlaced file, `row` must hold what the
    // earlier passes left in it.
    bool Row(uint8_t* row);

    const std::string& error() const;

  private:
    PngState* state_;
};

}  // namespace tgahost::cli
