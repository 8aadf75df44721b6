// PNG files as the program reads and writes them itself.
#pragma once

#include <memory>
#include <string>

#include "tgahost/cli/formats/Images.h"

namespace tgahost::cli {

// A PNG file as RGB (3 channels) or RGB and alpha (4); grey and palette are expanded. Throws
// std::runtime_error when the file cannot be used. An interlaced file is decoded into a spool
// in `spoolDirectory` first.
std::unique_ptr<ImageSource> MakePngSource(FileKind kind, const std::string& path,
                                           const std::string& spoolDirectory,
                                           ProgressBar& progress);
// A read written as a PNG file, keeping grey, palette, alpha and the ICC profile.
std::unique_ptr<ImageSink> MakePngSink(FileKind kind, OutputFile& out, ProgressBar& progress,
                                       const SinkSettings& settings);

// Whether a PNG file carries an ICC profile: an iCCP chunk before its image data. A pipe is
// not looked into, since what is read from it is gone for the decoder.
bool PngHoldsProfile(const std::string& path);

}  // namespace tgahost::cli
