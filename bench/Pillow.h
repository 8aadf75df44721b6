// Pillow as a peer, timed in the same run: one Python process started for the whole run,
// which times its own work (opening and decoding a file, or saving a picture already in its
// memory), so that starting Python and handing it the pixels are not counted.
#pragma once

#include <sys/types.h>
#include <cstdio>
#include <string>

namespace tgabench {

struct PeerTiming {
    double seconds = 0;
    std::string problem;  // empty when the work went through
};

class PillowPeer {
  public:
    // Starts the first Python 3 that has Pillow: Debian's, then the one on PATH.
    PillowPeer();
    ~PillowPeer();
    PillowPeer(const PillowPeer&) = delete;
    PillowPeer& operator=(const PillowPeer&) = delete;

    bool available() const { return to_ != nullptr; }
    // Why Pillow is not in the run, or which Pillow is.
    const std::string& about() const { return about_; }

    // Image.open and load: the whole file decoded into pixels in Pillow's memory.
    PeerTiming Read(const std::string& path);
    // Saves the picture whose raw rows (red, green, blue and perhaps alpha, top row first) lie
    // in `pixelsPath` as a TGA, run-length encoded or not. The pixels are read once, untimed,
    // and kept while the same file is asked for.
    PeerTiming Write(const std::string& pixelsPath, int width, int height, int channels, bool rle,
                     const std::string& out);

  private:
    PeerTiming Ask(const std::string& request);
    void Stop();

    pid_t pid_ = -1;
    FILE* to_ = nullptr;
    FILE* from_ = nullptr;
    std::string about_;
};

}  // namespace tgabench
