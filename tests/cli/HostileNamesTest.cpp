// File names that would drive a terminal (escape sequences, line ends, C1 controls, bytes that are
// not UTF-8) as the program prints them: quoted as a shell quotes them in info's table, in every
// message on stderr and under the progress bar; exact in info's JSON, as Python reads it back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/cli/CliSupport.h"
#include "tests/support/TgaBuilder.h"
#include "tgahost/cli/system/DisplayWidth.h"

namespace {

using tgatest::Bytes;
using tgatest::RunTgahost;
using tgatest::TempDir;
using tgatest::TgaBuilder;

// One file name with its expected shown form. Both are literals, so the tests check the program's
// quoting against fixed text and do not repeat its logic.
struct HostileName {
    const char* why;
    std::string name;
    std::string shownAfterDir;  // the shown form of DIR/NAME after its "'DIR/"
};

// The order and number of entries matter to the tests: entry 0 must stay the ESC name and entry 1
// the newline name, which are picked by index, and the batch test expects "3 of 6" from there
// being six. The static vector lets callers hold references into it.
const std::vector<HostileName>& Names() {
    // Each control run closes the quote, stands in $'...' and reopens it: a newline between a and
    // b.tga gives a'$'\n''b.tga'. The C1 literal is split after \x9B because a hex escape takes
    // every hex digit that follows, and would swallow the 2 of "2J".
    static const std::vector<HostileName> names = {
        {"ESC sequences", "x\033[31mRED\033[0m.tga", "x'$'\\033''[31mRED'$'\\033''[0m.tga'"},
        {"a newline", "a\nb.tga", "a'$'\\n''b.tga'"},
        {"a tab", "a\tb.tga", "a'$'\\t''b.tga'"},
        {"DEL", "a\x7F.tga", "a'$'\\177''.tga'"},
        {"C1 CSI and OSC",
         "a\xC2\x9B"
         "2J\xC2\x9D.tga",
         "a'$'\\302\\233''2J'$'\\302\\235''.tga'"},
        {"bytes that are not UTF-8", "a\xFF\xE9.tga", "a'$'\\377\\351''.tga'"},
    };
    return names;
}

// Adds the opening quote and the directory; the closing quote is already the end of shownAfterDir.
// This holds only while the directory's own path needs no escapes.
std::string Shown(const TempDir& dir, const HostileName& name) {
    return "'" + dir.path() + "/" + name.shownAfterDir;
}

// Splits at line ends and drops them. "a\n\nb\n" gives a, an empty line and b: blank lines in
// between count, but a final line end adds no extra entry, and empty text gives none.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    for (size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(text.substr(at, end - at));
    if (at < text.size()) lines.push_back(text.substr(at));
    return lines;
}

// Valid UTF-8 without a C0 control, DEL or a C1 control.
bool Printable(const std::string& line) {
    // There is no step in the loop head: i moves on by the whole sequence at the end of the body.
    for (size_t i = 0; i < line.size();) {
        // Plain char may be signed; without the cast, bytes from 0x80 up could turn negative and
        // be taken for C0 controls.
        const auto c = uint8_t(line[i]);
        if (c < 0x20 || c == 0x7F) return false;
        // The lead byte gives the length of the sequence. Zero marks a byte that cannot start one:
        // a stray continuation byte, 0xC0, 0xC1, or anything above 0xF4.
        const size_t size = c < 0x80                 ? 1
                            : c >= 0xC2 && c <= 0xDF ? 2
                            : c >= 0xE0 && c <= 0xEF ? 3
                            : c >= 0xF0 && c <= 0xF4 ? 4
                                                     : 0;
        // A sequence cut off by the end of the line is refused here, which also keeps the reads
        // below inside the string.
        if (size == 0 || i + size > line.size()) return false;
        for (size_t k = 1; k < size; ++k) {
            if ((uint8_t(line[i + k]) & 0xC0) != 0x80) return false;
        }
        // U+0080 to U+009F are encoded as C2 80 to C2 9F, so C2 9B, the one-character CSI, is
        // valid UTF-8 and still refused. C2 A0 and up pass.
        if (c == 0xC2 && uint8_t(line[i + 1]) <= 0x9F) return false;
        i += size;
    }
    return true;
}

// A 2 x 1 picture whose map has two 24-bit entries, hence six bytes. Being colour-mapped, it puts
// the word "indexed" in the MODE column, which the alignment check searches for.
Bytes IndexedTga() {
    return TgaBuilder()
        .Type(1)
        .Size(2, 1)
        .Depth(8)
        .Map(0, 2, 24, Bytes(6, 7))
        .Pixels({0, 1})
        .Build();
}

