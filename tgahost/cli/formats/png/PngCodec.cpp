/*
 * Writes and reads PNG pictures through libpng, turning its error jumps into a false result and a
 * kept message. An encoder takes Begin, then Row for each row from the top, then End; libpng
 * writes the header chunks, PngDeflate compresses the rows, and its output returns to libpng to be
 * framed as IDAT chunks. A decoder takes Begin, which settles the size and the 8-bit RGB or RGBA
 * layout, then Row for the whole height once per pass. Both keep everything in a PngState, which
 * libpng's callbacks reach by pointer.
 */
#include "tgahost/cli/formats/png/PngCodec.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <memory>
#include <thread>
#include <utility>

#include "tgahost/cli/formats/png/PngDeflate.h"

namespace tgahost::cli {

// Shared by encoder and decoder. libpng holds its address as the error pointer, and as the I/O
// pointer when a PngWrite is used, so it must stay in place until the png struct is destroyed.
struct PngState {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::string error;
    std::vector<std::string> warnings;
    int width = 0, height = 0, channels = 0, passes = 1;
    std::unique_ptr<PngDeflate> deflate;  // the encoder's image data
    int threads = 0;                      // for the deflate; 0: one a core
    PngWrite write;                       // where the bytes go, when not to a C stream
};

namespace {

constexpr int kPaletteEntries = 256;

void OnError(png_structp png, png_const_charp message) {
    auto* state = static_cast<PngState*>(png_get_error_ptr(png));
    // Kept in the state, which outlives the jump back to the call that failed.
    state->error = message;
    // libpng requires that an error handler does not return. The jump goes to the latest setjmp,
    // whose function must still be running, so the methods that can fail in libpng set their own.
    png_longjmp(png, 1);
}

void OnWarning(png_structp png, png_const_charp message) {
    static_cast<PngState*>(png_get_error_ptr(png))->warnings.emplace_back(message);
}

void OnWrite(png_structp png, png_bytep bytes, size_t size) {
    auto* state = static_cast<PngState*>(png_get_io_ptr(png));
    // A refused write becomes a libpng error, so it travels through OnError and ends as false from
    // the call that was writing.
    if (!state->write(bytes, size)) png_error(png, "the file could not be written");
}

// Given no flush function, libpng would use its default, which treats the I/O pointer as a FILE;
// here that pointer is a PngState.
void OnFlush(png_structp) {}

// One chunk through libpng, which frames it and adds its checksum; a jump back from libpng
// lands here, with no C++ frame in between.
bool WriteChunk(PngState* state, const char* name, const uint8_t* bytes, size_t size) {
    if (setjmp(png_jmpbuf(state->png))) return false;
    png_write_chunk(state->png, reinterpret_cast<png_const_bytep>(name), bytes, size);
    return true;
}

}  // namespace

PngEncoder::PngEncoder() : state_(new PngState) {
    state_->png = png_create_write_struct(PNG_LIBPNG_VER_STRING, state_, OnError, OnWarning);
    if (state_->png != nullptr) state_->info = png_create_info_struct(state_->png);
    // A null info covers both failures, since it is not created without the png struct. Begin
    // tests only this and leaves the message set here.
    if (state_->info == nullptr) state_->error = "libpng could not start";
}

PngEncoder::~PngEncoder() {
    // The png struct goes first because it still points to state_.
    if (state_->png != nullptr) png_destroy_write_struct(&state_->png, &state_->info);
    delete state_;
}

void PngEncoder::SetThreads(int threads) {
    // A negative count becomes 0, one thread a core. The value is read when Begin starts the image
    // data, so a later call does not change that picture.
    state_->threads = std::max(0, threads);
}

bool PngEncoder::Begin(FILE* file, int width, int height, int channels, const uint8_t* palette,
                       const std::vector<uint8_t>& profile) {
    if (state_->info == nullptr) return false;
    png_init_io(state_->png, file);
    return WriteHeader(width, height, channels, palette, profile);
}

bool PngEncoder::Begin(PngWrite write, int width, int height, int channels, const uint8_t* palette,
                       const std::vector<uint8_t>& profile) {
    if (state_->info == nullptr) return false;
    state_->write = std::move(write);
    png_set_write_fn(state_->png, state_, OnWrite, OnFlush);
    return WriteHeader(width, height, channels, palette, profile);
}

bool PngEncoder::WriteHeader(int width, int height, int channels, const uint8_t* palette,
                             const std::vector<uint8_t>& profile) {
    png_structp png = state_->png;
    png_infop info = state_->info;
    if (setjmp(png_jmpbuf(png))) return false;
    // A profile that libpng finds wrong costs the profile, not the picture.
    png_set_benign_errors(png, 1);
    // The palette decides the type only for one channel: with it the bytes are indices, without it
    // grey levels.
    int colorType = channels == 4   ? PNG_COLOR_TYPE_RGB_ALPHA
                    : channels == 3 ? PNG_COLOR_TYPE_RGB
                    : palette       ? PNG_COLOR_TYPE_PALETTE
                                    : PNG_COLOR_TYPE_GRAY;
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, colorType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (palette != nullptr) {
        // All 256 entries are read, so a palette must hold 768 bytes; entry 2, for example, lies
        // at bytes 6 to 8.
        png_color colors[kPaletteEntries];
        for (int i = 0; i < kPaletteEntries; ++i) {
            colors[i].red = palette[3 * i];
            colors[i].green = palette[3 * i + 1];
            colors[i].blue = palette[3 * i + 2];
        }
        png_set_PLTE(png, info, colors, kPaletteEntries);
    }
    if (!profile.empty()) {
        png_set_iCCP(png, info, "ICC profile", PNG_COMPRESSION_TYPE_BASE, profile.data(),
                     png_uint_32(profile.size()));
    }
    // This writes the chunks that precede the image data, so the palette and profile must be set
    // by now.
    png_write_info(png, info);
    return StartImageData(width, height, channels);
}

// The image data goes out in IDAT chunks of libpng's framing, a piece of the stream each, from
// the rows deflated across threads; libpng writes the chunks before and after them.
bool PngEncoder::StartImageData(int width, int height, int channels) {
    PngState* state = state_;
    try {
        // hardware_concurrency may return 0 when the number of cores is unknown, hence the floor
        // of 1. The callback captures the state, which owns the deflater and so outlives it.
        state->deflate = std::make_unique<PngDeflate>(
            size_t(width) * size_t(channels), channels, height,
            state->threads > 0 ? state->threads
                               : std::max(1, int(std::thread::hardware_concurrency())),
            [state](const uint8_t* bytes, size_t size) {
                return WriteChunk(state, "IDAT", bytes, size);
            });
    } catch (const std::exception& error) {
        state->error = error.what();
        return false;
    }
    return true;
}

bool PngEncoder::Row(const uint8_t* row) {
    // There is no deflater before a successful Begin or after End, so a row out of turn is
    // refused.
    if (state_->deflate == nullptr) return false;
    if (state_->deflate->Put(row)) return true;
    // A message from libpng, left when a chunk failed to be written, is kept in preference to the
    // deflater's own.
    if (state_->error.empty()) state_->error = state_->deflate->error();
    return false;
}

bool PngEncoder::End() {
    if (state_->deflate == nullptr) return false;
    if (!state_->deflate->Finish()) {
        if (state_->error.empty()) state_->error = state_->deflate->error();
        return false;
    }
    // Finish has to come before IEND, as it may still send IDAT chunks. IEND is written directly
    // because png_write_end reports an error when no row went through libpng's own row writer.
    state_->deflate.reset();
    return WriteChunk(state_, "IEND", nullptr, 0);
}

const std::string& PngEncoder::error() const {
    return state_->error;
}

const std::vector<std::string>& PngEncoder::warnings() const {
    return state_->warnings;
}

PngDecoder::PngDecoder() : state_(new PngState) {
    state_->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, state_, OnError, OnWarning);
    if (state_->png != nullptr) state_->info = png_create_info_struct(state_->png);
    if (state_->info == nullptr) state_->error = "libpng could not start";
}

