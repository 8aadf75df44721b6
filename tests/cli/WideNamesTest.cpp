// Names outside the ANSI code page through every file call of the program's system layer and
// its files: on Windows these are the wide calls, run under Wine by the windows test preset; on
// Linux the same names in UTF-8.
#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/TempFile.h"
#include "tgahost/cli/system/Files.h"
#include "tgahost/cli/system/System.h"
#include "tgahost/cli/system/WideText.h"

namespace {

namespace sys = tgahost::cli::sys;
using tgahost::cli::InputFile;
using tgahost::cli::OutputFile;
using tgahost::cli::ReadAt;
using tgahost::cli::WriteAt;
using tgatest::TempDir;

// Japanese, an accent that the Western code page has and an emoji that no code page has.
const std::string kName = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E-\xC3\xA9-\xF0\x9F\x99\x82";

std::string ReadFirst(sys::File file, size_t size) {
    std::string bytes(size, '\0');
    ReadAt(file, bytes.data(), size, 0, "the file");
    return bytes;
}

TEST(WideNames, EveryFileCallTakesThem) {
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string folder = dir.Path(kName);
    ASSERT_TRUE(sys::MakeDirectory(folder));
    EXPECT_EQ(sys::KindAt(folder), sys::PathKind::kDirectory);
    EXPECT_TRUE(sys::IsDirectory(folder));

    const std::string path = folder + "/" + kName + ".tga";
    {
        OutputFile out(path);
        WriteAt(out.file(), "TGA bytes", 9, 0, out.path());
        EXPECT_EQ(sys::KindAt(path), sys::PathKind::kNothing) << "not there before Commit";
        out.Commit();
    }
    EXPECT_EQ(sys::KindAt(path), sys::PathKind::kFile);
    EXPECT_TRUE(sys::IsPlainFile(path));
    {
        InputFile in(path);
        EXPECT_EQ(ReadFirst(in.file(), 9), "TGA bytes");
    }
    FILE* stream = sys::OpenStream(path, "rb");
    ASSERT_NE(stream, nullptr) << "the PNG reader's stream";
    char bytes[9] = {};
    EXPECT_EQ(std::fread(bytes, 1, sizeof bytes, stream), sizeof bytes);
    std::fclose(stream);
    EXPECT_EQ(std::string(bytes, sizeof bytes), "TGA bytes");

    sys::FileIdentity identity, again;
    EXPECT_TRUE(sys::IdentityOf(path, &identity));
    EXPECT_TRUE(sys::IdentityOf(folder + "/../" + kName + "/" + kName + ".tga", &again));
    EXPECT_TRUE(identity == again) << "one file by two names";
    EXPECT_EQ(sys::LinkTarget(path), path);
    EXPECT_TRUE(sys::CanWrite(path));
    sys::File writing = sys::OpenToWrite(path);
    ASSERT_NE(writing, sys::kNoFile);
    sys::Close(writing);

    // Working files under their short names, as where the system makes no nameless ones.
    sys::SimulateNoNamelessFiles(true);
    std::string replacing, removed;
    sys::File file = sys::CreateToPlace(folder, &replacing);
    sys::File other = sys::CreateToPlace(folder, &removed);
    sys::SimulateNoNamelessFiles(false);
    ASSERT_NE(file, sys::kNoFile);
    ASSERT_NE(other, sys::kNoFile);
    EXPECT_EQ(replacing.rfind(folder + "/", 0), 0u) << replacing;
    EXPECT_EQ(sys::KindAt(replacing), sys::PathKind::kFile);
    EXPECT_EQ(sys::Place(file, replacing, path, true), sys::Placed::kPlaced);
    EXPECT_EQ(sys::KindAt(replacing), sys::PathKind::kNothing) << "now the file at " << path;
    ASSERT_TRUE(sys::Close(other));
    sys::Remove(removed);
    EXPECT_EQ(sys::KindAt(removed), sys::PathKind::kNothing) << "the caller's removal";

    // Working files that the system removes: put in place, or closed and gone.
    std::string none;
    file = sys::CreateToPlace(folder, &none);
    ASSERT_NE(file, sys::kNoFile);
    EXPECT_EQ(none, "") << "no name for the caller to remove";
    EXPECT_EQ(sys::Place(file, none, path, true), sys::Placed::kPlaced);
    EXPECT_EQ(sys::KindAt(path), sys::PathKind::kFile);
    other = sys::CreateToPlace(folder, &none);
    ASSERT_NE(other, sys::kNoFile);
    ASSERT_TRUE(sys::Close(other));

    sys::File spool = sys::CreateNameless(folder);
    ASSERT_NE(spool, sys::kNoFile);
    sys::Close(spool);

    sys::Remove(path);
    EXPECT_EQ(sys::KindAt(path), sys::PathKind::kNothing);
    EXPECT_FALSE(sys::IsPlainFile(path));
}

TEST(WideNames, AFileThatCannotBeOpenedIsNamedInUtf8) {
    TempDir dir;
    const std::string path = dir.Path(kName + ".tga");
    try {
        InputFile in(path);
        FAIL() << "opened a file that is not there";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
    }
}

#ifdef _WIN32
// The arguments as the system gives them, with a wildcard that the program expands in the
// directory it names.
TEST(WideNames, ArgumentsComeFromUtf16WithWildcardsExpanded) {
    TempDir dir;
    const std::vector<std::string> names = {"b-" + kName + ".tga", "A-" + kName + ".TGA", "c.png"};
    for (const std::string& name : names) {
        OutputFile out(dir.Path(name));
        ASSERT_TRUE(out.Commit());
    }
    const std::string pattern = dir.path() + "\\*.tga";
    std::vector<std::wstring> wide;
    for (const std::string& argument :
         {std::string("tgahost"), std::string("info"), kName, pattern, std::string("-*")}) {
        const std::u16string units = sys::Utf16FromUtf8(argument);
        wide.emplace_back(units.begin(), units.end());
    }
    std::vector<wchar_t*> argv;
    for (std::wstring& argument : wide)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    EXPECT_EQ(sys::ProgramArguments(int(wide.size()), argv.data()),
              (std::vector<std::string>{"info", kName, dir.path() + "\\" + names[1],
                                        dir.path() + "\\" + names[0], "-*"}));
}
#endif

}  // namespace
