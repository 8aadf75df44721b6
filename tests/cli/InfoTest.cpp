// tgahost info: one row per file of what the plug-in reports, or why the file failed.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "tests/cli/CliSupport.h"
#include "tests/support/TgaBuilder.h"
#include "tgahost/cli/system/DisplayWidth.h"

namespace {

using tgatest::RunTgahost;
using tgatest::SamplePath;
using tgatest::TempDir;
using tgatest::TgaBuilder;

// The cells of `line` from byte `at` on, split at runs of two or more spaces.
std::vector<std::string> CellsFrom(const std::string& line, size_t at) {
    std::vector<std::string> cells;
    // From the end of "a.tga  grey  96 x 64" (byte 5) the first pass takes bytes 7 to 10, "grey",
    // and moves to byte 11; the second skips to 13, finds no further double space and takes the
    // rest, "96 x 64".
    while (at < line.size()) {
        size_t start = line.find_first_not_of(' ', at);
        // Padding at the end of a line yields no empty cell.
        if (start == std::string::npos) break;
        // Only a double space ends a cell, so the single spaces inside "96 x 64", "292 bytes" or a
        // failure message stay in it.
        size_t end = line.find("  ", start);
        cells.push_back(line.substr(start, end == std::string::npos ? end : end - start));
        // Stops on the gap rather than past it; the next search for a non-space skips a gap of any
        // length.
        at = end == std::string::npos ? line.size() : end;
    }
    return cells;
}

// The table's headings after FILE, in the order it shows them.
std::vector<std::string> HeadingsOf(const std::string& output) {
    const std::string first = output.substr(0, output.find('\n'));
    // Without a heading line there are no headings, so the comparisons with the expected columns
    // fail instead of reading some other line as a table.
    if (first.rfind("FILE ", 0) != 0) return {};
    // 4 is the length of "FILE"; the gap after it is skipped like any other.
    return CellsFrom(first, 4);
}

// A file's row: its cells by the heading of their column, or the reason it failed.
struct Row {
    // Stays false when no line begins with the file's name, which tells a file left out of the
    // output from one that failed.
    bool found = false;
    std::map<std::string, std::string> cells;
    // Filled instead of `cells`, not beside them: a failed file's row leaves the map empty.
    std::string reason;
};

// Takes the first line that begins with `file`, which must be written exactly as it was passed to
// the program, and pairs its cells with the headings by position.
Row RowOf(const std::string& output, const std::string& file) {
    const std::vector<std::string> headings = HeadingsOf(output);
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        // The space after the name keeps a file from matching the row of another whose name merely
        // begins with it.
        if (line.rfind(file + " ", 0) != 0) continue;
        Row row;
        row.found = true;
        const std::vector<std::string> cells = CellsFrom(line, file.size());
        // A row with a single cell under several headings is a failure message, not a MODE. This
        // relies on the message holding no double space, which would split it into several cells.
        if (cells.size() == 1 && headings.size() > 1) {
            row.reason = cells[0];
            return row;
        }
        // A cell past the last heading is kept under a key that no heading has, so a comparison of
        // the whole map shows it as a difference instead of losing it.
        for (size_t c = 0; c < cells.size(); ++c)
            row.cells[c < headings.size() ? headings[c] : "beyond the headings"] = cells[c];
        return row;
    }
    return {};
}

