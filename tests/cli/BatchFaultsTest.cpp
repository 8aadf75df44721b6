// tgahost convert, a batch whose files are not all fit: a file named whose kind cannot be told
// or cannot become --to's fails alone, as a file that cannot be read does; a walk that converts
// nothing says how many files it passed over and why; DIR is left only with something in it;
// -v says what became of each file; and one input with a folder for its output goes into the
// folder, as `cp a DIR` does.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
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

// Every entry below `folder`, folders too (with a '/' after them), by its path below it, sorted.
std::vector<std::string> EntriesBelow(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (fs::recursive_directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        names.push_back(fs::relative(entry->path(), folder).string() +
                        (entry->is_directory() ? "/" : ""));
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// What a shell's `*` gives in a folder of textures: a README, a PNG already converted, a
// folder. Each fails alone, named with its reason; the TGA files convert, exit code 1.
TEST(BatchFaults, AFileOfTheWrongKindFailsAloneAndTheOthersConvert) {
    TempDir dir;
    ASSERT_TRUE(dir.WriteBelow("in/a.tga", Rgb(3, 2, 1)));
    ASSERT_TRUE(dir.WriteBelow("in/z.tga", Rgb(2, 2, 2)));
    ASSERT_TRUE(dir.WriteBelow("in/README", tgatest::Text("how to use these textures\n")));
    ASSERT_TRUE(dir.WriteBelow("in/sub/c.tga", Rgb(1, 1, 3)));
    ASSERT_EQ(RunTgahost({"convert", dir.Path("in/a.tga"), dir.Path("in/b.png")}).exitCode, 0);
    const std::string readme = dir.Path("in/README"), png = dir.Path("in/b.png"),
                      sub = dir.Path("in/sub"), a = dir.Path("in/a.tga"), z = dir.Path("in/z.tga");
    struct Case {
        const char* why;
        std::vector<std::string> files;
        std::vector<std::string> said;  // the lines of the files at fault, in the order given
        std::vector<std::string> made;
        const char* count;
    };
    const Case cases[] = {
        {"a README among the files",
         {a, readme, z},
         {readme + ": cannot tell its kind by its name"},
         {"a.png", "z.png"},
         "1 of 3 files failed"},
        {"a PNG with --to png",
         {png, a},
         {png + ": a PNG file converts to .tga only"},
         {"a.png"},
         "1 of 2 files failed"},
        {"a folder without -r, as cp omits one",
         {sub, z},
         {sub + ": is a directory; give -r to convert the files in it"},
         {"z.png"},
         "1 of 2 files failed"},
        {"all of them at once, and no file left to convert: DIR is not made",
         {readme, png, sub},
         {readme + ": cannot tell its kind by its name", png + ": a PNG file converts to .tga only",
          sub + ": is a directory; give -r to convert the files in it"},
         {},
         "3 of 3 files failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        fs::remove_all(dir.Path("out"));
        std::vector<std::string> args = {"convert", "--to", "png", "-o", dir.Path("out")};
        args.insert(args.end(), c.files.begin(), c.files.end());
        const tgatest::Outcome outcome = RunTgahost(args);
        EXPECT_EQ(outcome.exitCode, 1) << outcome.err;
        std::vector<std::string> expected;
        for (const std::string& line : c.said)
            expected.push_back("tgahost convert: " + line);
        expected.push_back(std::string("tgahost convert: ") + c.count);
        EXPECT_EQ(Lines(outcome.err), expected);
        EXPECT_EQ(EntriesBelow(dir.Path("out")), c.made);
        EXPECT_EQ(dir.Exists("out"), !c.made.empty());
    }
    // What is wrong with the command line itself stays a usage error, and writes nothing.
    const std::vector<std::vector<std::string>> usage = {
        {"convert", "--fast", "--to", "png", "-o", dir.Path("out"), a},
        {"convert", "--to", "png", a, z, readme},
        {"convert", "--from", "ppm", "--to", "png", "-o", dir.Path("out"), a},
    };
    for (const std::vector<std::string>& args : usage) {
        SCOPED_TRACE(args[1]);
        EXPECT_EQ(RunTgahost(args).exitCode, 2);
        EXPECT_FALSE(dir.Exists("out"));
    }
}

// -r over folders that hold nothing to convert says so on stderr, whether or not it is a
// terminal, with the count and the reason, and makes no DIR; -q leaves the line out.
TEST(BatchFaults, AWalkThatConvertsNothingSaysWhatItPassedOver) {
    TempDir dir;
    ASSERT_TRUE(dir.WriteBelow("pngs/a.tga", Rgb(2, 2, 1)));
    ASSERT_EQ(RunTgahost({"convert", dir.Path("pngs/a.tga"), dir.Path("pngs/a.png")}).exitCode, 0);
    fs::remove(dir.Path("pngs/a.tga"));
    fs::create_directories(dir.Path("pngs/deep"));
    fs::copy_file(dir.Path("pngs/a.png"), dir.Path("pngs/deep/b.png"));
    ASSERT_TRUE(dir.WriteBelow("mixed/notes.txt", tgatest::Text("notes")));
    ASSERT_TRUE(dir.WriteBelow("elsewhere/x.tga", Rgb(1, 1, 2)));
    fs::create_directory_symlink("../elsewhere", dir.Path("mixed/link"));
    ASSERT_TRUE(dir.MakeFifo("mixed/pipe.tga"));
    fs::create_directories(dir.Path("empty/deeper"));
    struct Case {
        const char* why;
        std::string folder;
        std::string said;
    };
    const Case cases[] = {
        {"PNG files with --to png", "pngs",
         "tgahost convert: 2 files passed over: none is a kind that becomes png\n"},
        {"a text file, a link to a folder and a pipe", "mixed",
         "tgahost convert: 3 files passed over: 1 not of a kind that becomes png, 1 link to a "
         "folder (not followed), 1 not a plain file\n"},
        {"folders with no file at all", "empty",
         "tgahost convert: nothing to convert: the folders given hold no files\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const std::vector<std::string> args = {
            "convert", "-r", "--to", "png", "-o", dir.Path("out"), dir.Path(c.folder)};
        tgatest::Outcome outcome = RunTgahost(args);
        EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
        EXPECT_EQ(outcome.err, c.said);
        EXPECT_FALSE(dir.Exists("out")) << "nothing went into it";
        std::vector<std::string> quiet = args;
        quiet.insert(quiet.begin() + 1, "-q");
        outcome = RunTgahost(quiet);
        EXPECT_EQ(outcome.exitCode, 0);
        EXPECT_EQ(outcome.err, "");
    }
    if (access("/usr/bin/script", X_OK) != 0) GTEST_SKIP() << "needs util-linux's script";
    int status = -1;
    const std::string screen =
        OnTerminal("convert -r --to png -o " + dir.Path("out") + " " + dir.Path("pngs"), &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(screen.find("2 files passed over: none is a kind that becomes png"),
              std::string::npos)
        << screen;
    EXPECT_FALSE(dir.Exists("out"));
}

// The folders of a batch's outputs are made as files go into them, and those into which no
// file went (each failed) are gone at the end; a DIR that was there before stays, empty or not.
TEST(BatchFaults, DirIsLeftOnlyWithSomethingInIt) {
    TempDir dir;
    ASSERT_TRUE(dir.WriteBelow("art/a.tga", Rgb(3, 2, 1)));
    ASSERT_TRUE(dir.WriteBelow("art/ui/bad.tga", kNotTga));
    ASSERT_TRUE(dir.WriteBelow("art/ui/deep/worse.tga", kNotTga));
    ASSERT_TRUE(dir.WriteBelow("bad/only.tga", kNotTga));
    struct Case {
        const char* why;
        std::string folder;
        bool before;  // DIR made by the test first
        std::vector<std::string> left;
    };
    const Case cases[] = {
        {"a tree where the files of a branch all fail", "art", false, {"a.png"}},
        {"a tree where every file fails", "bad", false, {}},
        {"a DIR that was there, empty, stays", "bad", true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        fs::remove_all(dir.Path("out"));
        if (c.before) fs::create_directory(dir.Path("out"));
        const tgatest::Outcome outcome = RunTgahost(
            {"convert", "-r", "--to", "png", "-o", dir.Path("out/inner"), dir.Path(c.folder)});
        EXPECT_EQ(outcome.exitCode, 1) << outcome.err;
        EXPECT_EQ(EntriesBelow(dir.Path("out/inner")), c.left);
        EXPECT_EQ(dir.Exists("out/inner"), !c.left.empty());
        EXPECT_EQ(dir.Exists("out"), c.before || !c.left.empty())
            << "out was made for out/inner, and goes with it";
    }
}

// -v: one line for each file as it ends, in the order the files end (one at a time here):
// passed over with why, converted with where to, skipped by -n, failed with why.
TEST(BatchVerbose, ALineForEachFileAsItEnds) {
    TempDir dir;
    ASSERT_TRUE(dir.WriteBelow("art/a.tga", Rgb(3, 2, 1)));
    ASSERT_TRUE(dir.WriteBelow("art/b.tga", Rgb(2, 2, 2)));
    ASSERT_TRUE(dir.WriteBelow("art/c.tga", kNotTga));
    ASSERT_TRUE(dir.WriteBelow("art/notes.txt", tgatest::Text("notes")));
    ASSERT_TRUE(dir.WriteBelow("out/b.png", tgatest::Text("kept")));
    const std::string art = dir.Path("art"), out = dir.Path("out");
    const tgatest::Outcome outcome =
        RunTgahost({"convert", "-v", "-n", "-j", "1", "-r", "--to", "png", "-o", out, art});
    EXPECT_EQ(outcome.exitCode, 1) << outcome.err;
    const std::vector<std::string> lines = Lines(outcome.err);
    ASSERT_EQ(lines.size(), 6u) << outcome.err;
    EXPECT_EQ(lines[0],
              "tgahost convert: passed over " + art + "/notes.txt: not of a kind that becomes png");
    EXPECT_EQ(lines[1], "tgahost convert: converted " + art + "/a.tga \u2192 " + out + "/a.png");
    EXPECT_EQ(lines[2],
              "tgahost convert: skipped " + art + "/b.tga: " + out + "/b.png exists (-n)");
    EXPECT_EQ(lines[3].rfind("tgahost convert: failed " + art + "/c.tga: colour-map type 120", 0),
              0u)
        << lines[3];
    EXPECT_EQ(lines[4], "tgahost convert: 1 of 3 files skipped: their outputs exist");
    EXPECT_EQ(lines[5], "tgahost convert: 1 of 3 files failed");
    EXPECT_EQ(dir.Read("out/b.png"), tgatest::Text("kept"));

    // One file: the same line; -q and -v together ask two things.
    const tgatest::Outcome one =
        RunTgahost({"convert", "-v", dir.Path("art/a.tga"), dir.Path("one.pam")});
    EXPECT_EQ(one.exitCode, 0);
    EXPECT_EQ(one.err, "tgahost convert: converted " + dir.Path("art/a.tga") + " \u2192 " +
                           dir.Path("one.pam") + "\n");
    const tgatest::Outcome both =
        RunTgahost({"convert", "-q", "-v", dir.Path("art/a.tga"), dir.Path("two.pam")});
    EXPECT_EQ(both.exitCode, 2);
    EXPECT_NE(both.err.find("give one of -q and -v"), std::string::npos) << both.err;
}

// One input and a folder: the output is the input's name with --to's extension in that folder,
// the same bytes as a conversion named in full; the folder may end in a separator.
TEST(ConvertIntoFolder, AsCpPutsAFileIntoAFolder) {
    TempDir dir;
    ASSERT_TRUE(dir.WriteBelow("a.tga", Rgb(4, 3, 5)));
    fs::create_directory(dir.Path("D"));
    ASSERT_EQ(RunTgahost({"convert", dir.Path("a.tga"), dir.Path("whole.png")}).exitCode, 0);
    for (const std::string& folder : {dir.Path("D"), dir.Path("D") + "/"}) {
        SCOPED_TRACE(folder);
        fs::remove(dir.Path("D/a.png"));
        const tgatest::Outcome outcome =
            RunTgahost({"convert", "-v", "--to", "png", dir.Path("a.tga"), folder});
        EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
        EXPECT_EQ(outcome.err, "tgahost convert: converted " + dir.Path("a.tga") + " \u2192 " +
                                   dir.Path("D/a.png") + "\n");
        EXPECT_EQ(EntriesBelow(dir.Path("D")), std::vector<std::string>{"a.png"});
        EXPECT_EQ(dir.Read("D/a.png"), dir.Read("whole.png"));
    }
    // -o - once made a folder named '-': now a usage error, and nothing is made.
    int status = -1;
    const std::string said = tgatest::Shell(
        "cd " + dir.path() + " && " + TGAHOST_PATH + " convert --to png -o - a.tga 2>&1", &status);
    EXPECT_EQ(status, 2) << said;
    EXPECT_FALSE(dir.Exists("-"));
}

}  // namespace
