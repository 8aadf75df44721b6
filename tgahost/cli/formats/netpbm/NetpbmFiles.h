// PAM, PPM, PGM and PNM files as the program reads and writes them itself.
#pragma once

#include <memory>
#include <string>

#include "tgahost/cli/formats/Images.h"

namespace tgahost::cli {

// A binary PGM, PPM or PAM file (a PNM file is read as the one it holds) as RGB (3 channels)
// or RGB and alpha (4); grey is expanded. Throws std::runtime_error when the file cannot be
// used.
std::unique_ptr<ImageSource> MakeNetpbmSource(FileKind kind, const std::string& path,
                                              const std::string& spoolDirectory,
                                              ProgressBar& progress);
// A read written as a PAM, PPM or PGM file by `kind`.
std::unique_ptr<ImageSink> MakeNetpbmSink(FileKind kind, OutputFile& out, ProgressBar& progress,
                                          const SinkSettings& settings);

}  // namespace tgahost::cli