// All the samples go through one run, so the table has one heading line and each row is looked up
// by its path. The maps are compared whole: a column that is missing, extra or shifted fails as
// surely as a wrong value.
TEST(Info, DescribesEverySample) {
    struct Case {
        const char* file;
        std::map<std::string, std::string> cells;
    };
    // For the indexed samples DEPTH has two figures, the bits of a pixel's index and the bits of a
    // colour-map entry, as in "8/15"; CH is 1 because a pixel is a single index.
    const Case cases[] = {
        {"grey.tga",
         {{"MODE", "grey"},
          {"SIZE", "96 x 64"},
          {"CH", "1"},
          {"DEPTH", "8"},
          {"RLE", "no"},
          {"ROWS", "bottom-up"},
          {"PIXELS", "left-right"},
          {"FOOTER", "no"},
          {"PROFILE", "none"}}},
        {"grey-rle.tga",
         {{"MODE", "grey"},
          {"SIZE", "96 x 64"},
          {"CH", "1"},
          {"DEPTH", "8"},
          {"RLE", "yes"},
          {"ROWS", "top-down"},
          {"PIXELS", "left-right"},
          {"FOOTER", "no"},
          {"PROFILE", "none"}}},
        {"indexed-map15.tga",
         {{"MODE", "indexed"},
          {"SIZE", "96 x 64"},
          {"CH", "1"},
          {"DEPTH", "8/15"},
          {"RLE", "no"},
          {"ROWS", "bottom-up"},
          {"PIXELS", "left-right"},
          {"FOOTER", "no"},
          {"PROFILE", "none"}}},
        {"indexed-map32-rle.tga",
         {{"MODE", "indexed"},
          {"SIZE", "96 x 64"},
          {"CH", "1"},
          {"DEPTH", "8/32"},
          {"RLE", "yes"},
          {"ROWS", "top-down"},
          {"PIXELS", "left-right"},
          {"FOOTER", "no"},
          {"PROFILE", "none"}}},
        {"rgb16.tga",
         {{"MODE", "RGB"},
          {"SIZE", "96 x 64"},
          {"CH", "3"},
          {"DEPTH", "16"},
          {"RLE", "no"},
          {"ROWS", "bottom-up"},
          {"PIXELS", "left-right"},
          {"FOOTER", "no"},
          {"PROFILE", "none"}}},
        {"rgb24-right-left.tga",
         {{"MODE", "RGB"},
          {"SIZE", "96 x 64"},
          {"CH", "3"},
          {"DEPTH", "24"},
          {"RLE", "no"},
          {"ROWS", "bottom-up"},
          {"PIXELS", "right-left"},
          {"FOOTER", "no"},
          {"PROFILE", "none"}}},
        {"rgb32-rle-right-left.tga",
         {{"MODE", "RGBA"},
          {"SIZE", "96 x 64"},
          {"CH", "4"},
          {"DEPTH", "32"},
          {"RLE", "yes"},
          {"ROWS", "top-down"},
          {"PIXELS", "right-left"},
          {"FOOTER", "no"},
          {"PROFILE", "none"}}},
        {"rgb24-footer-profile.tga",
         {{"MODE", "RGB"},
          {"SIZE", "96 x 64"},
          {"CH", "3"},
          {"DEPTH", "24"},
          {"RLE", "no"},
          {"ROWS", "top-down"},
          {"PIXELS", "left-right"},
          {"FOOTER", "yes"},
          {"PROFILE", "292 bytes"}}},
    };
    std::vector<std::string> args = {"info"};
    for (const Case& c : cases)
        args.push_back(SamplePath(c.file));
    tgatest::Outcome outcome = RunTgahost(args);
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    // Checked apart from the rows, since a map keyed by heading no longer knows the order of the
    // columns.
    EXPECT_EQ(HeadingsOf(outcome.out),
              (std::vector<std::string>{"MODE", "SIZE", "CH", "DEPTH", "RLE", "ROWS", "PIXELS",
                                        "FOOTER", "PROFILE"}))
        << "the columns in the order the usage names them\n"
        << outcome.out;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const Row row = RowOf(outcome.out, SamplePath(c.file));
        ASSERT_TRUE(row.found) << outcome.out;
        EXPECT_EQ(row.cells, c.cells) << outcome.out;
    }
}

