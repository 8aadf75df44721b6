// The program's own files, in this process, on either system: the output appears only when it
// is complete and then replaces what was there, and the spool leaves nothing behind.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/TempFile.h"
#include "tgahost/cli/system/Files.h"

namespace {

using Bytes = std::vector<uint8_t>;
using tgahost::cli::DirectoryOf;
using tgahost::cli::InputFile;
using tgahost::cli::OutputFile;
using tgahost::cli::ReadAt;
using tgahost::cli::SpoolFile;
using tgahost::cli::WriteAt;
using tgatest::TempDir;

Bytes Text(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

TEST(OutputFile, AppearsOnlyWhenCommittedAndReplacesWhatWasThere) {
    TempDir dir;
    ASSERT_TRUE(dir.Write("out.pam", Text("old")));
    OutputFile out(dir.Path("out.pam"));
    WriteAt(out.file(), "new bytes", 9, 0, out.path());
    EXPECT_EQ(dir.Read("out.pam"), Text("old")) << "the old file stays until the new one is whole";
    out.Commit();
    EXPECT_EQ(dir.Read("out.pam"), Text("new bytes"));
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"out.pam"}) << "no partial file left";
}

TEST(OutputFile, UncommittedLeavesNothingAndTheOldFileAlone) {
    TempDir dir;
    ASSERT_TRUE(dir.Write("out.tga", Text("old")));
    {
        OutputFile out(dir.Path("out.tga"));
        WriteAt(out.file(), "partial", 7, 0, out.path());
    }
    EXPECT_EQ(dir.Read("out.tga"), Text("old"));
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"out.tga"});
}

TEST(SpoolFile, KeepsRowsPutInAnyOrderAndLeavesNothing) {
    TempDir dir;
    {
        SpoolFile spool(dir.path(), 4);
        spool.Put(2, 1, reinterpret_cast<const uint8_t*>("CCCC"));
        spool.Put(0, 2, reinterpret_cast<const uint8_t*>("AAAABBBB"));
        const char* expected[] = {"AAAA", "BBBB", "CCCC"};
        for (int row = 0; row < 3; ++row) {
            uint8_t bytes[4] = {};
            spool.Get(row, bytes);
            EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 4), expected[row]);
        }
        uint8_t beyond[4];
        EXPECT_THROW(spool.Get(3, beyond), std::runtime_error) << "a row never put";
    }
    EXPECT_TRUE(dir.Names().empty());
}

TEST(InputFile, ReadsAtAnOffsetAndNamesWhatCannotBeOpened) {
    TempDir dir;
    ASSERT_TRUE(dir.Write("in.pam", Text("0123456789")));
    InputFile in(dir.Path("in.pam"));
    char bytes[3] = {};
    ReadAt(in.file(), bytes, 3, 7, "in.pam");
    EXPECT_EQ(std::string(bytes, 3), "789");
    EXPECT_THROW(ReadAt(in.file(), bytes, 3, 8, "in.pam"), std::runtime_error) << "past the end";
    try {
        InputFile missing(dir.Path("missing.pam"));
        ADD_FAILURE() << "a missing file opened";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("cannot open " + dir.Path("missing.pam") + ": "),
                  std::string::npos)
            << error.what();
    }
}

TEST(DirectoryOf, TheSystemsSeparators) {
    const bool backslash = std::strchr(tgahost::cli::sys::kPathSeparators, '\\') != nullptr;
    struct Case {
        const char* why;
        std::string path;
        std::string directory;
    };
    const Case cases[] = {
        {"a bare name is in the current directory", "a.tga", "."},
        {"the last separator ends the directory", "d/e/a.tga", "d/e"},
        {"the root keeps its separator", "/a.tga", "/"},
        {"a backslash separates only where the system says so", "d\\a.tga", backslash ? "d" : "."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(DirectoryOf(c.path), c.directory);
    }
}

}  // namespace
