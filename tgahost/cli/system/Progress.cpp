#include "tgahost/cli/system/Progress.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "tgahost/cli/system/DisplayWidth.h"
#include "tgahost/cli/system/ShownNames.h"
#include "tgahost/cli/system/System.h"
#include "tgahost/cli/system/Warnings.h"

namespace tgahost::cli {
namespace {

constexpr size_t kMostCells = 40;
constexpr size_t kFewestCells = 10;  // the bar shrinks to this before the label is shortened
// What the line holds besides the label, its space and the cells: "[", "] " and "100%".
constexpr size_t kFrame = 7;
constexpr size_t kDots = 3;  // "..." before what is kept of a shortened label

ProgressTerminal ErrorsTerminal(bool enabled) {
    ProgressTerminal terminal;
    if (!enabled || Quiet() || !sys::ErrorsGoToTerminal()) return terminal;
    terminal.out = stderr;
    terminal.clearsByEscape = sys::ErrorsTerminalClearsByEscape();
    terminal.columns = sys::ErrorsTerminalColumns();
    return terminal;
}

}  // namespace

ProgressBar::ProgressBar(std::string label, bool enabled)
    : ProgressBar(std::move(label), ErrorsTerminal(enabled)) {}

ProgressBar::ProgressBar(std::string label, const ProgressTerminal& terminal)
    : label_(std::move(label)), terminal_(terminal) {}

ProgressBar::~ProgressBar() {
    Clear();
}

void ProgressBar::Clear() {
    lastPercent_ = -1;
    if (drawn_ == 0) return;
    if (terminal_.clearsByEscape) {
        std::fputs("\r\033[K", terminal_.out);
    } else {
        std::fprintf(terminal_.out, "\r%*s\r", int(drawn_), "");
    }
    std::fflush(terminal_.out);
    drawn_ = 0;
}

void ProgressBar::Show(int64_t done, int64_t total) {
    if (terminal_.out == nullptr || total <= 0) return;
    if (done < 0) done = 0;
    if (done > total) done = total;
    const int percent = int(done * 100 / total);
    // Redrawn only when the figure changes, so a row-by-row report costs next to nothing.
    if (percent == lastPercent_) return;
    lastPercent_ = percent;
    // A line as wide as the terminal would move the cursor to the next one. On a narrow
    // terminal the bar shrinks first, then the label loses its start, then all of it.
    // A label may be a file's name.
    std::string label = ShownName(label_);
    size_t cells = kMostCells;
    if (terminal_.columns > 0) {
        const size_t widest = size_t(terminal_.columns - 1);
        if (widest <= kFrame) return;
        const size_t room = widest - kFrame;  // for the label, its space and the cells
        const size_t labelWidth = DisplayWidth(label);
        if (label.empty()) {
            cells = std::min(kMostCells, room);
        } else if (labelWidth + 1 + cells > room) {
            cells = room > labelWidth + 1 + kFewestCells ? room - labelWidth - 1 : kFewestCells;
            if (labelWidth + 1 + cells > room) {
                const size_t keep = room > cells + 1 ? room - cells - 1 : 0;
                if (keep > kDots) {
                    label = "..." + EndWithin(label, keep - kDots);
                } else {
                    label.clear();
                    cells = std::min(kMostCells, room);
                }
            }
        }
    }
    const size_t filled = size_t(done) * cells / size_t(total);
    std::string line = label.empty() ? "[" : label + " [";
    line += std::string(filled, '#') + std::string(cells - filled, '.') + "] ";
    char figure[8];
    std::snprintf(figure, sizeof figure, "%3d%%", percent);
    line += figure;
    // Spaces cover what a longer line before it left, e.g. under a longer label.
    const size_t width = DisplayWidth(line);
    const int cover = width < drawn_ ? int(drawn_ - width) : 0;
    std::fprintf(terminal_.out, "\r%s%*s", line.c_str(), cover, "");
    std::fflush(terminal_.out);
    if (width > drawn_) drawn_ = width;
}

}  // namespace tgahost::cli
