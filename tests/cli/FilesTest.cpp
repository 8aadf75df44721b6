// The program's own files, in this process, on either system: the output appears only when it
// is complete and then replaces what was there, keeping what the user gave the old file, under
// a working name that fits beside any valid name; the spool leaves nothing behind.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/TempFile.h"
#include "tgahost/cli/system/Files.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>
#endif

namespace {

using Bytes = std::vector<uint8_t>;
using tgahost::cli::DirectoryOf;
using tgahost::cli::InputFile;
using tgahost::cli::OutputFile;
using tgahost::cli::ReadAt;
using tgahost::cli::SpoolFile;
using tgahost::cli::WriteAt;
using tgatest::TempDir;
namespace sys = tgahost::cli::sys;

// Built from iterators, so there is no terminating zero to upset comparisons with a file's bytes.
Bytes Text(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// The working files of the program in a listing.
std::vector<std::string> WorkingNames(const std::vector<std::string>& names) {
    std::vector<std::string> working;
    for (const std::string& name : names) {
        // rfind with position 0 tries only the start of the name, so this is a prefix test: a name
        // with ".tgahost-" further in does not count.
        if (name.rfind(".tgahost-", 0) == 0) working.push_back(name);
    }
    return working;
}

// Runs `test` with nameless working files where the system makes them, then with named ones.
struct WorkingFileMode {
    const char* why;
    // Handed to SimulatedNoNamelessFiles: true makes the program act as if the system had no
    // nameless files, false leaves the system's usual way.
    bool named;
};
// Windows gets the named mode only; elsewhere the tests that loop over this table run once for
// each way.
const WorkingFileMode kModes[] = {
#if !defined(_WIN32)
    {"a nameless working file", false},
#endif
    {"a named working file", true},
};

// Holds the simulation for one scope. The destructor switches it off even when an ASSERT leaves
// the test early, so later tests in this process are not affected. It goes back to false, not to
// the earlier value, so two of these must not be nested. Declare it before the OutputFile, which
// then sees the same setting from its opening to its end.
class SimulatedNoNamelessFiles {
  public:
    explicit SimulatedNoNamelessFiles(bool none) { sys::SimulateNoNamelessFiles(none); }
    ~SimulatedNoNamelessFiles() { sys::SimulateNoNamelessFiles(false); }
};

TEST(OutputFile, AppearsOnlyWhenCommittedAndReplacesWhatWasThere) {
    TempDir dir;
    ASSERT_TRUE(dir.Write("out.pam", Text("old")));
    OutputFile out(dir.Path("out.pam"));
    WriteAt(out.file(), "new bytes", 9, 0, out.path());
    EXPECT_EQ(dir.Read("out.pam"), Text("old")) << "the old file stays until the new one is whole";
    // The OutputFile is still alive during the checks that follow, so it is Commit itself, and not
    // the destructor, that must put the new bytes in place and clear the working name.
    out.Commit();
    EXPECT_EQ(dir.Read("out.pam"), Text("new bytes"));
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"out.pam"}) << "no partial file left";
}

TEST(OutputFile, UncommittedLeavesNothingAndTheOldFileAlone) {
    TempDir dir;
    ASSERT_TRUE(dir.Write("out.tga", Text("old")));
    {
        // The inner scope ends the object without a Commit; the destructor has to drop the partial
        // work before the directory is looked at.
        OutputFile out(dir.Path("out.tga"));
        WriteAt(out.file(), "partial", 7, 0, out.path());
    }
    EXPECT_EQ(dir.Read("out.tga"), Text("old"));
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"out.tga"});
}

TEST(OutputFile, AWorkingFileFitsBesideTheLongestName) {
    // 251 + 4 = 255 bytes leaves no room for a prefix or suffix, so a working name made by adding
    // to the output's name could not be created here.
    const std::string longest = std::string(251, 'x') + ".pam";  // 255 bytes, as long as names go
    for (const WorkingFileMode& mode : kModes) {
        SCOPED_TRACE(mode.why);
        SimulatedNoNamelessFiles simulated(mode.named);
        TempDir dir;
        OutputFile out(dir.Path(longest));
        WriteAt(out.file(), "bytes", 5, 0, out.path());
        // Listed between writing and Commit, the only time a working file exists. A nameless one
        // has no directory entry and so does not show; a named one must be the single entry, as
        // the output itself is not there yet.
        const std::vector<std::string> working = WorkingNames(dir.Names());
        EXPECT_EQ(dir.Names().size(), mode.named ? 1u : 0u) << "the working file as the mode says";
        EXPECT_EQ(working.size(), mode.named ? 1u : 0u);
        for (const std::string& name : working)
            EXPECT_LE(name.size(), 32u) << name;
        out.Commit();
        EXPECT_EQ(dir.Read(longest), Text("bytes"));
        EXPECT_EQ(dir.Names(), std::vector<std::string>{longest});
    }
}

