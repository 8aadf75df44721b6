// A progress bar on stderr, for a person watching a terminal.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace tgahost::cli {

// Where a bar is drawn, and what that terminal can do.
struct ProgressTerminal {
    FILE* out = nullptr;
    bool clearsByEscape = false;  // ESC [ K clears the rest of a line, rather than show as text
    int columns = 0;              // the characters a line holds; 0 when unknown
};

class ProgressBar {
  public:
    // Drawn when `enabled` and stderr is a terminal, redrawn after a carriage return; the line is
    // cleared by an escape, or by spaces on a terminal that would show the escape as text.
    ProgressBar(std::string label, bool enabled);
    ProgressBar(std::string label, const ProgressTerminal& terminal);
    ~ProgressBar();  // clears the bar's line
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    // Shown at the next report.
    void SetLabel(std::string label) {
        label_ = std::move(label);
        lastPercent_ = -1;
    }
    // Clears the bar's line, for lines of other text; the next report draws it again.
    void Clear();
    // The plug-in reports rows done of rows in total; anything outside 0..total is clamped.
    void Show(int64_t done, int64_t total);

  private:
    std::string label_;
    ProgressTerminal terminal_;  // no `out`: no bar
    size_t drawn_ = 0;           // the columns of the widest line drawn since the line was clear
    int lastPercent_ = -1;
};

}  // namespace tgahost::cli
