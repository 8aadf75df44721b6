// What tgahost convert does to a file already at its output: never its own input, refused when
// the user could not open it for writing unless --force, kept with -n; and a working file that
// a program killed by force cannot leave behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/cli/CliSupport.h"
#include "tests/support/TgaBuilder.h"

namespace {

using tgatest::Bytes;
using tgatest::Concat;
using tgatest::RunTgahost;
using tgatest::TempDir;
using tgatest::Text;
using tgatest::TgaBuilder;

// 48 bytes are 4 x 4 pixels of three bytes each. The value 7 differs from the 9 in kPpm, so the
// two pictures cannot be taken for one another.
const Bytes kTga = TgaBuilder().Size(4, 4).Pixels(Bytes(48, 7)).Build();
// The header is 11 bytes, so the whole file is 59. The test that kills the program counts on this
// when it sends only the first 20.
const Bytes kPpm = Concat(Text("P6\n4 4\n255\n"), Bytes(48, 9));

TEST(ConvertOverwrite, AnInputIsNeverItsOwnOutput) {
    struct Case {
        const char* why;
        const char* out;
    };
    const Case cases[] = {
        {"the same name", "a.tga"},
        {"another path to it", "sub/../a.tga"},
        {"a symbolic link to it", "link.tga"},
        {"a hard link to it", "hard.tga"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Each case gets a folder of its own, so a case that damages a.tga cannot spoil the next
        // one.
        TempDir dir;
        ASSERT_TRUE(dir.Write("a.tga", kTga));
        // The system walks through sub to resolve "sub/../a.tga", so the folder has to exist or
        // that path would lead nowhere.
        std::filesystem::create_directory(dir.Path("sub"));
        // The target is relative, and a relative target is resolved from the folder that holds the
        // link, so this reaches the a.tga beside it.
        ASSERT_EQ(symlink("a.tga", dir.Path("link.tga").c_str()), 0);
        ASSERT_EQ(link(dir.Path("a.tga").c_str(), dir.Path("hard.tga").c_str()), 0);
        // Taken after the links and the folder are made, so the later comparison shows only what
        // the program itself added or removed.
        const std::vector<std::string> before = dir.Names();
        tgatest::Outcome outcome =
            RunTgahost({"convert", "--no-progress", dir.Path("a.tga"), dir.Path(c.out)});
        EXPECT_EQ(outcome.exitCode, 2) << outcome.err;
        // The message must repeat both paths as they were typed, not as resolved: for the second
        // case the output is still named with "sub/../a.tga".
        EXPECT_NE(
            outcome.err.find(dir.Path("a.tga") + " and " + dir.Path(c.out) + " are the same file"),
            std::string::npos)
            << outcome.err;
        // The link cases share their content with a.tga, so reading this one name also shows that
        // nothing was written through a link.
        EXPECT_EQ(dir.Read("a.tga"), kTga);
        EXPECT_EQ(dir.Names(), before);
    }
}

TEST(ConvertOverwrite, InABatchAnInputThatIsItsOwnOutputFailsAloneTheOthersGoOn) {
    TempDir dir;
    ASSERT_TRUE(dir.Write("a.tga", kTga));
    ASSERT_TRUE(dir.Write("b.ppm", kPpm));
    // The output folder is the inputs' own folder. With --to tga, a.tga maps to itself, while
    // b.ppm maps to the new name b.tga.
    tgatest::Outcome outcome = RunTgahost({"convert", "--no-progress", "--to", "tga", "-o",
                                           dir.path(), dir.Path("a.tga"), dir.Path("b.ppm")});
    // The same clash gives exit code 2 when a single pair is named, but 1 here, where one file of
    // a batch failed and the other was converted.
    EXPECT_EQ(outcome.exitCode, 1) << outcome.err;
    EXPECT_NE(outcome.err.find("are the same file"), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find("1 of 2 files failed"), std::string::npos) << outcome.err;
    EXPECT_EQ(dir.Read("a.tga"), kTga) << "the input is untouched";
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"a.tga", "b.ppm", "b.tga"}));
}