TEST(HostileNames, InfosTableShowsThemQuotedAndAligned) {
    TempDir dir;
    std::vector<std::string> args = {"info"};
    for (const HostileName& name : Names()) {
        ASSERT_TRUE(dir.Write(name.name, IndexedTga())) << name.why;
        args.push_back(dir.Path(name.name));
    }
    // The name takes 10 bytes but 8 columns, so padding counted in bytes would put its row out of
    // line. It is expected bare, without quotes.
    const std::string wide = "\xE7\x94\xBB\xE5\x83\x8F.tga";  // printable, two columns a character
    ASSERT_TRUE(dir.Write(wide, IndexedTga()));
    args.push_back(dir.Path(wide));
    const tgatest::Outcome outcome = RunTgahost(args);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    const std::vector<std::string> lines = Lines(outcome.out);
    // The heading, a row for each hostile name and one for the wide name. A newline printed raw
    // would split a row and change the count.
    ASSERT_EQ(lines.size(), Names().size() + 2) << outcome.out;
    const size_t modeColumn = tgahost::cli::DisplayWidth(lines[0].substr(0, lines[0].find("MODE")));
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const std::string shown = i <= Names().size() ? Shown(dir, Names()[i - 1]) : dir.Path(wide);
        SCOPED_TRACE(line);
        // The two blanks belong to the match: they prove that the shown name ends there, with
        // nothing after it but the gap.
        EXPECT_EQ(line.rfind(shown + "  ", 0), 0u);
        EXPECT_TRUE(Printable(line));
        EXPECT_EQ(tgahost::cli::DisplayWidth(line.substr(0, line.find("indexed"))), modeColumn)
            << "columns by the width of the name as shown";
    }
}

