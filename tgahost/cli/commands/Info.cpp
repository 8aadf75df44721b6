// tgahost info: what the plug-in reports for each file, one row of a table per file.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "tgahost/cli/commands/Commands.h"
#include "tgahost/cli/system/Interrupt.h"
#include "tgahost/cli/commands/ResultText.h"
#include "tgahost/cli/pictures/RowConvert.h"
#include "tgahost/cli/commands/Session.h"
#include "tgahost/cli/system/System.h"
#include "tgahost/cli/pictures/TgaFacts.h"
#include "tgahost/kit/Read.h"
#include "tgahost/kit/Write.h"

namespace tgahost::cli {
namespace {

constexpr const char* kUsage =
    "usage: tgahost info FILE...\n"
    "\n"
    "Reads each TGA file through the plug-in and prints a row of what it reports: the image\n"
    "mode, width x height, channels, bits per pixel (and per colour-map entry), run-length\n"
    "encoding, row and pixel order, whether the file has a TGA 2.0 footer and the size of its\n"
    "ICC profile; or why the file could not be read. The exit code is 1 when any file fails.\n";

// Reads through every row, so a file whose pixel data is damaged fails here too.
class DiscardingSink : public RowSink {
  public:
    void Chunk(int, int, const uint8_t*, size_t) override {}
};

struct TableRow {
    std::string cells[9];
    std::string failure;
};

const char* ModeName(uint16_t mode) {
    switch (mode) {
        case kModeGrey:
            return "grey";
        case kModeIndexed:
            return "indexed";
        case kModeRgb:
            return "RGB";
        default:
            return "?";
    }
}

TableRow Describe(const Plugin& plugin, const std::string& path) {
    TableRow row;
    sys::File file = sys::OpenToRead(path);
    if (file == sys::kNoFile) {
        row.failure = "cannot open: " + sys::LastError();
        return row;
    }
    std::optional<TgaHeader> header = ReadTgaHeader(file);
    Host host(plugin.entry());
    ProgressBar progress(path, true);
    ConnectHost(host, progress);
    Instance instance;
    ReadInfo info;
    DiscardingSink sink;
    int16_t result = ReadImage(host, instance, file, sink, &info);
    sys::Close(file);
    host.Release(instance);
    std::optional<InfoRecordFacts> record = ReadInfoRecord(OptionsBytes(host));
    Document document;
    KeepOptions(host, document);
    EndSession(host, document);
    if (result != 0 && Interrupted()) throw Cancelled{};
    if (result != 0) {
        row.failure = DescribeResult(result);
        return row;
    }
    std::string depth = header ? std::to_string(header->pixelDepth) : "?";
    if (header && info.colorMode == kModeIndexed)
        depth += "/" + std::to_string(header->mapEntryBits);
    row.cells[0] = ModeName(info.colorMode);
    row.cells[1] = std::to_string(info.columns) + " x " + std::to_string(info.rows);
    row.cells[2] = std::to_string(info.channels);
    row.cells[3] = depth;
    row.cells[4] = !header ? "?" : header->rle() ? "yes" : "no";
    row.cells[5] = !header ? "?" : header->topDown() ? "top-down" : "bottom-up";
    row.cells[6] = !header ? "?" : header->rightToLeft() ? "right-left" : "left-right";
    row.cells[7] = !record ? "?" : record->hasFooter ? "yes" : "no";
    row.cells[8] = info.profile.empty() ? "none" : std::to_string(info.profile.size()) + " bytes";
    return row;
}

}  // namespace

int RunInfo(const Options& options, const std::vector<std::string>& args) {
    if (WantsHelp(args)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (args.empty()) {
        std::fputs(kUsage, stderr);
        return kExitUsage;
    }
    Plugin plugin(options.pluginPath);
    static const char* const kHeadings[] = {"FILE", "MODE", "SIZE",   "CH",     "DEPTH",
                                            "RLE",  "ROWS", "PIXELS", "FOOTER", "PROFILE"};
    std::vector<TableRow> rows;
    size_t widths[10] = {};
    for (int c = 0; c < 10; ++c)
        widths[c] = std::strlen(kHeadings[c]);
    for (const std::string& path : args) {
        rows.push_back(Describe(plugin, path));
        widths[0] = std::max(widths[0], path.size());
        for (int c = 1; c < 10 && rows.back().failure.empty(); ++c) {
            widths[c] = std::max(widths[c], rows.back().cells[c - 1].size());
        }
    }
    for (int c = 0; c < 10; ++c) {
        std::printf("%-*s%s", c < 9 ? int(widths[c]) : 0, kHeadings[c], c < 9 ? "  " : "\n");
    }
    bool allRead = true;
    for (size_t i = 0; i < rows.size(); ++i) {
        std::printf("%-*s  ", int(widths[0]), args[i].c_str());
        if (!rows[i].failure.empty()) {
            std::printf("%s\n", rows[i].failure.c_str());
            allRead = false;
            continue;
        }
        for (int c = 1; c < 10; ++c) {
            std::printf("%-*s%s", c < 9 ? int(widths[c]) : 0, rows[i].cells[c - 1].c_str(),
                        c < 9 ? "  " : "\n");
        }
    }
    return allRead ? 0 : kExitFailure;
}

}  // namespace tgahost::cli