// A readable file comes first and then the failing ones, all in one run. A failure must set the
// exit code to 1 without costing the other files their rows.
TEST(Info, NamesEachFailureAndGoesOn) {
    TempDir dir;
    const tgatest::Bytes good = TgaBuilder().Type(3).Depth(8).Size(2, 1).Pixels({1, 2}).Build();
    // 4 x 4 grey pixels of 8 bits need 16 bytes, but only 5 are given. After the 18-byte TGA
    // header the file ends at 18 + 5 = 23, where 18 + 16 = 34 was due: the two figures in the
    // expected message.
    tgatest::Bytes cut = TgaBuilder().Type(3).Depth(8).Size(4, 4).Pixels({1, 2, 3, 4, 5}).Build();
    struct Case {
        const char* why;
        std::string file;
        tgatest::Bytes bytes;
        std::string message;
    };
    // The text file is refused for its second byte, the colour-map type in a TGA header: 'x' is
    // 120 in ASCII. Cases with empty `bytes` are not written by the loop below; they are set up by
    // hand before it, or left absent for "no such file".
    const Case cases[] = {
        {"forty bytes of text", "text.tga", tgatest::Bytes(40, 'x'),
         "colour-map type 120 is neither 0 nor 1 (-30501)"},
        {"grey pixels cut short, read straight from the file", "cut.tga", cut,
         "the pixel data ends at byte 23 of 34 (-39)"},
        {"a grey image of 16 bits", "grey16.tga", TgaBuilder().Type(3).Depth(16).Build(),
         "16-bit grey is not supported (-30500)"},
        {"no such file", "missing.tga", {}, "cannot open: No such file or directory"},
        {"a directory", "folder.tga", {}, "is a directory"},
        {"an empty file", "empty.tga", {}, "is empty"},
        {"a named pipe that no one writes, which is not opened",
         "pipe.tga",
         {},
         "is a pipe or a device, not a file that the reader can seek in"},
    };
    std::vector<std::string> args = {"info", dir.Path("good.tga")};
    ASSERT_TRUE(dir.Write("good.tga", good));
    ASSERT_TRUE(dir.Write("empty.tga", {}));
    // Opening a pipe for reading normally blocks until someone writes to it, so a program that
    // opened this one would hang here rather than report it.
    ASSERT_TRUE(dir.MakeFifo("pipe.tga"));
    ASSERT_TRUE(std::filesystem::create_directory(dir.Path("folder.tga")));
    for (const Case& c : cases) {
        // Writing a file for each case would create missing.tga and try to write over the folder
        // and the pipe.
        if (!c.bytes.empty()) {
            ASSERT_TRUE(dir.Write(c.file, c.bytes));
        }
        args.push_back(dir.Path(c.file));
    }
    tgatest::Outcome outcome = RunTgahost(args);
    EXPECT_EQ(outcome.exitCode, 1) << "a file failed";
    const Row goodRow = RowOf(outcome.out, dir.Path("good.tga"));
    EXPECT_EQ(goodRow.cells.size(), HeadingsOf(outcome.out).size())
        << "the readable file still gets its row\n"
        << outcome.out;
    // The count guards `at`, which throws on a missing key; a row without MODE gives "" and fails
    // as an ordinary comparison.
    EXPECT_EQ(goodRow.cells.count("MODE") ? goodRow.cells.at("MODE") : "", "grey") << outcome.out;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const Row row = RowOf(outcome.out, dir.Path(c.file));
        // Empty cells show that the line was read as a reason, so a failed file has no half-filled
        // row.
        ASSERT_TRUE(row.found && row.cells.empty()) << outcome.out;
        // Looks for the message inside the reason, so other words around it are allowed.
        EXPECT_NE(row.reason.find(c.message), std::string::npos) << row.reason;
    }
}

// Names of every width: the columns after them begin at the same column of the terminal, counted
// as it counts them (wide characters two, combining marks none), whatever their bytes.
TEST(Info, ColumnsAlignByTheWidthOfNames) {
    TempDir dir;
    const tgatest::Bytes file = TgaBuilder().Type(3).Depth(8).Size(2, 1).Pixels({1, 2}).Build();
    // Both spellings of the accented name take 8 columns, in 9 bytes and in 10, so padding counted
    // in bytes or in code points would misplace one of them. The Japanese name takes 4 x 2 + 4 =
    // 12 columns, against 9 for plain.tga.
    const std::string names[] = {
        "plain.tga",
        "caf\xC3\xA9.tga",                                       // precomposed
        "cafe\xCC\x81.tga",                                      // a combining accent
        "\xE5\x86\x99\xE7\x9C\x9F\xE3\x81\xAE\xE6\xB5\xB7.tga",  // Japanese, wide
        "\xF0\x9F\x8C\x8A\xF0\x9F\x8F\x96.tga",                  // emoji
    };
    std::vector<std::string> args = {"info"};
    for (const std::string& name : names) {
        ASSERT_TRUE(dir.Write(name, file));
        args.push_back(dir.Path(name));
    }
    tgatest::Outcome outcome = RunTgahost(args);
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    std::istringstream lines(outcome.out);
    std::string heading;
    ASSERT_TRUE(std::getline(lines, heading));
    // A byte offset serves as a column here because the text before MODE, FILE and its padding, is
    // plain ASCII. In the rows below the two differ, hence DisplayWidth.
    const size_t modeAt = heading.find("MODE");
    ASSERT_NE(modeAt, std::string::npos) << heading;
    int rows = 0;
    for (std::string line; std::getline(lines, line); ++rows) {
        // Finds the last two spaces of the padding, however long it is; the search after it then
        // lands on the "g" of the cell.
        const size_t cell = line.find("  grey");
        ASSERT_NE(cell, std::string::npos) << line;
        const size_t mode = line.find_first_not_of(' ', cell);
        EXPECT_EQ(tgahost::cli::DisplayWidth(line.substr(0, mode)), modeAt) << line;
        // The widest name must be followed by exactly two spaces: the column is no wider than its
        // longest entry needs. All the names share one folder, so only the file names decide which
        // is widest.
        if (line.rfind(dir.Path(names[3]), 0) == 0) {
            EXPECT_EQ(line.substr(dir.Path(names[3]).size(), 6), "  grey")
                << "the widest name, by 12 columns in 21 bytes: " << line;
        }
    }
    // The loop would pass with no rows at all; the count ties it to the five names.
    EXPECT_EQ(rows, 5);
}