TEST(ConvertOverwrite, NoClobberKeepsAnExistingOutputAndCountsItSkipped) {
    TempDir dir;
    ASSERT_TRUE(dir.Write("a.tga", kTga));
    ASSERT_TRUE(dir.Write("b.tga", kTga));
    std::filesystem::create_directory(dir.Path("out"));
    // The text is no picture, so any conversion written here would change the content.
    ASSERT_TRUE(dir.Write("out/a.pam", Text("theirs")));
    struct Case {
        const char* why;
        std::vector<std::string> args;
        const char* said;
    };
    // The cases share one folder and run in this order: out/a.pam has to survive all three, and
    // only the last one makes out/b.pam.
    const Case cases[] = {
        {"one file", {"-n", dir.Path("a.tga"), dir.Path("out/a.pam")}, "not replacing"},
        {"one file, -n given before --force, still wins",
         {"-n", "--force", dir.Path("a.tga"), dir.Path("out/a.pam")},
         "not replacing"},
        {"a batch, the other file converted",
         {"--no-clobber", "--to", "pam", "-o", dir.Path("out"), dir.Path("a.tga"),
          dir.Path("b.tga")},
         "1 of 2 files skipped"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<std::string> args = {"convert", "--no-progress"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        tgatest::Outcome outcome = RunTgahost(args);
        // A skipped file is no failure, neither for a single file nor in a batch, so the exit code
        // stays 0.
        EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
        EXPECT_NE(outcome.err.find(c.said), std::string::npos) << outcome.err;
        EXPECT_EQ(dir.Read("out/a.pam"), Text("theirs"));
    }
    EXPECT_TRUE(dir.Exists("out/b.pam")) << "the batch's other file";
    // Names lists the top folder only: "out" appears, but not the files in it, which is why
    // out/b.pam is looked up by itself above.
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"a.tga", "b.tga", "out"}));
}

