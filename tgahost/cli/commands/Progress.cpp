/*
 * Draws a one-line progress bar on stderr, rewriting it in place while the work reports its rows
 * and wiping it on destruction.
 */
#include "tgahost/cli/commands/Progress.h"

#include <cstdio>

#include "tgahost/cli/system/System.h"

namespace tgahost::cli {
namespace {

constexpr int kCells = 40;

}  // namespace

ProgressBar::ProgressBar(std::string label, bool enabled)
    : label_(std::move(label)), enabled_(enabled && sys::ErrorsGoToTerminal()) {}

ProgressBar::~ProgressBar() {
    if (drawn_) std::fputs("\r\033[K", stderr);
}

void ProgressBar::Show(int64_t done, int64_t total) {
    if (!enabled_ || total <= 0) return;
    if (done < 0) done = 0;
    if (done > total) done = total;
    // Multiplying first keeps the fraction: 50 of 200 rows gives 2000 / 200 = 10 cells, where 50 /
    // 200 would be 0.
    int cells = int(done * kCells / total);
    // Redrawn only when the bar grows, so a row-by-row report costs next to nothing.
    if (cells == lastCells_) return;
    // The initial -1 matches no cell count, so even a first report of 0 rows draws.
    lastCells_ = cells;
    char bar[kCells + 1];
    for (int i = 0; i < kCells; ++i)
        bar[i] = i < cells ? '#' : '.';
    bar[kCells] = '\0';
    std::fprintf(stderr, "\r%s [%s] %3d%%", label_.c_str(), bar, int(done * 100 / total));
    std::fflush(stderr);
    drawn_ = true;
}

}  // namespace tgahost::cli
