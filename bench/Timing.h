// Wall-clock timing of repeated runs. The benchmark runs the contenders of one case in turn
// within each repetition, so that a slow moment of the machine hits them alike, and reports
// the median run of each.
#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

namespace tgabench {

inline double Now() {
    using Clock = std::chrono::steady_clock;
    return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

class Samples {
  public:
    template <typename Run>
    auto Time(Run&& run) {
        const double start = Now();
        auto result = run();
        seconds_.push_back(Now() - start);
        return result;
    }
    // A time measured elsewhere, such as inside a peer's own process.
    void Add(double seconds) { seconds_.push_back(seconds); }
    double best() const { return *std::min_element(seconds_.begin(), seconds_.end()); }
    double median() const {
        std::vector<double> sorted = seconds_;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() / 2];
    }

  private:
    std::vector<double> seconds_;
};

}  // namespace tgabench