// Python's json module keeps lone surrogates, and os.fsencode turns U+DC80..U+DCFF back into the
// bytes that were not UTF-8: the name comes back byte for byte.
TEST(HostileNames, JsonKeepsThemExact) {
    if (access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "needs python3";
    TempDir dir;
    std::vector<std::string> args = {"info", "--json"};
    std::string expected;
    for (const HostileName& name : Names()) {
        ASSERT_TRUE(dir.Write(name.name, IndexedTga())) << name.why;
        args.push_back(dir.Path(name.name));
        // The path is compared as hex, so a newline inside a name cannot be confused with the one
        // that ends each entry. Unsigned char keeps both indexes within 0 to 15, and the digits
        // are lower case as Python's hex() writes them.
        for (unsigned char c : dir.Path(name.name)) {
            static const char kHex[] = "0123456789abcdef";
            expected += kHex[c >> 4];
            expected += kHex[c & 15];
        }
        expected += "\n";
    }
    const tgatest::Outcome outcome = RunTgahost(args);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    // Exact does not mean raw: the JSON text itself must hold its controls and odd bytes as
    // escapes.
    for (const std::string& line : Lines(outcome.out))
        EXPECT_TRUE(Printable(line)) << line;
    ASSERT_TRUE(dir.Write("info.json", tgatest::Text(outcome.out)));
    // The line end after the import is needed, since Python allows no for statement after a
    // semicolon on the same line.
    const std::string decoded = tgatest::Shell(
        "/usr/bin/python3 -c \"import json, os, sys\n"
        "for o in json.load(open(sys.argv[1])): print(os.fsencode(o['file']).hex())\" " +
        dir.Path("info.json"));
    EXPECT_EQ(decoded, expected);
}

TEST(HostileNames, EveryMessageOnStderrShowsThemQuoted) {
    TempDir dir;
    const Bytes rgba = TgaBuilder().Depth(32).Size(2, 1).Pixels(Bytes(8, 9)).Build();
    std::vector<std::string> batch = {"convert", "--to", "ppm", "-o", dir.Path("out")};
    std::vector<std::string> expected;
    for (size_t i = 0; i < Names().size(); ++i) {
        const HostileName& name = Names()[i];
        SCOPED_TRACE(name.why);
        // Entries 0, 2 and 4 become empty files that fail; 1, 3 and 5 become RGBA pictures that
        // convert with a warning. Both kinds of message are so covered, and three of the six fail.
        const bool broken = i % 2 == 0;
        ASSERT_TRUE(dir.Write(name.name, broken ? Bytes{} : rgba));
        batch.push_back(dir.Path(name.name));
        const std::string line = broken ? "tgahost convert: " + Shown(dir, name) + ": is empty"
                                        : "tgahost convert: warning: " + Shown(dir, name) +
                                              ": alpha is left out: a PPM file cannot hold it";
        expected.push_back(line);
        // The file alone, to a name of its own kind: the same line.
        const tgatest::Outcome one =
            RunTgahost({"convert", dir.Path(name.name), dir.Path("one.ppm")});
        EXPECT_EQ(one.exitCode, broken ? 1 : 0);
        EXPECT_EQ(one.err, line + "\n");
    }
    const tgatest::Outcome outcome = RunTgahost(batch);
    EXPECT_EQ(outcome.exitCode, 1);
    std::vector<std::string> lines = Lines(outcome.err);
    expected.push_back("tgahost convert: 3 of 6 files failed");
    // Sorting leaves the order of the files' messages out of the comparison, while a missing,
    // extra or repeated line still fails it.
    std::sort(lines.begin(), lines.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(lines, expected) << outcome.err;

    // An output that -n will not write through.
    const HostileName& newline = Names()[1];
    const std::string link = std::string(newline.name) + ".pam";
    // Nothing named "elsewhere" is ever made in the directory, so the link dangles. The input is
    // entry 1, a sound picture, so the refusal comes from the output alone.
    ASSERT_EQ(symlink(dir.Path("elsewhere").c_str(), dir.Path(link).c_str()), 0);
    const tgatest::Outcome dangling =
        RunTgahost({"convert", "-n", dir.Path(Names()[1].name), dir.Path(link)});
    EXPECT_EQ(dangling.exitCode, 1);
    // The shown form ends in its closing quote, so ".pam" goes in one place before the end:
    // ''b.tga' becomes ''b.tga.pam'.
    EXPECT_EQ(dangling.err, "tgahost convert: not writing through the dangling link " +
                                Shown(dir, newline).insert(Shown(dir, newline).size() - 1, ".pam") +
                                "\n");

    // A name the program writes, and a file that is its own output.
    const HostileName& esc = Names()[0];
    const tgatest::Outcome same =
        RunTgahost({"convert", "--to", "tga", dir.Path(esc.name), dir.Path(esc.name)});
    // Entry 0 is an empty file, yet the expected answer is the usage error with code 2, not "is
    // empty" with code 1: the clash of names is reported first.
    EXPECT_EQ(same.exitCode, 2);
    EXPECT_EQ(same.err, "tgahost convert: " + Shown(dir, esc) + " and " + Shown(dir, esc) +
                            " are the same file; try 'tgahost convert --help'\n");
}

TEST(HostileNames, WordsOfTheCommandLineShowQuoted) {
    // A word that starts with a control has no empty quotes before its $'...', and one that ends
    // with a control has none after it. In "1\0332" the octal escape stops at three digits, so the
    // word is 1, ESC, 2.
    const struct {
        const char* why;
        std::vector<std::string> args;
        int exitCode;
        std::string err;
    } cases[] = {
        {"a command that retitles the terminal",
         {"\033]0;owned\a"},
         2,
         "tgahost: unknown command $'\\033'']0;owned'$'\\a'; try 'tgahost --help'\n"},
        {"a kind",
         {"convert", "--to", "png\n", "a", "b"},
         2,
         "tgahost convert: --to takes tga, png, pam, ppm, pgm or pnm, not 'png'$'\\n'; try "
         "'tgahost convert --help'\n"},
        {"an option",
         {"info", "--\033[2J"},
         2,
         "tgahost info: unknown option '--'$'\\033''[2J'; try 'tgahost info --help'\n"},
        {"a size",
         {"estimate", "1\0332", "1"},
         2,
         "tgahost estimate: WIDTH '1'$'\\033''2' is not a whole number; try 'tgahost estimate "
         "--help'\n"},
        {"the plug-in's path, in the system's words",
         {"--plugin", "/no\033[2Jwhere.so", "info", "a.tga"},
         1,
         "tgahost info: cannot load plug-in: '/no'$'\\033''[2Jwhere.so': cannot open shared "
         "object file: No such file or directory\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const tgatest::Outcome outcome = RunTgahost(c.args);
        EXPECT_EQ(outcome.exitCode, c.exitCode);
        EXPECT_EQ(outcome.err, c.err);
    }
}

// On a terminal, info's progress bar is labelled with the file's name: shown, not raw. util-linux's
// script gives the program a terminal.
TEST(HostileNames, TheProgressBarShowsThemQuoted) {
    if (access("/usr/bin/script", X_OK) != 0) GTEST_SKIP() << "needs util-linux's script";
    TempDir dir;
    const std::string name = "x\033[2J\033]0;t\a.tga";
    ASSERT_TRUE(
        dir.Write(name, TgaBuilder().Size(300, 300).Pixels(Bytes(300 * 300 * 3, 1)).Build()));
    // The glob spares the script from spelling the hostile name. With standard output discarded,
    // the table cannot reach the screen, and what is captured there is the bar.
    ASSERT_TRUE(dir.Write("run.sh", tgatest::Text(std::string(TGAHOST_PATH) + " info " +
                                                  dir.path() + "/x*.tga >/dev/null\n")));
    int status = -1;
    // With -e, script returns the program's own exit code, which the status check relies on; its
    // log goes to /dev/null, and the screen is read from its standard output.
    const std::string screen = tgatest::Shell(
        "COLUMNS=200 /usr/bin/script -qfec 'sh " + dir.Path("run.sh") + "' /dev/null", &status);
    EXPECT_EQ(status, 0) << screen;
    // The match starts at the quote that closes after x and runs to the bar's opening bracket, so
    // the whole rest of the label must be in its quoted form.
    EXPECT_NE(screen.find("'$'\\033''[2J'$'\\033'']0;t'$'\\a''.tga' ["), std::string::npos)
        << screen;
    EXPECT_EQ(screen.find("\033[2J"), std::string::npos) << "the escape reached the terminal";
    EXPECT_EQ(screen.find("\033]0;"), std::string::npos) << "the escape reached the terminal";
}

}  // namespace