TEST(OutputFile, NeverReplacesAFileThatComesMeanwhileWhenToldNot) {
    for (const WorkingFileMode& mode : kModes) {
        SCOPED_TRACE(mode.why);
        SimulatedNoNamelessFiles simulated(mode.named);
        TempDir dir;
        OutputFile out(dir.Path("out.pam"), false);
        WriteAt(out.file(), "new", 3, 0, out.path());
        // The other file arrives after the OutputFile was opened and written, so a check made only
        // at the start would miss it. Commit has to notice it at the moment of putting the file in
        // place, and it reports that by returning false, not by throwing.
        ASSERT_TRUE(dir.Write("out.pam", Text("theirs")));
        EXPECT_FALSE(out.Commit()) << "the work is dropped";
        EXPECT_EQ(dir.Read("out.pam"), Text("theirs"));
        EXPECT_EQ(dir.Names(), std::vector<std::string>{"out.pam"}) << "no working file left";
    }
}

#if !defined(_WIN32)
mode_t ModeOf(const std::string& path) {
    struct stat status {};
    // The mask keeps the permission bits together with set-user-ID, set-group-ID and sticky, and
    // strips the file type. stat follows links, so a link's name gives its target's mode; a file
    // that is not there gives 0.
    return stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

TEST(OutputFile, AReplacedFileKeepsItsPermissionsOwnerAndLinks) {
    // The umask can be read only by setting it, so it is set and at once put back. A mask of 022
    // gives new files 0666 & ~022 = 0644.
    const mode_t mask = umask(022);
    umask(mask);
    struct Case {
        const char* why;
        // A plain function pointer, which only lambdas without captures convert to; that is why
        // the directory comes in as a parameter.
        void (*prepare)(const TempDir& dir);
        const char* out;        // what the output is called
        const char* written;    // the file that gets the new bytes
        mode_t mode;            // that file's mode afterwards
        const char* untouched;  // a name that keeps the old bytes, or null
    };
    // Modes such as 0604 and 0640 are set explicitly so that a kept mode can be told from the one
    // a new file would get. A relative link target counts from the link's own directory, so
    // sub/real.pam is found beside link.pam. In the hard-link case the output's name must come to
    // stand for a new file: writing into the old one would change other.pam too.
    const Case cases[] = {
        {"a new file gets the mode that open() gives", [](const TempDir&) {}, "out.pam", "out.pam",
         mode_t(0666 & ~mask), nullptr},
        {"a replaced file keeps its mode",
         [](const TempDir& dir) {
             dir.Write("out.pam", Text("old"));
             chmod(dir.Path("out.pam").c_str(), 0604);
         },
         "out.pam", "out.pam", 0604, nullptr},
        {"a read-only file, replaced (as --force does), stays read-only",
         [](const TempDir& dir) {
             dir.Write("out.pam", Text("old"));
             chmod(dir.Path("out.pam").c_str(), 0444);
         },
         "out.pam", "out.pam", 0444, nullptr},
        {"a symbolic link stays one: its target, in another directory, is replaced",
         [](const TempDir& dir) {
             std::filesystem::create_directory(dir.Path("sub"));
             dir.Write("sub/real.pam", Text("old"));
             chmod(dir.Path("sub/real.pam").c_str(), 0640);
             symlink("sub/real.pam", dir.Path("link.pam").c_str());
         },
         "link.pam", "sub/real.pam", 0640, nullptr},
        {"a dangling link gets its target made",
         [](const TempDir& dir) {
             std::filesystem::create_directory(dir.Path("sub"));
             symlink("sub/made.pam", dir.Path("link.pam").c_str());
         },
         "link.pam", "sub/made.pam", mode_t(0666 & ~mask), nullptr},
        {"a link to a link is followed to its end",
         [](const TempDir& dir) {
             dir.Write("real.pam", Text("old"));
             symlink("real.pam", dir.Path("one.pam").c_str());
             symlink(dir.Path("one.pam").c_str(), dir.Path("two.pam").c_str());
         },
         "two.pam", "real.pam", mode_t(0666 & ~mask), nullptr},
        {"a hard-linked file is replaced: its other name keeps the old picture",
         [](const TempDir& dir) {
             dir.Write("out.pam", Text("old"));
             link(dir.Path("out.pam").c_str(), dir.Path("other.pam").c_str());
         },
         "out.pam", "out.pam", mode_t(0666 & ~mask), "other.pam"},
    };
    for (const WorkingFileMode& mode : kModes) {
        SCOPED_TRACE(mode.why);
        SimulatedNoNamelessFiles simulated(mode.named);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.why);
            TempDir dir;
            c.prepare(dir);
            // Taken after prepare and before the OutputFile is opened, so that it holds what the
            // user had and no working file.
            const std::vector<std::string> before = dir.Names();
            OutputFile out(dir.Path(c.out));
            WriteAt(out.file(), "new", 3, 0, out.path());
            out.Commit();
            EXPECT_EQ(dir.Read(c.written), Text("new"));
            EXPECT_EQ(ModeOf(dir.Path(c.written)), c.mode);
            if (c.untouched != nullptr) {
                EXPECT_EQ(dir.Read(c.untouched), Text("old"));
            }
            struct stat status {};
            ASSERT_EQ(lstat(dir.Path(c.out).c_str(), &status), 0);
            // lstat looks at the name itself, not at what it points to. Where `out` and `written`
            // differ, the output was a link and must still be one; a rename over the link would
            // have left a regular file there. The std::string makes this a comparison of text, not
            // of pointers.
            EXPECT_EQ(S_ISLNK(status.st_mode), std::string(c.out) != c.written);
            // The listing is empty beforehand only where the output is new, and there a name is
            // rightly added.
            if (!before.empty()) {
                EXPECT_EQ(dir.Names(), before) << "no name more or less";
            }
        }
    }
}