TEST(ConvertOverwrite, AnOutputNameOfTheLongestLengthConverts) {
    // 251 and the four bytes of ".png" or ".tga" make 255. A working file named by adding anything
    // to the output's full name would be too long to create, and the conversion would fail.
    const std::string stem(251, 'n');  // with the extension, the 255 bytes a name may have
    struct Case {
        const char* why;
        const char* in;
        const char* extension;
    };
    const Case cases[] = {
        {"a TGA read out into a PNG", "a.tga", ".png"},
        {"a save to TGA", "b.ppm", ".tga"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        TempDir dir;
        ASSERT_TRUE(dir.Write("a.tga", kTga));
        ASSERT_TRUE(dir.Write("b.ppm", kPpm));
        const std::string out = stem + c.extension;
        ASSERT_EQ(out.size(), 255u);
        tgatest::Outcome outcome =
            RunTgahost({"convert", "--no-progress", dir.Path(c.in), dir.Path(out)});
        EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
        EXPECT_FALSE(dir.Read(out).empty());
        // The three are a.tga, b.ppm and the output, so a working file left under another name
        // would make four.
        EXPECT_EQ(dir.Names().size(), 3u) << "nothing but the output more";
    }
}

TEST(ConvertOverwrite, ANamedPipeAtTheOutputIsWrittenToNeverReplaced) {
    TempDir dir;
    ASSERT_TRUE(dir.Write("a.tga", kTga));
    ASSERT_TRUE(dir.MakeFifo("pipe.pam"));
    // The pipe's reader is there before the program, and reads once it has ended: the small
    // picture fits in the pipe.
    const int fd = open(dir.Path("pipe.pam").c_str(), O_RDONLY | O_NONBLOCK);
    // O_NONBLOCK lets the open succeed before there is a writer. A blocking open would wait here
    // for a program that is started only on the next line.
    ASSERT_GE(fd, 0);
    tgatest::Outcome outcome =
        RunTgahost({"convert", "--no-progress", dir.Path("a.tga"), dir.Path("pipe.pam")});
    Bytes through;
    uint8_t block[4096];
    // With the program ended no writer is left, so read returns 0 once the pipe is drained. A read
    // that fails returns -1 and ends the loop too.
    for (ssize_t got; (got = read(fd, block, sizeof block)) > 0;)
        through.insert(through.end(), block, block + got);
    close(fd);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    // The same input is converted again to an ordinary file, which gives the bytes to compare with
    // those from the pipe.
    ASSERT_EQ(
        RunTgahost({"convert", "--no-progress", dir.Path("a.tga"), dir.Path("b.pam")}).exitCode, 0);
    // Without this check, an empty pipe and an empty file would pass as equal.
    EXPECT_FALSE(through.empty());
    EXPECT_EQ(through, dir.Read("b.pam")) << "the bytes a file would get";
    struct stat status {};
    // lstat looks at the name itself and follows no link, so a link put in the pipe's place would
    // be noticed as well.
    ASSERT_EQ(lstat(dir.Path("pipe.pam").c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode)) << "still a pipe";
}

// Runs tgahost as the user nobody, who is no root and cannot open another's read-only file
// for writing.
bool CanRunAsNobody(std::string* why) {
    // Each way out with false fills in the reason, which the callers print as the cause of the
    // skip. The cheap checks come before the trial run.
    if (geteuid() != 0) {
        *why = "only root may run the program as another user";
        return false;
    }
    if (access("/usr/bin/setpriv", X_OK) != 0) {
        *why = "no setpriv (util-linux)";
        return false;
    }
    // Starts as a failure, so the program counts as runnable only when the trial run reports 0.
    int status = -1;
    // The trial uses the same setpriv options as the real runs, so a missing user or group, or a
    // program that nobody cannot reach, shows up here and not as a failed expectation later.
    tgatest::Shell("/usr/bin/setpriv --reuid=nobody --regid=nogroup --clear-groups " +
                       std::string(TGAHOST_PATH) + " --version >/dev/null 2>&1",
                   &status);
    if (status != 0) {
        *why = "the user nobody cannot run the built program (its folders are not open to all)";
        return false;
    }
    return true;
}

TEST(ConvertOverwrite, AReadOnlyOutputIsRefusedUnlessForced) {
    std::string why;
    if (!CanRunAsNobody(&why)) GTEST_SKIP() << why;
    struct Case {
        const char* why;
        const char* option;  // or null
        int exitCode;
        bool replaced;
    };
    // The last case passes both options: -n wins over --force, so the file is kept and the exit
    // code is 0, not the 1 of a refusal.
    const Case cases[] = {
        {"refused, as cp and ImageMagick refuse it", nullptr, 1, false},
        {"--force replaces it, read-only still", "--force", 0, true},
        {"-n keeps it, --force or not", "-n --force", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        TempDir dir;
        // nobody must be able to make files in the folder. Otherwise a refusal could come from the
        // folder, when the file's own mode is what is tested.
        ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0) << "nobody makes the working file there";
        ASSERT_TRUE(dir.Write("in.tga", kTga));
        ASSERT_TRUE(dir.Write("ro.pam", Text("theirs")));
        // 65534 is the number behind nobody and nogroup. As the file belongs to the user who runs
        // the program, its mode alone stands in the way of writing.
        ASSERT_EQ(chown(dir.Path("ro.pam").c_str(), 65534, 65534), 0);
        ASSERT_EQ(chmod(dir.Path("ro.pam").c_str(), 0444), 0);
        std::string command = "/usr/bin/setpriv --reuid=nobody --regid=nogroup --clear-groups " +
                              std::string(TGAHOST_PATH) + " convert --no-progress ";
        if (c.option != nullptr) command += std::string(c.option) + " ";
        // The error text is merged into the output and the exit code is echoed after it, so one
        // string carries both for the checks below.
        command += dir.Path("in.tga") + " " + dir.Path("ro.pam") + " 2>&1; echo \"exit $?\"";
        const std::string said = tgatest::Shell(command);
        EXPECT_NE(said.find("exit " + std::to_string(c.exitCode)), std::string::npos) << said;
        if (c.exitCode == 1) {
            EXPECT_NE(said.find("cannot overwrite " + dir.Path("ro.pam") + ": Permission denied"),
                      std::string::npos)
                << said;
        }
        const Bytes after = dir.Read("ro.pam");
        EXPECT_EQ(after != Text("theirs"), c.replaced);
        struct stat status {};
        ASSERT_EQ(stat(dir.Path("ro.pam").c_str(), &status), 0);
        // This holds for the forced case too: the content is new, but mode and owner must be those
        // that the old file had.
        EXPECT_EQ(status.st_mode & 0777, 0444u) << "the user's permissions stay";
        EXPECT_EQ(status.st_uid, 65534u);
        EXPECT_EQ(dir.Names(), (std::vector<std::string>{"in.tga", "ro.pam"}));
    }
}

// -n writes no file that was not asked for by its own name: a dangling link at the output is
// refused, as cp -n refuses it, and nothing is made where it points.
TEST(ConvertOverwrite, NoClobberDoesNotWriteThroughADanglingLink) {
    TempDir dir;
    ASSERT_TRUE(dir.Write("in.tga", kTga));
    // symlink does not ask whether its target exists, so this succeeds and leaves a link that
    // points at nothing.
    ASSERT_EQ(symlink(dir.Path("elsewhere.pam").c_str(), dir.Path("link.pam").c_str()), 0);
    const tgatest::Outcome outcome =
        RunTgahost({"convert", "--no-progress", "-n", dir.Path("in.tga"), dir.Path("link.pam")});
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_NE(outcome.err.find("not writing through the dangling link " + dir.Path("link.pam")),
              std::string::npos)
        << outcome.err;
    // A plain check of the output would follow the link, find no file and go on to create this
    // one, which -n must not do.
    EXPECT_FALSE(dir.Exists("elsewhere.pam"));
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"in.tga", "link.pam"}));
}