// Each object of `json`, parsed by Python's json module and printed back with sorted keys and
// ASCII escapes, one line each; the file name on a line of its own before the rest.
std::vector<std::string> ParsedBack(const TempDir& dir, const std::string& json) {
    // EXPECT and not ASSERT, as a fatal assertion cannot be used in a function that returns a
    // value. After a failure the caller's check on the number of lines stops the test.
    EXPECT_TRUE(dir.Write("out.json", tgatest::Text(json)));
    int status = -1;
    // Python reads the file as strict UTF-8, so a stray byte in the output fails as bad syntax
    // does. The script uses only double quotes because the shell has it in single ones. Taking
    // "file" out first leaves facts that do not depend on the temporary folder.
    std::string lines = tgatest::Shell(
        "/usr/bin/python3 -c 'import json, sys\n"
        "for o in json.load(open(sys.argv[1], encoding=\"utf-8\")):\n"
        "    print(json.dumps(o.pop(\"file\")))\n"
        "    print(json.dumps(o, sort_keys=True))' '" +
            dir.Path("out.json") + "'",
        &status);
    EXPECT_EQ(status, 0) << "the output is JSON:\n" << json;
    std::vector<std::string> parsed;
    std::istringstream in(lines);
    for (std::string line; std::getline(in, line);)
        parsed.push_back(line);
    return parsed;
}

