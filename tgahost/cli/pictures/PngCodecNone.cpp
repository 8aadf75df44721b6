/*
 * Provides the PNG encoder and decoder interface with no codec behind it: Begin, Row and End
 * report failure, and error() gives kPngMissing, so callers announce it through their ordinary
 * error handling.
 */
#include "tgahost/cli/pictures/PngCodec.h"

namespace tgahost::cli {

// Set from construction on, so error() has its text before any call has failed. It lives as long
// as its encoder or decoder, since error() and warnings() return references into it.
struct PngState {
    std::string error = kPngMissing;
    std::vector<std::string> warnings;
};

bool PngAvailable() {
    return false;
}

void SetPngThreads(int) {}
int PngThreads() {
    return 1;
}

PngEncoder::PngEncoder() : state_(new PngState) {}
PngEncoder::~PngEncoder() {
    delete state_;
}
bool PngEncoder::Begin(FILE*, int, int, int, const uint8_t*, const std::vector<uint8_t>&) {
    return false;
}
bool PngEncoder::Row(const uint8_t*) {
    return false;
}
bool PngEncoder::End() {
    return false;
}
const std::string& PngEncoder::error() const {
    return state_->error;
}
const std::vector<std::string>& PngEncoder::warnings() const {
    return state_->warnings;
}
bool PngEncoder::StartImageData(int, int, int) {
    return false;
}

PngDecoder::PngDecoder() : state_(new PngState) {}
PngDecoder::~PngDecoder() {
    delete state_;
}
bool PngDecoder::Begin(FILE*) {
    return false;
}
int PngDecoder::width() const {
    return 0;
}
int PngDecoder::height() const {
    return 0;
}
int PngDecoder::channels() const {
    return 0;
}
int PngDecoder::passes() const {
    // One pass means not interlaced, so a caller that tests for more than one plans no
    // de-interlacing.
    return 1;
}
bool PngDecoder::grey() const {
    return false;
}
bool PngDecoder::indexed() const {
    return false;
}
bool PngDecoder::Row(uint8_t*) {
    return false;
}
const std::string& PngDecoder::error() const {
    return state_->error;
}

}  // namespace tgahost::cli
