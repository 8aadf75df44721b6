// tgahost convert over folders and the words around a batch: -r walks a tree into the same
// folders below DIR, inputs that would write one output are named and left out while the
// others convert, a batch on a terminal ends with one line, a stopped one says what it kept,
// and -q silences warnings and the bar but not errors.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "tests/cli/CliSupport.h"
#include "tests/support/TgaBuilder.h"

namespace {

using tgatest::Bytes;
using tgatest::kNotTga;
using tgatest::OnTerminal;
using tgatest::Rgb;
using tgatest::RunTgahost;
using tgatest::TempDir;
using tgatest::TgaBuilder;

namespace fs = std::filesystem;

// Every file below `folder`, by its path below it, sorted.
std::vector<std::string> FilesBelow(const std::string& folder) {
    std::vector<std::string> names;
    // With an error_code given, a folder that does not exist ends the loop at once and yields an
    // empty list instead of an exception; tests that expect no output rely on this. An error in
    // the middle of the walk also ends it, with the names found so far.
    std::error_code error;
    // By default the iterator does not descend into links to folders. Such a link is not listed
    // either, because is_directory() follows it and says yes; a link to a file is listed.
    for (fs::recursive_directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        // A link is named as itself, not as where it leads.
        if (!entry->is_directory())
            names.push_back(entry->path().lexically_relative(folder).string());
    }
    // The file system gives entries in no fixed order, so expected lists are written in byte
    // order: '.' comes before letters, and "ui/b.png" before "ui/deep/c.png".
    std::sort(names.begin(), names.end());
    return names;
}

// Counts the places where the part begins. The search resumes one character after the last start,
// so overlapping matches count too: "aa" is found twice in "aaa".
size_t Count(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Each case converts a tree into a fresh output folder, compares the list of files made, then
// converts each source again by itself and compares the bytes. Thus both the choice of files and
// their contents are checked.
TEST(ConvertFolders, ATreeGoesToTheSameFoldersBelowDir) {
    TempDir dir;
    ASSERT_TRUE(dir.WriteBelow("art/a.tga", Rgb(5, 3, 1)));
    ASSERT_TRUE(dir.WriteBelow("art/.hidden.tga", Rgb(2, 2, 2)));
    ASSERT_TRUE(dir.WriteBelow("art/notes.txt", tgatest::Text("not a picture")));
    // A packet's first byte has its high bit set for a run, and the low seven bits hold the length
    // less one: 0xFF is 127 + 1 = 128 pixels and 0xAB is 43 + 1 = 44, so 128 + 128 + 44 fills the
    // width of 300. The row number inside the first run's colour makes the two rows differ.
    Bytes packets;  // each row: runs of 128, 128 and 44 pixels
    for (uint8_t row = 0; row < 2; ++row)
        packets.insert(packets.end(), {0xFF, 1, 2, row, 0xFF, 4, 5, 6, 0xAB, 7, 8, 9});
    ASSERT_TRUE(
        dir.WriteBelow("art/ui/b.tga", TgaBuilder().Type(10).Size(300, 2).Pixels(packets).Build()));
    ASSERT_TRUE(dir.WriteBelow("art/ui/deep/c.tga", Rgb(7, 9, 3)));
    ASSERT_TRUE(dir.WriteBelow("elsewhere/x.tga", Rgb(2, 2, 4)));
    fs::create_directories(dir.Path("art/empty"));
    // A relative target is resolved from the folder that holds the link, so "../elsewhere" seen
    // from art is the folder beside art. If the walk followed it, link/x.png would appear among
    // the outputs.
    fs::create_directory_symlink("../elsewhere", dir.Path("art/link"));
    fs::create_symlink("nowhere.tga", dir.Path("art/dangling.tga"));
    ASSERT_TRUE(dir.WriteBelow("raw/one", Rgb(3, 3, 5)));
    ASSERT_TRUE(dir.WriteBelow("raw/sub/two", Rgb(4, 1, 6)));
    // The two lists run in parallel: made[i] comes from from[i]. Keep made in the sorted order of
    // FilesBelow, and move the entry of from along with it.
    struct Case {
        const char* why;
        std::vector<std::string> args;
        std::vector<std::string> made;  // below out, with what each was made from
        std::vector<std::string> from;
    };
    const Case cases[] = {
        {"the files of known kinds, hidden ones too; a link to a folder is not followed, a "
         "link to nothing and a text file are passed over, an empty folder is not made",
         {"--to", "png", "-o", dir.Path("out"), dir.Path("art")},
         {".hidden.png", "a.png", "ui/b.png", "ui/deep/c.png"},
         {"art/.hidden.tga", "art/a.tga", "art/ui/b.tga", "art/ui/deep/c.tga"}},
        {"--from: every file of the walk is of that kind, whatever its name",
         {"--from", "tga", "--to", "pam", "-o", dir.Path("out"), dir.Path("raw")},
         {"one.pam", "sub/two.pam"},
         {"raw/one", "raw/sub/two"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Outputs of the case before would otherwise be listed as made by this one.
        fs::remove_all(dir.Path("out"));
        std::vector<std::string> args = {"convert", "-r"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        tgatest::Outcome outcome = RunTgahost(args);
        EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
        EXPECT_EQ(outcome.err, "") << "not on a terminal, success is silent";
        // This must stop the test on a mismatch, since the loop below reads the files by the
        // expected names.
        ASSERT_EQ(FilesBelow(dir.Path("out")), c.made);
        for (size_t i = 0; i < c.made.size(); ++i) {
            // The single conversion takes its output kind from the name, so the extension of the
            // batch's output is carried over: "sub/two.pam" is compared with "alone.pam".
            const std::string alone = "alone" + fs::path(c.made[i]).extension().string();
            std::vector<std::string> lone = {"convert", dir.Path(c.from[i]), dir.Path(alone)};
            // The files under raw have no extension to tell their kind by, so the single
            // conversion needs --from as well. It goes in right after "convert", and the test for
            // it looks at the first argument only, so a case with --from must begin with it.
            if (c.args[0] == "--from") lone.insert(lone.begin() + 1, {"--from", "tga"});
            ASSERT_EQ(RunTgahost(lone).exitCode, 0);
            const Bytes made = dir.Read("out/" + c.made[i]);
            // Two empty contents would compare equal below, so the output must be shown to hold
            // something first.
            EXPECT_GT(made.size(), 0u);
            EXPECT_EQ(made, dir.Read(alone))
                << c.made[i] << " is what a conversion of " << c.from[i] << " alone writes";
        }
    }
}

// DIR inside the folder walked, spelled otherwise than the folder: what it holds is not taken
// as input, or a second run would convert the first run's outputs into DIR/out.
TEST(ConvertFolders, TheOutputFolderInsideTheTreeIsNotWalked) {
    TempDir dir;
    ASSERT_TRUE(dir.WriteBelow("art/a.tga", Rgb(3, 2, 1)));
    ASSERT_TRUE(dir.WriteBelow("art/out/old.tga", Rgb(2, 3, 2)));
    ASSERT_TRUE(dir.WriteBelow("art/out/deeper/older.tga", Rgb(2, 3, 3)));
    // Files already in art/out make a wrong walk show in the first run, as out/old.tga below DIR.
    // The second run also has the first one's a.tga lying there. The list must be the same after
    // both.
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        tgatest::Outcome outcome = RunTgahost(
            {"convert", "-r", "--to", "tga", "-o", dir.Path("art/../art/out"), dir.Path("art")});
        EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
        EXPECT_EQ(FilesBelow(dir.Path("art/out")),
                  (std::vector<std::string>{"a.tga", "deeper/older.tga", "old.tga"}));
    }
}

// A folder of the tree that cannot be read is named with the system's reason and counts as a
// failure; the rest of the tree converts. Root reads every folder, so the program runs as
// nobody.
TEST(ConvertFolders, AFolderThatCannotBeReadIsAFailure) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to run the program as nobody";
    if (access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "needs util-linux's setpriv";
    TempDir dir;
    ASSERT_TRUE(dir.WriteBelow("art/a.tga", Rgb(3, 2, 1)));
    ASSERT_TRUE(dir.WriteBelow("art/secret/b.tga", Rgb(3, 2, 2)));
    ASSERT_TRUE(dir.WriteBelow("art/z/c.tga", Rgb(3, 2, 3)));
    // The program runs as another user here and has to enter this folder and create out in it.
    fs::permissions(dir.path(), fs::perms::all);
    fs::permissions(dir.Path("art/secret"), fs::perms::none);
    int status = -1;
    // The supplementary groups are cleared as well, so that no group kept from root can open the
    // folder. The program's stderr is merged into the text that is searched below.
    const std::string said =
        tgatest::Shell("/usr/bin/setpriv --reuid=nobody --regid=nogroup --clear-groups " +
                           std::string(TGAHOST_PATH) + " convert -r --to png -o " +
                           dir.Path("out") + " " + dir.Path("art") + " 2>&1",
                       &status);
    fs::permissions(dir.Path("art/secret"), fs::perms::owner_all);
    EXPECT_EQ(status, 1) << said;
    EXPECT_NE(said.find("tgahost convert: cannot read the directory " + dir.Path("art/secret") +
                        ": Permission denied\n"),
              std::string::npos)
        << said;
    // The three are a.tga, z/c.tga and the unreadable folder itself, which counts as one. The
    // b.tga inside it is never seen and so is not counted.
    EXPECT_NE(said.find("1 of 3 files failed"), std::string::npos) << said;
    EXPECT_EQ(FilesBelow(dir.Path("out")), (std::vector<std::string>{"a.png", "z/c.png"}));
}

// Both sides of a clash count as failed, even when they are the same file given twice, and neither
// is written. The message must appear exactly once for each pair.
TEST(ConvertClashes, EachIsNamedOnceAndTheOthersConvert) {
    TempDir dir;
    ASSERT_TRUE(dir.WriteBelow("art/a.tga", Rgb(3, 2, 1)));
    // The two names differ in case only, so this needs a file system that tells them apart; on
    // another one the second write would replace the first and there would be no clash.
    ASSERT_TRUE(dir.WriteBelow("art/a.TGA", Rgb(2, 2, 2)));
    ASSERT_TRUE(dir.WriteBelow("art/c.tga", Rgb(2, 3, 3)));
    ASSERT_TRUE(dir.WriteBelow("b/b.tga", Rgb(1, 1, 4)));
    ASSERT_TRUE(dir.WriteBelow("b/b.vda", Rgb(1, 2, 5)));
    const std::string art = dir.Path("art"), out = dir.Path("out");
    // The inputs may begin with -r, since they are appended after the options. In the last case
    // the walk of art gives a.TGA, a.tga and c.tga; with c.tga and b.tga named, that makes five
    // files. The pair of a's and the pair of c's fail, which is four, and only b.tga converts.
    struct Case {
        const char* why;
        std::vector<std::string> inputs;
        std::string said;
        std::vector<std::string> made;
        const char* failed;
    };
    const Case cases[] = {
        {"a.tga and a.TGA, met in a walk",
         {"-r", art},
         art + "/a.TGA and " + art + "/a.tga would both become " + out + "/a.png",
         {"c.png"},
         "2 of 3 files failed"},
        {"two extensions of one kind",
         {dir.Path("b/b.tga"), dir.Path("b/b.vda"), dir.Path("art/c.tga")},
         dir.Path("b/b.tga") + " and " + dir.Path("b/b.vda") + " would both become " + out +
             "/b.png",
         {"c.png"},
         "2 of 3 files failed"},
        {"one file named twice",
         {dir.Path("art/c.tga"), dir.Path("b/b.tga"), dir.Path("art/c.tga")},
         dir.Path("art/c.tga") + " and " + dir.Path("art/c.tga") + " would both become " + out +
             "/c.png",
         {"b.png"},
         "2 of 3 files failed"},
        {"a file named and met in a walk, beside a clash of the walk itself",
         {"-r", dir.Path("art/c.tga"), art, dir.Path("b/b.tga")},
         dir.Path("art/c.tga") + " and " + art + "/c.tga would both become " + out + "/c.png",
         {"b.png"},
         "4 of 5 files failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        fs::remove_all(out);
        std::vector<std::string> args = {"convert", "--to", "png", "-o", out};
        args.insert(args.end(), c.inputs.begin(), c.inputs.end());
        tgatest::Outcome outcome = RunTgahost(args);
        EXPECT_EQ(outcome.exitCode, 1) << outcome.err;
        EXPECT_EQ(Count(outcome.err, "tgahost convert: " + c.said + "; neither is converted\n"), 1u)
            << outcome.err;
        EXPECT_NE(outcome.err.find(c.failed), std::string::npos) << outcome.err;
        EXPECT_EQ(FilesBelow(out), c.made) << "the others converted, the clashing ones not";
    }
}

// The same batch is run twice, on a terminal and with its output captured. The first ends with the
// summary and has no separate line of failures; the second has that line and no summary.
TEST(ConvertSummary, OneLineOnATerminalOnly) {
    if (access("/usr/bin/script", X_OK) != 0) GTEST_SKIP() << "needs util-linux's script";
    TempDir dir;
    ASSERT_TRUE(dir.WriteBelow("art/a.tga", Rgb(200, 200, 1)));
    ASSERT_TRUE(dir.WriteBelow("art/b.tga", Rgb(3, 3, 2)));
    ASSERT_TRUE(dir.WriteBelow("art/bad.tga", kNotTga));
    ASSERT_TRUE(dir.WriteBelow("art/notes.txt", tgatest::Text("text")));
    const std::string args = "convert -r --to png -o " + dir.Path("out") + " " + dir.Path("art");
    // The time taken varies, so only its form is matched, with one decimal. A terminal turns a
    // newline into a carriage return and a newline, hence the optional \r.
    const std::regex summary(
        "tgahost convert: 2 files converted, 1 failed, 1 passed over in [0-9]+\\.[0-9] s\r?\n");
    int status = -1;
    std::string screen = OnTerminal(args, &status);
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(std::regex_search(screen, summary)) << screen;
    EXPECT_NE(screen.find("converting ["), std::string::npos) << "the bar, before the line";
    EXPECT_NE(screen.find(dir.Path("art/bad.tga") + ": "), std::string::npos) << screen;
    EXPECT_EQ(screen.find("files failed"), std::string::npos) << "the line says it";

    // The second run starts without outputs, so that the list at the end shows what it made
    // itself.
    fs::remove_all(dir.Path("out"));
    tgatest::Outcome outcome =
        RunTgahost({"convert", "-r", "--to", "png", "-o", dir.Path("out"), dir.Path("art")});
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.err.find("converted"), std::string::npos) << outcome.err;
    // The text file is passed over and is not part of the total: three pictures were tried, of
    // which one failed.
    EXPECT_NE(outcome.err.find("tgahost convert: 1 of 3 files failed\n"), std::string::npos)
        << outcome.err;
    EXPECT_EQ(FilesBelow(dir.Path("out")), (std::vector<std::string>{"a.png", "b.png"}));
}

// Each command is run first without -q, to show that the warning and the bar do appear for this
// input, and then with it. Without the first run, the checks that they are absent could pass for
// an input that never caused them.
TEST(ConvertQuiet, NoWarningsAndNoBarButErrors) {
    if (access("/usr/bin/script", X_OK) != 0) GTEST_SKIP() << "needs util-linux's script";
    TempDir dir;
    // The map holds two entries of four bytes whose last byte is alpha, 128 and 0. Neither is
    // opaque, so leaving the alpha out loses something, and the conversion warns.
    const Bytes mapAlpha = TgaBuilder()
                               .Type(1)
                               .Depth(8)
                               .Size(200, 200)
                               .Map(0, 2, 32, {1, 2, 3, 128, 4, 5, 6, 0})
                               .Pixels(Bytes(200 * 200, 1))
                               .Build();
    ASSERT_TRUE(dir.WriteBelow("art/map.tga", mapAlpha));
    ASSERT_TRUE(dir.WriteBelow("art/bad.tga", kNotTga));
    const std::string warning = "the colour map's alpha is left out";
    // An empty error means that the quiet run must print nothing at all; otherwise the text must
    // be found in it, along with the count of failures. The exit code is the same with and without
    // -q.
    struct Case {
        const char* why;
        std::string args;  // after "convert" and -q when given
        std::string error;
        int status;
    };
    const Case cases[] = {
        {"one file", dir.Path("art/map.tga") + " " + dir.Path("one.png"), "", 0},
        {"a batch with a file that fails",
         "-r --to png -o " + dir.Path("out") + " " + dir.Path("art"),
         "tgahost convert: " + dir.Path("art/bad.tga") + ": colour-map type 120", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        int status = -1;
        const std::string loud = OnTerminal("convert " + c.args, &status);
        EXPECT_EQ(status, c.status);
        EXPECT_NE(loud.find(warning), std::string::npos) << "without -q it warns: " << loud;
        EXPECT_NE(loud.find(" ["), std::string::npos) << "and draws its bar: " << loud;
        const std::string quiet = OnTerminal("convert -q " + c.args, &status);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(quiet.find(warning), std::string::npos) << quiet;
        EXPECT_EQ(quiet.find(" ["), std::string::npos) << quiet;
        EXPECT_EQ(quiet.find("converted"), std::string::npos) << "no summary either: " << quiet;
        if (c.error.empty()) {
            EXPECT_EQ(quiet, "");
        } else {
            EXPECT_NE(quiet.find(c.error), std::string::npos) << quiet;
            EXPECT_NE(quiet.find("1 of 2 files failed"), std::string::npos) << quiet;
        }
    }
}

// Waits until SIGNAL sent to CHILD is no longer pending, so that a later one cannot overtake it:
// of two pending signals, Linux delivers the lower-numbered first.
void WaitDelivered(pid_t child, int signal) {
    // The masks in /proc number signals from bit 0, so signal n is bit n - 1: SIGINT, 2, is 0x2
    // and SIGTERM, 15, is 0x4000.
    const uint64_t bit = uint64_t(1) << (signal - 1);
    const std::string status = "/proc/" + std::to_string(child) + "/status";
    // This waits about five seconds at most and then returns without reporting that the signal is
    // still pending. The file is opened anew on each try to get the current state.
    for (int tries = 0; tries < 5000; ++tries) {
        // If the process is already gone the file does not open, no line is read, and the function
        // returns as though the signal had been delivered.
        std::ifstream in(status);
        bool pending = false;
        for (std::string line; std::getline(in, line);) {
            // SigPnd holds the signals pending for the thread and ShdPnd those for the whole
            // process, which is where kill() puts them. Both labels are seven characters long, and
            // stoull skips the tab before the hexadecimal digits.
            if (line.rfind("SigPnd:", 0) == 0 || line.rfind("ShdPnd:", 0) == 0)
                pending = pending || (std::stoull(line.substr(7), nullptr, 16) & bit) != 0;
        }
        if (!pending) return;
        usleep(1000);
    }
}

// A batch stopped in its third file, with one file at a time: the two before it are kept, the
// third removed, and the words say so, however many times the signal comes. The third is fed
// through a named pipe that the test holds open, so that the program is surely in it when the
// signal comes. A user's own files in the output folder whose names begin as the program's
// working files do (old, read-only, a link, a folder) stay, the batch stopped or killed.
TEST(ConvertStopped, SaysWhatWasKeptAndWhatRemoved) {
    TempDir fixtures;
    Bytes ppm = tgatest::Text("P6\n256 256\n255\n");
    // A fixed seed gives the same 196608 bytes of noise in every run, so the size of the PNG does
    // not change from one run to the next.
    std::mt19937 noise(11);
    for (int i = 0; i < 256 * 256 * 3; ++i)
        ppm.push_back(uint8_t(noise()));
    ASSERT_TRUE(fixtures.Write("noise.ppm", ppm));
    ASSERT_EQ(
        RunTgahost({"convert", fixtures.Path("noise.ppm"), fixtures.Path("noise.tga")}).exitCode,
        0);
    ASSERT_EQ(
        RunTgahost({"convert", fixtures.Path("noise.tga"), fixtures.Path("noise.png")}).exitCode,
        0);
    const Bytes png = fixtures.Read("noise.png");
    // The picture must be much larger than a pipe's buffer, usually 64 KiB on Linux. More than
    // 150000 bytes leave over 130000 to feed after the 20000 held back below, so the write cannot
    // finish until the program has read a good part.
    ASSERT_GT(png.size(), 150000u) << "noise does not compress";
    const char* const kCancelled =
        "tgahost convert: cancelled: 2 files finished and kept, the unfinished one removed\n";
    // A caught signal gives 128 plus its number: 130 for SIGINT and 143 for SIGTERM. Only the
    // first signal sent is the case's own; the remaining times - 1 are SIGINT, and the words and
    // exit code must still be those of the first. SIGKILL cannot be caught, so nothing is said.
    struct Case {
        const char* why;
        int signal;
        int times;
        int exitCode;  // -1: killed
        const char* said;
    };
    const Case cases[] = {
        {"Ctrl-C", SIGINT, 1, 130, kCancelled},
        {"Ctrl-C three times: as once", SIGINT, 3, 130, kCancelled},
        {"SIGTERM", SIGTERM, 1, 143,
         "tgahost convert: terminated: 2 files finished and kept, the unfinished one removed\n"},
        {"SIGTERM, then Ctrl-C: as the first", SIGTERM, 2, 143,
         "tgahost convert: terminated: 2 files finished and kept, the unfinished one removed\n"},
        {"killed", SIGKILL, 1, -1, ""},
    };
    // The link is listed under its own name, and the folder through the file inside it, as
    // FilesBelow reports them.
    const std::vector<std::string> theirs = {".tgahost-folder/inside", ".tgahost-link",
                                             ".tgahost-old", ".tgahost-readonly"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        TempDir dir;
        ASSERT_TRUE(
            dir.Write("a.ppm", tgatest::Concat(tgatest::Text("P6\n1 1\n255\n"), {1, 2, 3})));
        ASSERT_TRUE(
            dir.Write("b.ppm", tgatest::Concat(tgatest::Text("P6\n1 1\n255\n"), {4, 5, 6})));
        ASSERT_TRUE(dir.MakeFifo("c.png"));
        ASSERT_TRUE(dir.WriteBelow("out/.tgahost-old", tgatest::Text("old")));
        ASSERT_TRUE(dir.WriteBelow("out/.tgahost-readonly", tgatest::Text("ro")));
        ASSERT_TRUE(dir.WriteBelow("out/.tgahost-folder/inside", tgatest::Text("in")));
        fs::create_symlink(".tgahost-old", dir.Path("out/.tgahost-link"));
        // The age makes these files look like leftovers of a run long ended, so a cleanup that
        // went by name and age alone would delete them and fail the list below.
        const auto twoDaysAgo = fs::file_time_type::clock::now() - std::chrono::hours(48);
        fs::last_write_time(dir.Path("out/.tgahost-old"), twoDaysAgo);
        fs::last_write_time(dir.Path("out/.tgahost-readonly"), twoDaysAgo);
        fs::permissions(dir.Path("out/.tgahost-readonly"), fs::perms::all,
                        fs::perm_options::remove);
        // With -j 1 the files are taken one at a time in the order given, so a and b are finished
        // when c.png is being read. That is what fixes the count of two in the messages.
        tgatest::Outcome outcome =
            RunTgahost({"convert", "-j", "1", "--to", "tga", "-o", dir.Path("out"),
                        dir.Path("a.ppm"), dir.Path("b.ppm"), dir.Path("c.png")},
                       [&](pid_t child) {
                           int fd = dir.OpenForWriting("c.png");
                           // Past the pipe's own buffer: once this returns, the program is taking
                           // rows.
                           const size_t fed = png.size() - 20000;
                           // If the program ends early, writing to the pipe then fails and the
                           // check on the next line reports it, instead of SIGPIPE ending the
                           // whole test program. The setting stays in force for the tests that
                           // follow in this process.
                           signal(SIGPIPE, SIG_IGN);
                           EXPECT_EQ(write(fd, png.data(), fed), ssize_t(fed));
                           kill(child, c.signal);
                           if (c.times > 1) WaitDelivered(child, c.signal);
                           // The later signals come while the first one's work is ending.
                           for (int time = 1; time < c.times; ++time)
                               kill(child, SIGINT);
                           // The pipe is closed only after the signals are sent. Closed sooner, it
                           // would give the program an early end of file, and c.png could fail as
                           // a cut-off picture before the signal arrived.
                           close(fd);
                       });
        EXPECT_EQ(outcome.exitCode, c.exitCode) << outcome.err;
        EXPECT_EQ(outcome.err, c.said);
        std::vector<std::string> kept = theirs;
        kept.insert(kept.begin(), {"a.tga", "b.tga"});
        std::sort(kept.begin(), kept.end());
        // This holds for the killed case too, where the program has no chance to clean up: an
        // unfinished output must not be left under any name in the folder.
        EXPECT_EQ(FilesBelow(dir.Path("out")), kept)
            << "the finished and the user's files kept, nothing of the unfinished";
        EXPECT_EQ(dir.Read("out/.tgahost-readonly"), tgatest::Text("ro"));
    }
}

// Cancel in the save-options dialog of a batch stops the batch, as it stops a lone save: no
// further file is begun, and the exit code is a cancelled one's, not success.
TEST(ConvertStopped, CancelInTheDialogStopsTheBatch) {
    TempDir dir;
    ASSERT_TRUE(dir.Write("a.ppm", tgatest::Concat(tgatest::Text("P6\n1 1\n255\n"), {1, 2, 3})));
    ASSERT_TRUE(dir.Write("b.ppm", tgatest::Concat(tgatest::Text("P6\n1 1\n255\n"), {4, 5, 6})));
    // There is one answer for two files. If the batch went on after the cancel, the count of files
    // not begun would not be 1.
    ASSERT_TRUE(dir.Write("answers", tgatest::Text("c\n")));
    int status = -1;
    const std::string said = tgatest::Shell(
        std::string(TGAHOST_PATH) + " convert --interactive --to tga -o " + dir.Path("out") + " " +
            dir.Path("a.ppm") + " " + dir.Path("b.ppm") + " < " + dir.Path("answers") + " 2>&1",
        &status);
    EXPECT_EQ(status, 130) << said;
    EXPECT_NE(said.find("'c' to cancel"), std::string::npos) << "the dialog was answered: " << said;
    // The counts add up to the two inputs: none finished, a.ppm stopped in its dialog, and b.ppm
    // not begun.
    EXPECT_NE(said.find("cancelled: 0 files finished and kept, the unfinished one removed, 1 not "
                        "begun\n"),
              std::string::npos)
        << said;
    // FilesBelow gives an empty list both for a folder without files and for one that does not
    // exist, so this does not tell whether out was made.
    EXPECT_EQ(FilesBelow(dir.Path("out")), std::vector<std::string>{});
}

}  // namespace