// A file that the user may write, in a folder where the user may make no file, cannot be
// replaced by a new one: refused, saying why, unless --force, which writes over it in place as
// cp does, warning first that a failure now leaves it broken. A file that the folder does not
// let the user remove (another's, in a folder with the sticky bit) cannot be replaced either,
// and is said so.
TEST(ConvertOverwrite, AnOutputThatCannotBeReplacedSaysWhyAndForceWritesOverIt) {
    std::string why;
    if (!CanRunAsNobody(&why)) GTEST_SKIP() << why;
    struct Case {
        const char* why;
        mode_t folderMode;
        uid_t fileOwner;
        const char* option;  // or null
        int exitCode;
        const char* said;  // after "OUT", or in a warning
        bool written;
    };
    // Mode 0555 lets nobody enter and list the folder but add nothing. Mode 01777 lets anyone add
    // files, but the sticky bit allows only the owner of a file or of the folder to remove it. In
    // the last case root owns both, so a new file could be made but not moved over the old one.
    const Case cases[] = {
        {"a folder that takes no new file: refused", 0555, 65534, nullptr, 1,
         ": its folder cannot take a new file", false},
        {"--force writes over it in place", 0555, 65534, "--force", 0,
         " in place, as its folder cannot take a new file: a failure now leaves it broken", true},
        {"-n keeps it", 0555, 65534, "-n --force", 0, "", false},
        {"another's file in a sticky folder cannot be removed", 01777, 0, nullptr, 1,
         ": Operation not permitted", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        TempDir dir;
        ASSERT_TRUE(dir.Write("in.tga", kTga));
        ASSERT_TRUE(std::filesystem::create_directory(dir.Path("out")));
        ASSERT_TRUE(dir.Write("out/their.pam", Text("theirs")));
        ASSERT_EQ(chown(dir.Path("out/their.pam").c_str(), c.fileOwner, 65534), 0);
        // Everyone may write the file, so a refusal here can come only from the folder around it.
        ASSERT_EQ(chmod(dir.Path("out/their.pam").c_str(), 0666), 0);
        ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0) << "nobody reaches the folder";
        ASSERT_EQ(chmod(dir.Path("out").c_str(), c.folderMode), 0);
        struct stat before {};
        ASSERT_EQ(stat(dir.Path("out/their.pam").c_str(), &before), 0);
        std::string command = "/usr/bin/setpriv --reuid=nobody --regid=nogroup --clear-groups " +
                              std::string(TGAHOST_PATH) + " convert --no-progress ";
        if (c.option != nullptr) command += std::string(c.option) + " ";
        const std::string out = dir.Path("out/their.pam");
        command += dir.Path("in.tga") + " " + out + " 2>&1; echo \"exit $?\"";
        const std::string said = tgatest::Shell(command);
        EXPECT_NE(said.find("exit " + std::to_string(c.exitCode)), std::string::npos) << said;
        // The -n case enters neither branch: it exits with 0 and writes nothing, so only the
        // checks after this are made on it.
        if (c.exitCode == 1) {
            EXPECT_NE(said.find("cannot replace " + out + c.said), std::string::npos) << said;
            // The user asked for a file to be replaced, so the message must speak of that and not
            // of a working file that could not be made.
            EXPECT_EQ(said.find("cannot create"), std::string::npos) << said;
        } else if (c.written) {
            EXPECT_NE(said.find("warning: writing over " + out + c.said), std::string::npos)
                << said;
        }
        EXPECT_EQ(dir.Read("out/their.pam") != Text("theirs"), c.written);
        struct stat after {};
        ASSERT_EQ(stat(dir.Path("out/their.pam").c_str(), &after), 0);
        // A new file moved over the old name would have another inode number. Equal numbers show
        // that the forced case wrote into the existing file.
        EXPECT_EQ(after.st_ino, before.st_ino) << "the same file, written in place or kept";
        EXPECT_EQ(after.st_mode & 0777, 0666u);
        chmod(dir.Path("out").c_str(), 0755);
        std::vector<std::string> names;
        // TempDir's own listing stops at the top folder, so this one is read directly.
        for (const auto& entry : std::filesystem::directory_iterator(dir.Path("out")))
            names.push_back(entry.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{"their.pam"}) << "no working file left";
    }
}