TEST(Info, JsonParsesBack) {
    TempDir dir;
    // Sets a distinct value for each fact. Type 9 is indexed with run-length encoding. Descriptor
    // 0x18 is 0x10, pixels right to left, plus 8 alpha bits; with 0x20 clear the rows go
    // bottom-up. The map starts at index 2 and has 3 entries of 3 bytes, 9 in all, so the pixels 2
    // and 4 are its first and last valid indices. The 5 bytes of the tag come back as
    // profileBytes.
    const tgatest::Bytes indexed = TgaBuilder()
                                       .Type(9)
                                       .Depth(8)
                                       .Size(2, 1)
                                       .Descriptor(0x18)
                                       .Id({7, 7})
                                       .Map(2, 3, 24, tgatest::Bytes(9, 50))
                                       .Pixels(tgatest::EncodeRle({2, 4}, 1))
                                       .Tag(20, {1, 2, 3, 4, 5})
                                       .Build();
    // Keys in alphabetical order, as sort_keys prints them, whatever order the program writes.
    const std::string facts =
        "{\"alphaBits\": 8, \"channels\": 1, \"colorMap\": {\"entryBits\": 24, \"first\": 2, "
        "\"length\": 3}, \"depth\": 8, \"footer\": true, \"height\": 1, \"idLength\": 2, "
        "\"imageType\": 9, \"mode\": \"indexed\", \"ok\": true, \"pixels\": \"right-left\", "
        "\"profileBytes\": 5, \"rle\": true, \"rows\": \"bottom-up\", \"width\": 2}";
    struct Case {
        const char* why;
        std::string name;
        tgatest::Bytes bytes;
        std::string parsedName;  // as Python's json.dumps writes it back
        std::string rest;
    };
    // Each byte that is not part of valid UTF-8 becomes one U+FFFD: one for FF, two for the
    // overlong C0 AF, three for the surrogate ED A0 80. An empty name stands for the sample with 4
    // channels. The last two cases differ in "code": a number from the plug-in, null when the host
    // refuses the file itself.
    const Case cases[] = {
        {"a plain name, every fact", "plain.tga", indexed, "plain.tga", facts},
        {"quotes and a backslash", "a \"b\"\\c.tga", indexed, "a \\\"b\\\"\\\\c.tga", facts},
        {"control bytes", "tab\there\x01.tga", indexed, "tab\\there\\u0001.tga", facts},
        {"UTF-8 kept", "gr\xC3\xBCn.tga", indexed, "gr\\u00fcn.tga", facts},
        {"a byte that is not UTF-8", "bad\xFF.tga", indexed, "bad\\ufffd.tga", facts},
        {"an overlong form is no UTF-8", "a\xC0\xAF.tga", indexed, "a\\ufffd\\ufffd.tga", facts},
        {"nor is a surrogate", "s\xED\xA0\x80.tga", indexed, "s\\ufffd\\ufffd\\ufffd.tga", facts},
        {"DEL escaped", "del\x7F.tga", indexed, "del\\u007f.tga", facts},
        {"a sample of 4 channels", "", {}, "", ""},
        {"refused by the plug-in", "wide.tga", TgaBuilder().Size(30001, 1).Build(), "wide.tga",
         "{\"error\": {\"code\": -30501, \"message\": \"width 30001 is more than 30000\"}, "
         "\"ok\": false}"},
        {"refused by the host alone", "png.tga", tgatest::Text("\x89PNG\r\n\x1a\n...."), "png.tga",
         "{\"error\": {\"code\": null, \"message\": \"is a PNG file, not TGA\"}, \"ok\": false}"},
    };
    std::vector<std::string> args = {"info", "--json"};
    for (const Case& c : cases) {
        if (c.name.empty()) {
            args.push_back(SamplePath("rgb32-rle-right-left.tga"));
            continue;
        }
        ASSERT_TRUE(dir.Write(c.name, c.bytes));
        args.push_back(dir.Path(c.name));
    }
    tgatest::Outcome outcome = RunTgahost(args);
    EXPECT_EQ(outcome.exitCode, 1) << "a file failed";
    std::vector<std::string> parsed = ParsedBack(dir, outcome.out);
    // Two lines for each case, name and facts. It has to be an ASSERT, because the loop indexes
    // `parsed` on the strength of it.
    ASSERT_EQ(parsed.size(), 2 * std::size(cases)) << outcome.out;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.why);
        // The sample lies outside the temporary folder and has facts of its own, so only its
        // channels and mode are checked.
        if (c.name.empty()) {
            EXPECT_NE(parsed[2 * i + 1].find("\"channels\": 4, "), std::string::npos);
            EXPECT_NE(parsed[2 * i + 1].find("\"mode\": \"RGBA\", "), std::string::npos);
            continue;
        }
        // The folder's path is compared as it stands, so it must hold no character that JSON
        // escapes.
        EXPECT_EQ(parsed[2 * i], "\"" + dir.Path("") + c.parsedName + "\"");
        EXPECT_EQ(parsed[2 * i + 1], c.rest);
    }
}

