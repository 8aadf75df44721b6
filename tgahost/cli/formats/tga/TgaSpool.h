// A TGA read kept for a save: the plug-in cannot read one file while it writes another.
#pragma once

#include <memory>
#include <string>

#include "tgahost/cli/formats/Images.h"

namespace tgahost::cli {

// A read kept in a spool in `directory`, expanded to RGB (or RGB and alpha), to be served as
// the rows of a save.
class SpoolSink : public ImageSink {
  public:
    // After Finish: the kept image as a source, which must not outlive the sink.
    virtual std::unique_ptr<ImageSource> Source() = 0;
};
std::unique_ptr<SpoolSink> MakeSpoolSink(const std::string& directory);

}  // namespace tgahost::cli