// Waits, as long as need be, until the program holds a working file in `directory`, then
// kills it: nothing it was writing may stay.
void KillOnceItWrites(pid_t pid, const std::string& directory, bool* seen) {
    // 6000 looks 10 ms apart make about a minute at most, so a program that never opens a working
    // file fails the test instead of hanging it. The caller must pass *seen as false, or no look
    // is taken.
    for (int tries = 0; tries < 6000 && !*seen; ++tries) {
        *seen = tgatest::FilesHeldIn(pid, directory) > 0;
        if (!*seen) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // SIGKILL cannot be caught, so no cleanup code of the program runs. It is sent even when
    // nothing was seen, so that the caller's waitpid returns.
    kill(pid, SIGKILL);
}

TEST(ConvertOverwrite, AProgramKilledByForceLeavesNoWorkingFile) {
    struct Case {
        const char* why;
        bool fromStandardInput;
    };
    const Case cases[] = {
        {"the output, made while the save's dialog waits for its answer", false},
        {"the copy of standard input, made while the input comes", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // The input and the pipe in one directory; the output and the temporary directory in
        // another, where the program holds nothing but its working files.
        TempDir dir, work;
        ASSERT_TRUE(dir.Write("a.ppm", kPpm));
        ASSERT_TRUE(dir.MakeFifo("in"));
        std::vector<std::string> args = {"convert", "--no-progress"};
        if (c.fromStandardInput) {
            args.insert(args.end(), {"--from", "ppm", "-", work.Path("out.tga")});
        } else {
            args.insert(args.end(), {"--interactive", dir.Path("a.ppm"), work.Path("out.tga")});
        }
        // Standard input is the pipe, which the test opens and never closes before the kill.
        const std::string fifo = dir.Path("in");
        bool seen = false;
        int writer = -1;
        pid_t child = fork();
        if (child == 0) {
            // Opening a pipe for reading waits until someone opens it for writing, so the child
            // stops here until the parent reaches its own open.
            const int in = open(fifo.c_str(), O_RDONLY);
            dup2(in, STDIN_FILENO);
            // The dialog's text is of no interest here.
            const int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, STDERR_FILENO);
            // Temporary files then land in the watched folder, where the copy of standard input
            // can be seen and where a leftover would be found.
            setenv("TMPDIR", work.path().c_str(), 1);
            tgatest::TgahostArgv(args).Exec();
        }
        // Returns once the child has its end open. While this end stays open the program sees no
        // end of input: the dialog gets no answer, and the picture's rest never comes.
        writer = open(fifo.c_str(), O_WRONLY);
        if (c.fromStandardInput) {
            // 20 bytes are the 11 of the header and 9 more, 3 of the 16 pixels. The program has
            // begun its copy but must wait for the rest.
            const Bytes part(kPpm.begin(), kPpm.begin() + 20);
            ASSERT_EQ(write(writer, part.data(), part.size()), ssize_t(part.size()));
        }
        KillOnceItWrites(child, work.path(), &seen);
        int status = 0;
        waitpid(child, &status, 0);
        // Closed only after the child is gone. Closing it sooner would end the program's input and
        // let it finish or fail by itself before the kill.
        close(writer);
        EXPECT_TRUE(seen) << "the program held its working file when it was killed";
        // True only if a signal ended the program. Had it exited by itself, the empty folder below
        // would prove nothing about a kill.
        EXPECT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(work.Names(), std::vector<std::string>{});
    }
}

}  // namespace