TEST(OutputFile, AReplacedFileKeepsItsOwnerWhereTheSystemLets) {
    if (geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
    TempDir dir;
    ASSERT_TRUE(dir.Write("out.pam", Text("old")));
    // Given away before the OutputFile is opened. The test runs as root, so a new file that did
    // not take over the old owner would belong to user 0 and fail the checks below.
    ASSERT_EQ(chown(dir.Path("out.pam").c_str(), 65534, 65534), 0);
    OutputFile out(dir.Path("out.pam"));
    WriteAt(out.file(), "new", 3, 0, out.path());
    out.Commit();
    struct stat status {};
    ASSERT_EQ(stat(dir.Path("out.pam").c_str(), &status), 0);
    EXPECT_EQ(dir.Read("out.pam"), Text("new"));
    EXPECT_EQ(status.st_uid, 65534u);
    EXPECT_EQ(status.st_gid, 65534u);
}

#endif

// A user's own files whose names begin as the program's working files do, beside the output:
// whatever their age, mode or kind, the program removes none of them, whether its output is put
// in place, dropped unfinished, or skipped by -n.
TEST(WorkingFiles, AUsersFilesOfTheSamePrefixAreNeverRemoved) {
    namespace fs = std::filesystem;
    struct Ending {
        const char* why;
        bool commit;
        bool replace;
    };
    // The three ways an output can end: `commit` says whether Commit is called at all, `replace`
    // is passed to the constructor. With a file already at out.pam, Commit is expected to return
    // the value of `replace`.
    const Ending endings[] = {
        {"the output put in place", true, true},
        {"the output dropped unfinished, as on a failure or Ctrl-C", false, true},
        {"-n with a file at the output", true, false},
    };
    for (const WorkingFileMode& mode : kModes) {
        SCOPED_TRACE(mode.why);
        SimulatedNoNamelessFiles simulated(mode.named);
        for (const Ending& ending : endings) {
            SCOPED_TRACE(ending.why);
            TempDir dir;
            ASSERT_TRUE(dir.Write(".tgahost-settings.json", Text("{}")));
            ASSERT_TRUE(dir.Write(".tgahost-old", Text("old")));
            ASSERT_TRUE(dir.Write(".tgahost-readonly", Text("ro")));
            ASSERT_TRUE(dir.Write("out.pam", Text("theirs")));
            fs::create_directory(dir.Path(".tgahost-folder"));
            ASSERT_TRUE(dir.Write(".tgahost-folder/inside", Text("in")));
            // Two days old, so that a cleanup that took old files of this prefix for leftovers
            // would be caught.
            const auto twoDaysAgo = fs::file_time_type::clock::now() - std::chrono::hours(48);
            for (const char* name : {".tgahost-old", ".tgahost-readonly"}) {
                fs::last_write_time(dir.Path(name), twoDaysAgo);
            }
            // Taken away after the time is set, and given back at the end of the round.
            fs::permissions(dir.Path(".tgahost-readonly"), fs::perms::owner_write,
                            fs::perm_options::remove);
#if !defined(_WIN32)
            fs::create_symlink(".tgahost-old", dir.Path(".tgahost-link"));
            fs::create_symlink("nowhere", dir.Path(".tgahost-dangling"));
            const timeval old[2] = {{time(nullptr) - 2 * 86400, 0}, {time(nullptr) - 2 * 86400, 0}};
            // lutimes sets the time of the link itself. last_write_time follows links and would
            // fail here, as the target does not exist.
            lutimes(dir.Path(".tgahost-dangling").c_str(), old);
#endif
            const std::vector<std::string> before = dir.Names();
            {
                // The inner scope makes sure that the destructor has run before the listing is
                // compared, which matters most for the ending without a Commit.
                OutputFile out(dir.Path("out.pam"), ending.replace);
                WriteAt(out.file(), "new", 3, 0, out.path());
                if (ending.commit) {
                    EXPECT_EQ(out.Commit(), ending.replace);
                }
            }
            EXPECT_EQ(dir.Names(), before) << "no name more or less";
            EXPECT_EQ(dir.Read(".tgahost-settings.json"), Text("{}"));
            EXPECT_EQ(dir.Read(".tgahost-readonly"), Text("ro"));
            EXPECT_EQ(dir.Read(".tgahost-folder/inside"), Text("in"));
            // New bytes are expected only where the output was both committed and allowed to
            // replace; the other two endings keep "theirs".
            EXPECT_EQ(dir.Read("out.pam"),
                      Text(ending.commit && ending.replace ? "new" : "theirs"));
            // Windows does not delete a read-only file, so the permission comes back before the
            // temporary directory goes.
            fs::permissions(dir.Path(".tgahost-readonly"), fs::perms::owner_write,
                            fs::perm_options::add);
        }
    }
}

#if defined(_WIN32)
// A file at the output that another program holds open, not sharing its deletion, cannot be
// replaced: said so, the file kept, and the working file gone.
TEST(OutputFile, AFileThatCannotBeRemovedIsNotReplacedAndSaysSo) {
    TempDir dir;
    ASSERT_TRUE(dir.Write("out.pam", Text("theirs")));
    const std::string path = dir.Path("out.pam");
    // Widens byte by byte, which is right only for an ASCII path.
    const std::wstring wide(path.begin(), path.end());
    // Sharing reads alone means that, while this handle is open, Windows refuses to let others
    // delete or rename the file.
    HANDLE held = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    std::string message;
    {
        OutputFile out(path);
        WriteAt(out.file(), "new", 3, 0, out.path());
        try {
            // If Commit does not throw, `message` stays empty and the prefix check below fails, so
            // no separate failure is needed here.
            out.Commit();
        } catch (const std::runtime_error& error) {
            message = error.what();
        }
    }
    // Closed before the checks and before the directory is cleared, since the open handle would
    // keep out.pam from being deleted.
    CloseHandle(held);
    // Only the start is fixed; the reason after the colon is left open.
    EXPECT_EQ(message.rfind("cannot replace " + path + ": ", 0), 0u) << message;
    EXPECT_EQ(dir.Read("out.pam"), Text("theirs"));
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"out.pam"}) << "no working file left";
}
#endif

