#include "tgahost/cli/system/Progress.h"

#include <cstdint>
#include <cstdio>

#include "tgahost/cli/system/System.h"
#include "tgahost/cli/system/Warnings.h"

namespace tgahost::cli {
namespace {

constexpr int kCells = 40;
// What the line holds besides the label: " [", the cells, "] " and "100%".
constexpr size_t kBarWidth = kCells + 8;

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
    if (drawn_ == 0) return;
    if (terminal_.clearsByEscape) {
        std::fputs("\r\033[K", terminal_.out);
    } else {
        std::fprintf(terminal_.out, "\r%*s\r", int(drawn_), "");
    }
    std::fflush(terminal_.out);
}

void ProgressBar::Show(int64_t done, int64_t total) {
    if (terminal_.out == nullptr || total <= 0) return;
    if (done < 0) done = 0;
    if (done > total) done = total;
    int cells = int(done * kCells / total);
    // Redrawn only when the bar grows, so a row-by-row report costs next to nothing.
    if (cells == lastCells_) return;
    lastCells_ = cells;
    char bar[kCells + 1];
    for (int i = 0; i < kCells; ++i)
        bar[i] = i < cells ? '#' : '.';
    bar[kCells] = '\0';
    // A line as wide as the terminal would move the cursor to the next one: a label too long
    // loses its start, and on a narrow terminal all of it.
    std::string label = label_;
    const size_t widest = terminal_.columns > 0 ? size_t(terminal_.columns - 1) : 0;
    if (widest > 0 && label.size() + kBarWidth > widest) {
        const size_t keep = widest > kBarWidth + 3 ? widest - kBarWidth - 3 : 0;
        // The cut falls between characters: the later bytes of a UTF-8 character go with it.
        size_t from = label.size() - keep;
        while (from < label.size() && (uint8_t(label[from]) & 0xC0) == 0x80)
            ++from;
        label = keep > 0 ? "..." + label.substr(from) : "";
    }
    char line[64];
    std::snprintf(line, sizeof line, "%s[%s] %3d%%", label.empty() ? "" : " ", bar,
                  int(done * 100 / total));
    const std::string text = label + line;
    // Spaces cover what a longer line before it left, e.g. under a longer label.
    const int cover = text.size() < drawn_ ? int(drawn_ - text.size()) : 0;
    std::fprintf(terminal_.out, "\r%s%*s", text.c_str(), cover, "");
    std::fflush(terminal_.out);
    if (text.size() > drawn_) drawn_ = text.size();
}

}  // namespace tgahost::cli