TEST(Info, Usage) {
    struct Case {
        const char* why;
        std::vector<std::string> args;
        int exitCode;
        std::string text;  // the beginning of stdout, or the one line on stderr
    };
    // Exit code 0 goes with usage on stdout, 2 with a complaint on stderr. The estimate cases sit
    // just outside the accepted range of 1 to 30000.
    const Case cases[] = {
        {"help asked for", {"info", "--help"}, 0, "usage: tgahost info [--json] FILE..."},
        {"help asked for the other way", {"help", "info"}, 0, "usage: tgahost info [--json]"},
        {"the program's own help", {"--help"}, 0, "usage: tgahost"},
        {"no file", {"info"}, 2, "tgahost info: no file given; try 'tgahost info --help'\n"},
        {"an unknown option",
         {"info", "--jsn", "a.tga"},
         2,
         "tgahost info: unknown option --jsn; try 'tgahost info --help'\n"},
        {"an unknown command",
         {"describe"},
         2,
         "tgahost: unknown command 'describe'; try 'tgahost --help'\n"},
        {"no command", {}, 2, "tgahost: no command given; try 'tgahost --help'\n"},
        {"help for no command",
         {"help", "describe"},
         2,
         "tgahost: help: unknown command 'describe'; try 'tgahost --help'\n"},
        {"a program option it does not know",
         {"--verbose", "info"},
         2,
         "tgahost: unknown option --verbose; try 'tgahost --help'\n"},
        {"estimate names the argument",
         {"estimate", "640", "30001"},
         2,
         "tgahost estimate: HEIGHT 30001 is more than 30000; try 'tgahost estimate --help'\n"},
        {"estimate of no width",
         {"estimate", "0", "5"},
         2,
         "tgahost estimate: WIDTH 0 is less than 1; try 'tgahost estimate --help'\n"},
        {"estimate of a word",
         {"estimate", "wide", "5"},
         2,
         "tgahost estimate: WIDTH 'wide' is not a whole number; try 'tgahost estimate --help'\n"},
        {"plugin-info takes nothing",
         {"plugin-info", "x"},
         2,
         "tgahost plugin-info: takes no arguments, not x; try 'tgahost plugin-info --help'\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        tgatest::Outcome outcome = RunTgahost(c.args);
        EXPECT_EQ(outcome.exitCode, c.exitCode);
        if (c.exitCode == 0) {
            // rfind from position 0 can match only at the start, so this is a prefix test; the
            // rest of the help may change freely.
            EXPECT_EQ(outcome.out.rfind(c.text, 0), 0u) << outcome.out;
        } else {
            // The whole of stderr is compared, so a second line, or the usage printed after the
            // complaint, fails.
            EXPECT_EQ(outcome.err, c.text) << "one line naming what is wrong";
        }
    }
    EXPECT_EQ(RunTgahost({"help", "convert"}).out, RunTgahost({"convert", "--help"}).out);
}

TEST(Info, VersionsOfProgramAndPlugin) {
    tgatest::Outcome outcome = RunTgahost({"--version"});
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    // TGAHOST_VERSION must be a string literal, as it is joined to its neighbours when compiled.
    EXPECT_EQ(outcome.out.rfind("tgahost " TGAHOST_VERSION "\n", 0), 0u) << outcome.out;
    // The leading line break requires the text to begin a line, after the program's own version;
    // what follows the bracket is left open.
    EXPECT_NE(outcome.out.find("\nplug-in 1.0.0.1, Targa (TGA) file-format plug-in ("),
              std::string::npos)
        << "the plug-in's version resource\n"
        << outcome.out;
}

TEST(Info, EstimateInTheRightUnits) {
    struct Case {
        const char* why;
        std::vector<std::string> args;
        std::vector<std::string> lines;
    };
    // 2048 x 2048 x 4 bytes is 16777216, exactly 16 MiB. 30000 x 30000 x 4 is 3600000000, about
    // 3.35 GiB and so shown as 3.4; it is past 2147483647, the most a signed 32-bit field holds.
    const Case cases[] = {
        {"16 MiB is said as such",
         {"estimate", "2048", "2048"},
         {"image         2048 x 2048 pixels\n",
          "buffer space  16777216 bytes (16 MiB) kept of the 67108864 bytes (64 MiB) offered\n",
          "least needed  16777216 bytes (16 MiB)\n", "most needed   16777216 bytes (16 MiB)\n",
          "the plug-in counts 4 bytes a pixel, whatever depth is saved\n"}},
        {"a figure its 32-bit field cannot hold",
         {"estimate", "30000", "30000"},
         {"as its 32-bit field holds 3600000000 bytes (3.4 GiB)\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        tgatest::Outcome outcome = RunTgahost(c.args);
        EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
        // Each text is searched for by itself, so neither the order of the lines nor others
        // between them matter. The line break at its end also pins where the line stops.
        for (const std::string& line : c.lines)
            EXPECT_NE(outcome.out.find(line), std::string::npos) << line << outcome.out;
    }
}

}  // namespace
