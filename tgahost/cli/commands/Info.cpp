// tgahost info: what each TGA file holds, one row of a table or one JSON object per file.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "tgahost/cli/commands/Commands.h"
#include "tgahost/cli/commands/Refusal.h"
#include "tgahost/cli/commands/Session.h"
#include "tgahost/cli/formats/tga/TgaFacts.h"
#include "tgahost/cli/system/Interrupt.h"
#include "tgahost/cli/system/System.h"
#include "tgahost/kit/Read.h"
#include "tgahost/kit/TgaFile.h"
#include "tgahost/kit/Write.h"

namespace tgahost::cli {
namespace {

constexpr const char* kUsage =
    "usage: tgahost info [--json] FILE...\n"
    "\n"
    "Reads each TGA file through the plug-in, every row of it, and prints a row of what it holds:\n"
    "  MODE, SIZE, CH   the image mode (grey, indexed, RGB; RGBA for 4 channels), width x height\n"
    "                   and channels, as the plug-in describes the image;\n"
    "  DEPTH, RLE,      bits per pixel (and per colour-map entry), run-length encoding, and the\n"
    "  ROWS, PIXELS     order of rows and of pixels, from the file's own header;\n"
    "  FOOTER           whether the file ends in a TGA 2.0 footer, from the plug-in's info "
    "record;\n"
    "  PROFILE          the size of the ICC profile that the plug-in offers.\n"
    "A file that cannot be read gets the reason instead, with the plug-in's code where it gave\n"
    "one. The exit code is 1 when any file fails.\n"
    "\n"
    "options:\n"
    "  --json      a JSON array instead, one object per FILE in the order given: \"file\", "
    "\"ok\",\n"
    "              and either the facts (\"width\", \"height\", \"mode\", \"channels\", "
    "\"depth\",\n"
    "              \"rle\", \"rows\", \"pixels\", \"footer\", \"profileBytes\", and the header's "
    "own\n"
    "              \"imageType\", \"colorMap\" {\"first\", \"length\", \"entryBits\"}, "
    "\"alphaBits\",\n"
    "              \"idLength\") or \"error\" {\"code\", \"message\"}, the code null when the\n"
    "              file was refused before the plug-in was asked. Bytes of a file name that\n"
    "              are not UTF-8 show as U+FFFD.\n"
    "  -h, --help  this text\n";

// Reads through every row, so a file whose pixel data is damaged fails here too.
class DiscardingSink : public RowSink {
  public:
    void Chunk(int, int, const uint8_t*, size_t) override {}
};

// What one file gave: its facts, or why it could not be read.
struct Report {
    std::string path;
    std::optional<Refusal> failure;
    ReadInfo info;
    std::optional<TgaHeader> header;  // the file's own, as the host reads it
    std::optional<bool> footer;       // from the plug-in's info record
};

Report Describe(const Plugin& plugin, const std::string& path) {
    Report report;
    report.path = path;
    if ((report.failure = RefuseBeforeReading(path))) return report;
    sys::File file = sys::OpenToRead(path);
    if (file == sys::kNoFile) {
        report.failure = Refusal{"cannot open: " + sys::LastError(), std::nullopt};
        return report;
    }
    report.header = ReadTgaHeader(file);
    Host host(plugin.entry());
    ProgressBar progress(path, true);
    ConnectHost(host, progress);
    Instance instance;
    DiscardingSink sink;
    int16_t result = ReadImage(host, instance, file, sink, &report.info);
    host.Release(instance);
    const std::vector<uint8_t> record = OptionsBytes(host);
    InfoRecordView view(record.data(), record.size());
    if (view.valid()) report.footer = view.hasFooter();
    Document document;
    KeepOptions(host, document);
    EndSession(host, document);
    if (result != 0 && Interrupted()) {
        sys::Close(file);
        throw Cancelled{};
    }
    if (result != 0) report.failure = ExplainRefusal(file, result);
    sys::Close(file);
    return report;
}

const char* ModeName(const ReadInfo& info) {
    switch (info.colorMode) {
        case kColorModeGrey:
            return "grey";
        case kColorModeIndexed:
            return "indexed";
        case kColorModeRgb:
            return info.channels == 4 ? "RGBA" : "RGB";
        default:
            return "?";
    }
}

// The table's columns after the file name, each with where its cell comes from.
struct Column {
    const char* heading;
    std::string (*cell)(const Report& report);
};

const Column kColumns[] = {
    {"MODE", [](const Report& r) { return std::string(ModeName(r.info)); }},
    {"SIZE",
     [](const Report& r) {
         return std::to_string(r.info.columns) + " x " + std::to_string(r.info.rows);
     }},
    {"CH", [](const Report& r) { return std::to_string(r.info.channels); }},
    {"DEPTH",
     [](const Report& r) {
         if (!r.header) return std::string("?");
         std::string depth = std::to_string(r.header->pixelDepth);
         if (r.info.colorMode == kColorModeIndexed)
             depth.append("/").append(std::to_string(r.header->mapEntryBits));
         return depth;
     }},
    {"RLE",
     [](const Report& r) {
         return std::string(!r.header ? "?" : r.header->rle() ? "yes" : "no");
     }},
    {"ROWS",
     [](const Report& r) {
         return std::string(!r.header ? "?" : r.header->topDown() ? "top-down" : "bottom-up");
     }},
    {"PIXELS",
     [](const Report& r) {
         return std::string(!r.header                 ? "?"
                            : r.header->rightToLeft() ? "right-left"
                                                      : "left-right");
     }},
    {"FOOTER",
     [](const Report& r) {
         return std::string(!r.footer ? "?" : *r.footer ? "yes" : "no");
     }},
    {"PROFILE",
     [](const Report& r) {
         return r.info.profile.empty() ? std::string("none")
                                       : std::to_string(r.info.profile.size()) + " bytes";
     }},
};

void PrintTable(const std::vector<Report>& reports) {
    std::vector<std::vector<std::string>> lines;
    std::vector<size_t> widths = {std::strlen("FILE")};
    for (const Column& column : kColumns)
        widths.push_back(std::strlen(column.heading));
    for (const Report& report : reports) {
        std::vector<std::string> cells = {report.path};
        if (report.failure) {
            cells.push_back(report.failure->Text());
        } else {
            for (const Column& column : kColumns)
                cells.push_back(column.cell(report));
        }
        // A failure's reason runs on past the columns and widens none of them.
        for (size_t c = 0; c < (report.failure ? 1 : cells.size()); ++c)
            widths[c] = std::max(widths[c], cells[c].size());
        lines.push_back(std::move(cells));
    }
    auto print = [&widths](const std::vector<std::string>& cells) {
        std::string line;
        for (size_t c = 0; c < cells.size(); ++c) {
            line += cells[c];
            if (c + 1 < cells.size()) line += std::string(widths[c] - cells[c].size() + 2, ' ');
        }
        std::printf("%s\n", line.c_str());
    };
    std::vector<std::string> headings = {"FILE"};
    for (const Column& column : kColumns)
        headings.push_back(column.heading);
    print(headings);
    for (const std::vector<std::string>& cells : lines)
        print(cells);
}

// The length of the UTF-8 sequence at `text`, or 0 when it is not one: no overlong forms, no
// surrogates, nothing above U+10FFFF.
size_t Utf8Length(const unsigned char* text, size_t left) {
    const unsigned char lead = text[0];
    size_t length = lead < 0x80                    ? 1
                    : lead >= 0xC2 && lead <= 0xDF ? 2
                    : lead >= 0xE0 && lead <= 0xEF ? 3
                    : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                   : 0;
    if (length == 0 || length > left) return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((text[i] & 0xC0) != 0x80) return 0;
    }
    if (length == 3 && lead == 0xE0 && text[1] < 0xA0) return 0;   // overlong
    if (length == 3 && lead == 0xED && text[1] >= 0xA0) return 0;  // a surrogate
    if (length == 4 && lead == 0xF0 && text[1] < 0x90) return 0;   // overlong
    if (length == 4 && lead == 0xF4 && text[1] >= 0x90) return 0;  // above U+10FFFF
    return length;
}

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (size_t at = 0; at < text.size();) {
        const unsigned char c = bytes[at];
        const size_t length = Utf8Length(bytes + at, text.size() - at);
        if (length == 0) {
            out += "\xEF\xBF\xBD";  // U+FFFD for a byte that is not UTF-8
            ++at;
            continue;
        }
        if (length > 1) {
            out.append(text, at, length);
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += char(c);
        }
        at += length;
    }
    return out + "\"";
}

