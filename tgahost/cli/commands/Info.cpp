// tgahost info: what each TGA file holds, one row of a table or one JSON object per file.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "tgahost/cli/commands/Commands.h"
#include "tgahost/cli/commands/InfoFields.h"
#include "tgahost/cli/commands/Messages.h"
#include "tgahost/cli/commands/Refusal.h"
#include "tgahost/cli/commands/Session.h"
#include "tgahost/cli/formats/FileKinds.h"
#include "tgahost/cli/formats/tga/TgaFacts.h"
#include "tgahost/cli/system/DisplayWidth.h"
#include "tgahost/cli/system/Files.h"
#include "tgahost/cli/system/Interrupt.h"
#include "tgahost/cli/system/ShownNames.h"
#include "tgahost/cli/system/System.h"
#include "tgahost/cli/system/Walk.h"
#include "tgahost/kit/Read.h"
#include "tgahost/kit/TgaFile.h"
#include "tgahost/kit/Write.h"

namespace tgahost::cli {
namespace {

constexpr const char* kUsage =
    "usage: tgahost info [--json] [-r] FILE...\n"
    "\n"
    "Reads each TGA file through the plug-in, every row of it, and prints a row of what it holds\n"
    "('-' is standard input):\n"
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
    "  -r, --recursive\n"
    "              a folder among the files stands for the TGA files below it, by their\n"
    "              extension, in the order of the walk of 'tgahost convert -r': names in byte\n"
    "              order, depth first, hidden ones too, links to folders not followed\n"
    "  --json      a JSON array instead, one object per FILE in the order given: \"file\", "
    "\"ok\",\n"
    "              and either the facts (\"width\", \"height\", \"mode\", \"channels\", "
    "\"depth\",\n"
    "              \"rle\", \"rows\", \"pixels\", \"footer\", \"profileBytes\", and the header's "
    "own\n"
    "              \"imageType\", \"colorMap\" {\"first\", \"length\", \"entryBits\"}, "
    "\"alphaBits\",\n"
    "              \"idLength\") or \"error\" {\"code\", \"message\"}, the code null when the\n"
    "              file was refused before the plug-in was asked. A name is given exactly:\n"
    "              control characters \\u-escaped, and each byte B that is not UTF-8 as\n"
    "              the lone surrogate U+DC00 + B (\\udcff for 0xFF).\n"
    "  -h, --help  this text\n";

// Reads through every row, so a file whose pixel data is damaged fails here too.
class DiscardingSink : public RowSink {
  public:
    // The pixels are dropped on arrival. What counts is that ReadImage has to produce them, and
    // its return code says whether it could.
    void Chunk(int, int, const uint8_t*, size_t) override {}
};

// The file at `path`, called `name` in the table and in messages.
InfoReport Describe(const Plugin& plugin, const std::string& path, const std::string& name) {
    InfoReport report;
    report.path = name;
    // The assignment is the test: a refusal is stored in the report and ends the work before the
    // file is opened or the plug-in asked.
    if ((report.failure = RefuseBeforeReading(path))) return report;
    sys::File file = sys::OpenToRead(path);
    if (file == sys::kNoFile) {
        report.failure = Refusal{"cannot open: " + sys::LastError(), std::nullopt};
        return report;
    }
    // The header is read apart from the plug-in and stored before the plug-in runs, so the report
    // carries it even when the image then fails to read.
    report.header = ReadTgaHeader(file);
    // Each file gets a Host of its own while the Plugin is shared, so one file's parameter block
    // and options are not carried into the next.
    Host host(plugin.entry());
    ProgressBar progress(name, true);
    ConnectHost(host, progress);
    Instance instance;
    DiscardingSink sink;
    // The result is held back until the session is closed: the release, the options record and
    // EndSession below run for a failed read just as for a good one.
    int16_t result = ReadImage(host, instance, file, sink, &report.info);
    host.Release(instance);
    const std::vector<uint8_t> record = OptionsBytes(host);
    // The view is built from a pointer into record, which is why the bytes are kept in a named
    // local that lives as long as the view.
    InfoRecordView view(record.data(), record.size());
    // Without a valid record the footer keeps the value that InfoReport starts with, so an absent
    // record is not reported as an absent footer.
    if (view.valid()) report.footer = view.hasFooter();
    Document document;
    KeepOptions(host, document);
    const std::string left = EndSession(host, document);
    // Whatever EndSession has to say becomes a warning only; the file still counts as read.
    if (!left.empty()) Warn("info", name, left);
    // A read that failed after an interrupt is a cancelled run, not a damaged file, so it throws
    // instead of filling in a failure. A read that finished is still reported. The file is closed
    // by hand on this path because the throw skips the Close below.
    if (result != 0 && Interrupted()) {
        sys::Close(file);
        throw Cancelled{};
    }
    // ExplainRefusal takes the open file, so it has to come before the Close.
    if (result != 0) report.failure = ExplainRefusal(file, result);
    sys::Close(file);
    return report;
}

// The table is built in two passes, since no row can be padded until the widest cell of each
// column is known. Column 0 is the file name, so cell c belongs to entry c - 1 of InfoColumns.
void PrintTable(const std::vector<InfoReport>& reports) {
    std::vector<std::vector<std::string>> lines;
    // Columns are aligned by the width a terminal gives each name, not by its bytes.
    std::vector<size_t> widths = {DisplayWidth("FILE")};
    const std::vector<InfoColumn>& columns = InfoColumns();
    for (const InfoColumn& column : columns)
        widths.push_back(DisplayWidth(column.heading));
    for (const InfoReport& report : reports) {
        std::vector<std::string> cells = {ShownName(report.path)};
        if (report.failure) {
            // A failed file has just two cells, its name and the reason, where a good one has a
            // cell for every column.
            cells.push_back(report.failure->Text());
        } else {
            for (const InfoColumn& column : columns)
                cells.push_back(InfoCell(column, report));
        }
        // A failure's reason runs on past the columns and widens none of them.
        for (size_t c = 0; c < (report.failure ? 1 : cells.size()); ++c)
            widths[c] = std::max(widths[c], DisplayWidth(cells[c]));
        lines.push_back(std::move(cells));
    }
    auto print = [&widths](const std::vector<std::string>& cells) {
        std::string line;
        for (size_t c = 0; c < cells.size(); ++c) {
            // All cells but the last are padded to the column's width plus a gap of two: with
            // "a.tga" as the longest name, the first column takes 7. The last is left bare, which
            // avoids trailing spaces and lets a failure's reason run on.
            line += c + 1 < cells.size() ? PadTo(cells[c], widths[c] + 2) : cells[c];
        }
        std::printf("%s\n", line.c_str());
    };
    std::vector<std::string> headings = {"FILE"};
    for (const InfoColumn& column : columns)
        headings.push_back(column.heading);
    print(headings);
    for (const std::vector<std::string>& cells : lines)
        print(cells);
}

// One input of the table: a file by its path, standard input, or a folder of a walk that
// could not be read, with the reason.
struct InfoInput {
    std::string path;
    // Empty for an input that is to be read. When set, path names the folder and DescribeInput
    // reports this reason without opening anything.
    std::string unreadFolder;
};

// The files that the arguments stand for: each as given, except that with -r a folder gives
// the TGA files below it, by their extension, in the order of convert's walk. A folder that
// holds none is said on stderr.
std::vector<InfoInput> InputsOf(const std::vector<std::string>& files, bool recursive) {
    std::vector<InfoInput> inputs;
    for (const std::string& file : files) {
        // Without -r a folder is passed on like a file, and Describe deals with it. "-" is tested
        // before the directory check, so it stands for standard input even with -r.
        if (!recursive || IsStandardStream(file) || !sys::IsDirectory(file)) {
            inputs.push_back({file, {}});
            continue;
        }
        // The count is taken per folder, so the message below concerns this argument alone and not
        // what earlier ones gave.
        const size_t before = inputs.size();
        for (const WalkedEntry& entry : WalkFolder(file, "")) {
            if (!entry.problem.empty()) {
                // The problem keeps its place in the walk, so it appears among the files in order.
                // It also counts as an entry, so a folder that could not be read is not reported
                // as holding no TGA file.
                inputs.push_back({entry.path, entry.problem});
                continue;
            }
            const KindFacts* kind = KindOfPath(entry.path);
            // KindOfPath can answer null, so that is tested before the flag is read. Only regular
            // files of a kind handled by the plug-in go in.
            if (entry.kind == sys::EntryKind::kFile && kind != nullptr && kind->plugin) {
                inputs.push_back({entry.path, {}});
            }
        }
        if (inputs.size() == before) Error("info", "", "no TGA file below " + ShownName(file));
    }
    return inputs;
}

InfoReport DescribeInput(const Plugin& plugin, const InfoInput& input) {
    if (!input.unreadFolder.empty()) {
        InfoReport report;
        report.path = input.path;
        report.failure = Refusal{"cannot read the directory: " + input.unreadFolder, std::nullopt};
        return report;
    }
    if (!IsStandardStream(input.path)) return Describe(plugin, input.path, input.path);
    // The readers seek: standard input is read into a file of its own first.
    StandardInputCopy copy;
    // The copy's path is what gets opened, while the report is named by the argument, "-". The
    // copy is a local so that its file outlasts the call.
    return Describe(plugin, copy.path(), input.path);
}

}  // namespace

int RunInfo(const Options& options, const std::vector<std::string>& args) {
    bool json = false;
    bool recursive = false;
    std::vector<std::string> files;
    bool optionsEnded = false;
    for (const std::string& arg : args) {
        // A lone "-" is shorter than two characters and so counts as a file, as does everything
        // after "--", which lets names that begin with a dash be given.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            files.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--json") {
            json = true;
        } else if (arg == "-r" || arg == "--recursive") {
            recursive = true;
        } else {
            return UsageError("info", "unknown option " + ShownName(arg));
        }
    }
    if (files.empty()) return UsageError("info", "no file given");
    // A second "-" would find the stream already used up by the first, so the command refuses
    // before reading anything.
    if (std::count_if(files.begin(), files.end(), IsStandardStream) > 1) {
        return UsageError("info", "standard input ('-') can be read once");
    }
    Plugin plugin(options.pluginPath);
    // The list is complete before the first report is made: the JSON branch needs its size to
    // leave the comma off the last object.
    const std::vector<InfoInput> inputs = InputsOf(files, recursive);
    bool allRead = true;
    std::vector<InfoReport> reports;
    if (json) std::fputs("[\n", stdout);
    for (size_t i = 0; i < inputs.size(); ++i) {
        InfoReport report = DescribeInput(plugin, inputs[i]);
        // One failure turns this false for good but does not stop the loop, so the files after it
        // are still described.
        allRead = allRead && !report.failure;
        if (json) {
            // Each object as it comes, so that a script sees a long batch advance.
            std::printf("  %s%s\n", InfoJson(report).c_str(), i + 1 < inputs.size() ? "," : "");
            std::fflush(stdout);
        } else {
            // Table rows have to wait for the last file, because any name may still widen a
            // column.
            reports.push_back(std::move(report));
        }
    }
    if (json) {
        std::fputs("]\n", stdout);
    } else {
        PrintTable(reports);
    }
    // With -r and no TGA files found, the loop does not run: the output is a bare heading or an
    // empty array, and the exit code is 0.
    return allRead ? 0 : kExitFailure;
}

}  // namespace tgahost::cli