TEST(SpoolFile, KeepsRowsPutInAnyOrderAndLeavesNothing) {
    TempDir dir;
    {
        SpoolFile spool(dir.path(), 4);
        // The arguments are the first row, the number of rows and their bytes. Row 2 goes in
        // before rows 0 and 1, so each row must land at its own place, row 2 at byte 2 * 4 = 8,
        // and not where the last write ended.
        spool.Put(2, 1, reinterpret_cast<const uint8_t*>("CCCC"));
        spool.Put(0, 2, reinterpret_cast<const uint8_t*>("AAAABBBB"));
        const char* expected[] = {"AAAA", "BBBB", "CCCC"};
        for (int row = 0; row < 3; ++row) {
            uint8_t bytes[4] = {};
            spool.Get(row, bytes);
            EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 4), expected[row]);
        }
        uint8_t beyond[4];
        // Three rows of four bytes were put, so row 3 would start at byte 12, where nothing was
        // written; Get must throw instead of handing back unset bytes.
        EXPECT_THROW(spool.Get(3, beyond), std::runtime_error) << "a row never put";
    }
    EXPECT_TRUE(dir.Names().empty());
}

TEST(InputFile, ReadsAtAnOffsetAndNamesWhatCannotBeOpened) {
    TempDir dir;
    ASSERT_TRUE(dir.Write("in.pam", Text("0123456789")));
    InputFile in(dir.Path("in.pam"));
    char bytes[3] = {};
    // Three bytes from offset 7 end exactly at the tenth and last. From offset 8 only two remain,
    // and a short read has to throw, not return part of the data.
    ReadAt(in.file(), bytes, 3, 7, "in.pam");
    EXPECT_EQ(std::string(bytes, 3), "789");
    EXPECT_THROW(ReadAt(in.file(), bytes, 3, 8, "in.pam"), std::runtime_error) << "past the end";
    // Caught by hand because the message matters too: it must name the full path, with the cause
    // after the colon.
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
    // Asked of the program's own table of separators, so the last case expects "d" where a
    // backslash separates and "." where it is an ordinary character of a file name.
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
