// Where tgahost info takes its files from besides the names given: '-' reads standard input,
// and -r stands a folder for the TGA files below it, in the order of convert -r's walk.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/CliSupport.h"
#include "tests/support/TgaBuilder.h"

namespace {

using tgatest::Bytes;
using tgatest::RunTgahost;
using tgatest::TempDir;
using tgatest::TgaBuilder;

namespace fs = std::filesystem;

// The table's rows after its headings, each split where the first cell (the file) ends; the
// names of these tests hold no blank.
struct Row {
    std::string file, rest;
};
std::vector<Row> RowsOf(const std::string& table) {
    std::vector<Row> rows;
    std::istringstream lines(table);
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        const size_t end = line.find(' ');
        const size_t rest = line.find_first_not_of(' ', end);
        rows.push_back({line.substr(0, end), rest == std::string::npos ? "" : line.substr(rest)});
    }
    return rows;
}

std::string Tgahost(const std::string& args, int* status) {
    return tgatest::Shell(std::string(TGAHOST_PATH) + " " + args, status);
}

TEST(InfoInputs, StandardInputIsReadAsAFileIs) {
    TempDir dir;
    ASSERT_TRUE(
        dir.Write("a.tga", TgaBuilder().Type(10).Size(4, 1).Pixels({0x83, 3, 2, 1}).Build()));
    ASSERT_EQ(RunTgahost({"convert", dir.Path("a.tga"), dir.Path("a.png")}).exitCode, 0);
    int status = -1;
    const std::vector<Row> named = RowsOf(Tgahost("info " + dir.Path("a.tga"), &status));
    ASSERT_EQ(status, 0);
    const std::vector<Row> piped = RowsOf(Tgahost("info - < " + dir.Path("a.tga"), &status));
    EXPECT_EQ(status, 0);
    ASSERT_EQ(piped.size(), 1u);
    ASSERT_EQ(named.size(), 1u);
    EXPECT_EQ(piped[0].file, "-");
    EXPECT_EQ(piped[0].rest, named[0].rest) << "the same facts as of the file by its name";
    EXPECT_NE(piped[0].rest.find("RGB"), std::string::npos) << piped[0].rest;

    const std::string json = Tgahost("info --json - < " + dir.Path("a.png"), &status);
    EXPECT_EQ(status, 1);
    EXPECT_NE(json.find("{\"file\": \"-\", \"ok\": false, \"error\": {\"code\": null, "
                        "\"message\": \"is a PNG file, not TGA\"}}"),
              std::string::npos)
        << json;
    // Standard input has one end to read to.
    const std::string twice = Tgahost("info - - < " + dir.Path("a.tga") + " 2>&1", &status);
    EXPECT_EQ(status, 2);
    EXPECT_NE(twice.find("standard input ('-') can be read once"), std::string::npos) << twice;
}

TEST(InfoInputs, RecursiveListsTheTgaFilesBelowAFolderInTheWalksOrder) {
    TempDir dir;
    const Bytes tga = TgaBuilder().Size(2, 1).Pixels({1, 2, 3, 4, 5, 6}).Build();
    for (const char* name : {"art/z.tga", "art/ui/b.TGA", "art/.hidden/c.vda", "art/B.icb",
                             "art/ui/deep/d.tga", "elsewhere/e.tga", "loose.tga"}) {
        ASSERT_TRUE(dir.WriteBelow(name, tga));
    }
    ASSERT_TRUE(dir.WriteBelow("art/broken.tga", Bytes(40, 'x')));
    ASSERT_TRUE(dir.WriteBelow("art/notes.txt", tgatest::Text("not a picture")));
    ASSERT_EQ(RunTgahost({"convert", dir.Path("loose.tga"), dir.Path("art/ui/p.png")}).exitCode, 0);
    fs::create_directory_symlink("../elsewhere", dir.Path("art/link"));
    const std::string art = dir.Path("art");
    const tgatest::Outcome outcome = RunTgahost({"info", "-r", art, dir.Path("loose.tga")});
    EXPECT_EQ(outcome.exitCode, 1) << "broken.tga fails: " << outcome.err;
    std::vector<std::string> listed;
    for (const Row& row : RowsOf(outcome.out))
        listed.push_back(row.file);
    const std::vector<std::string> expected = {
        art + "/.hidden/c.vda", art + "/B.icb", art + "/broken.tga",  art + "/ui/b.TGA",
        art + "/ui/deep/d.tga", art + "/z.tga", dir.Path("loose.tga")};
    EXPECT_EQ(listed, expected) << outcome.out;

    // convert -r, one file at a time, goes through the same files in the same order.
    const tgatest::Outcome walked =
        RunTgahost({"convert", "-v", "-j", "1", "-r", "--to", "pam", "-o", dir.Path("out"), art});
    std::vector<std::string> ended;
    std::istringstream lines(walked.err);
    for (std::string line; std::getline(lines, line);) {
        for (const char* verb : {"tgahost convert: converted ", "tgahost convert: failed "}) {
            const std::string prefix = verb;
            if (line.rfind(prefix, 0) != 0) continue;
            const std::string rest = line.substr(prefix.size());
            ended.push_back(rest.substr(0, rest.find_first_of(" :")));
        }
    }
    EXPECT_EQ(ended, std::vector<std::string>(expected.begin(), expected.end() - 1)) << walked.err;

    // A folder without -r is refused as a directory; one with no TGA file below it is said.
    const tgatest::Outcome plain = RunTgahost({"info", art});
    EXPECT_EQ(plain.exitCode, 1);
    EXPECT_NE(plain.out.find("is a directory"), std::string::npos) << plain.out;
    const tgatest::Outcome none = RunTgahost({"info", "-r", dir.Path("out")});
    EXPECT_EQ(none.exitCode, 0);
    EXPECT_EQ(none.err, "tgahost info: no TGA file below " + dir.Path("out") + "\n");
}

// A folder of the walk that cannot be read gets a row of its own with the system's reason, and
// fails the command; the rest of the tree is listed. Root reads every folder, so the program
// runs as nobody.
TEST(InfoInputs, AFolderThatCannotBeReadIsARowThatFails) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to run the program as nobody";
    if (access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "needs util-linux's setpriv";
    TempDir dir;
    const Bytes tga = TgaBuilder().Size(1, 1).Pixels({1, 2, 3}).Build();
    ASSERT_TRUE(dir.WriteBelow("art/a.tga", tga));
    ASSERT_TRUE(dir.WriteBelow("art/secret/b.tga", tga));
    ASSERT_TRUE(dir.WriteBelow("art/z.tga", tga));
    fs::permissions(dir.path(), fs::perms::all);
    fs::permissions(dir.Path("art/secret"), fs::perms::none);
    int status = -1;
    const std::string table =
        tgatest::Shell("/usr/bin/setpriv --reuid=nobody --regid=nogroup --clear-groups " +
                           std::string(TGAHOST_PATH) + " info -r " + dir.Path("art"),
                       &status);
    fs::permissions(dir.Path("art/secret"), fs::perms::owner_all);
    EXPECT_EQ(status, 1) << table;
    const std::vector<Row> rows = RowsOf(table);
    ASSERT_EQ(rows.size(), 3u) << table;
    EXPECT_EQ(rows[0].file, dir.Path("art/a.tga"));
    EXPECT_EQ(rows[1].file, dir.Path("art/secret"));
    EXPECT_EQ(rows[1].rest, "cannot read the directory: Permission denied");
    EXPECT_EQ(rows[2].file, dir.Path("art/z.tga"));
}

}  // namespace