PngDecoder::~PngDecoder() {
    if (state_->png != nullptr) png_destroy_read_struct(&state_->png, &state_->info, nullptr);
    delete state_;
}

bool PngDecoder::Begin(FILE* file) {
    if (state_->info == nullptr) return false;
    png_structp png = state_->png;
    png_infop info = state_->info;
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, file);
    png_read_info(png, info);
    // Palettes become RGB, grey of fewer than 8 bits becomes 8, and transparency becomes alpha.
    // With the grey conversion below, rows have 3 or 4 channels: a 4-bit grey image gives 3, a
    // palette with transparency 4.
    png_set_expand(png);
    // 16-bit samples rounded to the nearest 8-bit value: (v * 255 + 32767) / 65535.
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    // Gives 7 for an interlaced image and 1 otherwise. It must precede the update, after which the
    // getters describe the converted rows rather than those in the file.
    state_->passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    state_->width = int(png_get_image_width(png, info));
    state_->height = int(png_get_image_height(png, info));
    state_->channels = png_get_channels(png, info);
    return true;
}

int PngDecoder::width() const {
    return state_->width;
}
int PngDecoder::height() const {
    return state_->height;
}
int PngDecoder::channels() const {
    return state_->channels;
}
int PngDecoder::passes() const {
    return state_->passes;
}
bool PngDecoder::Row(uint8_t* row) {
    if (setjmp(png_jmpbuf(state_->png))) return false;
    // In an interlaced image a pass fills in only some pixels, so from the second pass on `row`
    // must still hold what earlier passes left for that row.
    png_read_row(state_->png, row, nullptr);
    return true;
}

const std::string& PngDecoder::error() const {
    return state_->error;
}

}  // namespace tgahost::cli
