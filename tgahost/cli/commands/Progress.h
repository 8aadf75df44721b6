// A progress bar on stderr, for a person watching a terminal.
#pragma once

#include <cstdint>
#include <string>

namespace tgahost::cli {

class ProgressBar {
  public:
    // Drawn when `enabled` and stderr is a terminal.
    ProgressBar(std::string label, bool enabled);
    ~ProgressBar();  // clears the bar's line
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    void SetLabel(std::string label) { label_ = std::move(label); }
    // The plug-in reports rows done of rows in total; anything outside 0..total is clamped.
    void Show(int64_t done, int64_t total);

  private:
    std::string label_;
    bool enabled_;
    bool drawn_ = false;
    int lastCells_ = -1;
};

}  // namespace tgahost::cli
