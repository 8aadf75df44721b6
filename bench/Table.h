// A plain text table: columns as wide as their widest cell, the first left-aligned and the rest
// right-aligned, so that figures line up.
#pragma once

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace tgabench {

// Gathers rows of text and prints them to stdout in one go, since no column's width is known until
// the last row is in. The first row is the header and gets a line of dashes under it. The free
// functions turn figures into the strings that the cells take.
class Table {
  public:
    explicit Table(std::vector<std::string> header) { rows_.push_back(std::move(header)); }
    void Add(std::vector<std::string> row) { rows_.push_back(std::move(row)); }

    void Print() const {
        std::vector<size_t> widths;
        for (const auto& row : rows_) {
            // The table has as many columns as its longest row; a shorter row leaves the later
            // widths untouched.
            widths.resize(std::max(widths.size(), row.size()));
            for (size_t c = 0; c < row.size(); ++c)
                widths[c] = std::max(widths[c], row[c].size());
        }
        for (size_t r = 0; r < rows_.size(); ++r) {
            std::string line;
            for (size_t c = 0; c < rows_[r].size(); ++c) {
                const std::string& cell = rows_[r][c];
                const std::string pad(widths[c] - cell.size(), ' ');
                line += c == 0 ? cell + pad : "  " + pad + cell;
            }
            std::printf("%s\n", line.c_str());
            if (r == 0) {
                size_t total = 0;
                for (size_t w : widths)
                    total += w + 2;
                // Each column counted its width plus a two-space gap, but the first has no gap
                // before it: widths 5 and 3 give 7 + 5 - 2 = 10 dashes.
                std::printf("%s\n", std::string(total - 2, '-').c_str());
            }
        }
        std::fflush(stdout);
    }

  private:
    std::vector<std::vector<std::string>> rows_;
};

inline std::string Fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

inline std::string Ms(double seconds) {
    return Fixed(seconds * 1000, 1);
}
inline std::string Mb(double bytes) {
    // Divides by 1048576, so 3145728 bytes give "3.0".
    return Fixed(bytes / (1 << 20), 1);
}
inline std::string Ratio(double value) {
    return Fixed(value, 2) + "x";
}

}  // namespace tgabench