std::string JsonObject(const Report& report) {
    std::string out = "{\"file\": " + JsonString(report.path);
    auto add = [&out](const char* name, const std::string& value) {
        out += std::string(", \"") + name + "\": " + value;
    };
    auto flag = [](bool value) { return std::string(value ? "true" : "false"); };
    if (report.failure) {
        add("ok", "false");
        add("error", "{\"code\": " +
                         (report.failure->code ? std::to_string(*report.failure->code) : "null") +
                         ", \"message\": " + JsonString(report.failure->words) + "}");
        return out + "}";
    }
    const ReadInfo& info = report.info;
    add("ok", "true");
    add("width", std::to_string(info.columns));
    add("height", std::to_string(info.rows));
    add("mode", JsonString(ModeName(info)));
    add("channels", std::to_string(info.channels));
    const std::optional<TgaHeader>& header = report.header;
    const std::string none = "null";
    add("depth", header ? std::to_string(header->pixelDepth) : none);
    add("rle", header ? flag(header->rle()) : none);
    add("rows", header ? JsonString(header->topDown() ? "top-down" : "bottom-up") : none);
    add("pixels", header ? JsonString(header->rightToLeft() ? "right-left" : "left-right") : none);
    add("footer", report.footer ? flag(*report.footer) : none);
    add("profileBytes", std::to_string(info.profile.size()));
    if (!header) {
        for (const char* name : {"imageType", "colorMap", "alphaBits", "idLength"})
            add(name, none);
        return out + "}";
    }
    add("imageType", std::to_string(header->imageType));
    add("colorMap", "{\"first\": " + std::to_string(header->colorMapFirst) +
                        ", \"length\": " + std::to_string(header->colorMapLength) +
                        ", \"entryBits\": " + std::to_string(header->mapEntryBits) + "}");
    add("alphaBits", std::to_string(header->alphaBits()));
    add("idLength", std::to_string(header->idLength));
    return out + "}";
}

}  // namespace

int RunInfo(const Options& options, const std::vector<std::string>& args) {
    bool json = false;
    std::vector<std::string> files;
    bool optionsEnded = false;
    for (const std::string& arg : args) {
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            files.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--json") {
            json = true;
        } else {
            return UsageError("info", "unknown option " + arg);
        }
    }
    if (files.empty()) return UsageError("info", "no file given");
    Plugin plugin(options.pluginPath);
    bool allRead = true;
    std::vector<Report> reports;
    if (json) std::fputs("[\n", stdout);
    for (size_t i = 0; i < files.size(); ++i) {
        Report report = Describe(plugin, files[i]);
        allRead = allRead && !report.failure;
        if (json) {
            // Each object as it comes, so that a script sees a long batch advance.
            std::printf("  %s%s\n", JsonObject(report).c_str(), i + 1 < files.size() ? "," : "");
            std::fflush(stdout);
        } else {
            reports.push_back(std::move(report));
        }
    }
    if (json) {
        std::fputs("]\n", stdout);
    } else {
        PrintTable(reports);
    }
    return allRead ? 0 : kExitFailure;
}

}  // namespace tgahost::cli
