/*
 * Turns result codes into fixed phrases without a subject, which callers put after a path or other
 * name; ExplainRefusal falls back on them when no broken rule has the same code.
 */
#include "tgahost/cli/commands/ResultText.h"

namespace tgahost::cli {

std::string ResultWords(int16_t code) {
    const char* words = nullptr;
    switch (code) {
        case kErrReadData:
            words = "the pixel data ends before the image is complete";
            break;
        case kErrIo:
            words = "the file could not be read or written";
            break;
        case kErrEof:
            words = "the file ends before the image is complete";
            break;
        case kErrMemFull:
            words = "not enough memory";
            break;
        case kErrUserCanceled:
            words = "cancelled";
            break;
        case kErrBadParameters:
            words = "an image kind or depth that the plug-in does not support";
            break;
        case kErrCannotRead:
            words = "not a readable TGA file";
            break;
        // Takes every other code, 0 included, so `words` is never null when it becomes a
        // std::string.
        default:
            words = "the plug-in failed";
            break;
    }
    return words;
}

// The number tells apart codes that share the default phrase.
std::string DescribeResult(int16_t code) {
    return ResultWords(code) + " (" + std::to_string(code) + ")";
}

}  // namespace tgahost::cli
