// tgahost convert over many files and through pipes: a batch into a directory goes on past a
// bad file and names it; standard input and output give the same bytes as files; SIGTERM and a
// full disk end the work with their own words and leave nothing behind.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/cli/CliSupport.h"
#include "tests/support/TgaBuilder.h"

namespace {

using tgatest::Bytes;
using tgatest::RunTgahost;
using tgatest::TempDir;
using tgatest::TgaBuilder;

// These tests run tgahost as a child process, on files and with its standard streams redirected,
// and compare the bytes, messages and exit codes with those of plain file conversions. The piped
// runs go through one helper that forks, redirects the three streams, points TMPDIR at a folder of
// the test and waits for the end. That folder is listed afterwards to show that no working file
// stays behind. A callback can act on the child while it runs, which is how the signal test
// reaches it in the middle of its input.
struct Piped {
    // Stays -1 when the child did not exit by itself, for instance when a signal killed it.
    int exitCode = -1;
    std::string err;
};

// Runs tgahost with standard input from `in` (a path, or a descriptor when `inFd` >= 0) and
// standard output to `out`, with TMPDIR set to `tmp`; `meanwhile` gets the child's id.
Piped RunPiped(const std::vector<std::string>& args, const std::string& in, const std::string& out,
               const std::string& tmp, int inFd = -1,
               const std::function<void(pid_t)>& meanwhile = {}) {
    tgatest::TempFile err;
    tgatest::TgahostArgv argv(args);
    pid_t pid = fork();
    if (pid == 0) {
        // A descriptor wins over the path, which is then not opened and may be empty.
        int input = inFd >= 0 ? inFd : open(in.c_str(), O_RDONLY);
        // Created and cut to nothing before the program starts, so a run that writes nothing
        // leaves an empty file, not the bytes of an earlier run.
        int output = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(input, STDIN_FILENO);
        dup2(output, STDOUT_FILENO);
        dup2(int(err.handle()), STDERR_FILENO);
        // Set in the child after the fork, so the test process keeps its own TMPDIR.
        setenv("TMPDIR", tmp.c_str(), 1);
        argv.Exec();
    }
    // Runs in the parent before the wait, so the child's id is still valid for a signal even if
    // the child has already ended.
    if (meanwhile) meanwhile(pid);
    int status = 0;
    Piped piped;
    // Only a regular exit gives a code. A test that expects 143 thus proves that the program
    // caught the signal and exited, since death by the signal would leave -1.
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) piped.exitCode = WEXITSTATUS(status);
    Bytes bytes = err.Contents();
    piped.err.assign(bytes.begin(), bytes.end());
    return piped;
}

// Lists one level only, folders included, sorted because the system gives no order. A directory
// that cannot be opened gives an empty list.
std::vector<std::string> NamesIn(const std::string& directory) {
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(directory, error), end; !error && entry != end;
         entry.increment(error)) {
        names.push_back(entry->path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Without the second term the bytes would repeat every 256. With it they drift: byte 0 is 0, but
// byte 256 is 1792 + 1, which wraps to 1. Rows that are swapped or shifted are then more likely to
// show.
Bytes Rows(int width, int height, int channels) {
    Bytes pixels;
    for (int i = 0; i < width * height * channels; ++i)
        pixels.push_back(uint8_t(i * 7 + i / 255));
    return pixels;
}

TEST(ConvertBatch, ABadFileIsNamedAndTheOthersAreDone) {
    TempDir dir;
    ASSERT_TRUE(dir.Write("a.tga", TgaBuilder().Size(30, 20).Pixels(Rows(30, 20, 3)).Build()));
    ASSERT_TRUE(dir.Write("b.tga", Bytes(40, 'x')));
    // The packet byte 0x85 is a run of six pixels, the whole 3 by 2 picture, so one run crosses
    // from the first row into the second. The descriptor 0x08 declares eight alpha bits. The
    // upper-case extension has to be recognised too.
    ASSERT_TRUE(dir.Write("c.TGA", TgaBuilder()
                                       .Type(10)
                                       .Depth(32)
                                       .Size(3, 2)
                                       .Descriptor(0x08)
                                       .Pixels({0x85, 1, 2, 3, 4})
                                       .Build()));
    ASSERT_TRUE(dir.Write("d.ppm", tgatest::Concat(tgatest::Text("P6\n1 1\n255\n"), {1, 2, 3})));
    for (const char* kind : {"png", "pam", "tga"}) {
        SCOPED_TRACE(kind);
        const std::string out = std::string("out-") + kind;
        // Neither the folder nor its parent exists yet; the program has to make both. Three jobs
        // run at once, so the bad file may fail while others are still at work.
        std::vector<std::string> args = {
            "convert", "--to", kind, "-j", "3", "-o", dir.Path(out + "/deeper")};
        for (const char* name : {"a.tga", "b.tga", "c.TGA", "d.ppm"}) {
            // d.ppm converts to TGA only; the other kinds leave it out.
            if (std::string(name) != "d.ppm" || std::string(kind) == "tga") {
                args.push_back(dir.Path(name));
            }
        }
        tgatest::Outcome outcome = RunTgahost(args);
        EXPECT_EQ(outcome.exitCode, 1) << outcome.err;
        EXPECT_NE(outcome.err.find("tgahost convert: " + dir.Path("b.tga") +
                                   ": colour-map type 120 is neither 0 nor 1 (-30501)\n"),
                  std::string::npos)
            << outcome.err;
        // Only the start is checked, because the total is 3 for PNG and PAM but 4 for TGA, where
        // d.ppm takes part.
        EXPECT_NE(outcome.err.find("1 of"), std::string::npos) << outcome.err;
        std::vector<std::string> expected = {std::string("a.") + kind, std::string("c.") + kind};
        if (std::string(kind) == "tga") expected.push_back("d.tga");
        // The lone conversions go to a folder of their own, so they neither overwrite the batch's
        // outputs nor appear among them.
        TempDir check;
        EXPECT_EQ(NamesIn(dir.Path(out + "/deeper")), expected)
            << "the others done, nothing partial";
        // Each output is what a conversion of that file alone writes.
        for (const char* name : {"a", "c"}) {
            const std::string alone = check.Path(std::string(name) + "." + kind);
            const std::string in = dir.Path(std::string(name) + (name[0] == 'a' ? ".tga" : ".TGA"));
            ASSERT_EQ(RunTgahost({"convert", in, alone}).exitCode, 0);
            EXPECT_EQ(check.Read(std::string(name) + "." + kind),
                      dir.Read(out + "/deeper/" + name + "." + kind))
                << name;
        }
    }
}

// The same bytes through pipes as between files, and nothing left in the temporary directory.
TEST(ConvertPipe, StandardInputAndOutputGiveTheBytesOfFiles) {
    TempDir dir, tmp;
    // Descriptor 0 means that the bottom row is stored first, while PNG wants the top row first.
    // From standard input the top row arrives last, so the rows have to be kept somewhere before
    // any can be written.
    ASSERT_TRUE(dir.Write(
        "up.tga", TgaBuilder().Size(200, 300).Descriptor(0).Pixels(Rows(200, 300, 3)).Build()));
    Bytes packets;  // each row: runs of 128, 128 and 44 pixels
    for (int row = 0; row < 4; ++row) {
        const uint8_t rowPackets[] = {0xFF, 1, 2, uint8_t(row), 0xFF, 4, 5, 6, 0xAB, 7, 8, 9};
        for (uint8_t byte : rowPackets)
            packets.push_back(byte);
    }
    ASSERT_TRUE(dir.Write("rle.tga", TgaBuilder().Type(10).Size(300, 4).Pixels(packets).Build()));
    // The PNG input of the third case is made here, so this has to come before the loop.
    ASSERT_EQ(RunTgahost({"convert", dir.Path("up.tga"), dir.Path("up.png")}).exitCode, 0);
    struct Case {
        const char* why;
        const char* in;
        std::vector<std::string> args;  // with "-" for input and output
        const char* fileOut;            // the same conversion between files
    };
    const Case cases[] = {
        {"TGA stored bottom up to PNG: spooled",
         "up.tga",
         {"--from", "tga", "--to", "png", "-", "-"},
         "f.png"},
        {"RLE TGA to PAM", "rle.tga", {"--from=tga", "--to=pam", "-", "-"}, "f.pam"},
        {"PNG to TGA", "up.png", {"--from", "PNG", "--to", "tga", "-", "-"}, "f.tga"},
        {"TGA to TGA, compression kept",
         "rle.tga",
         {"--from", "tga", "--to", "tga", "-", "-"},
         "f2.tga"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ASSERT_EQ(RunTgahost({"convert", dir.Path(c.in), dir.Path(c.fileOut)}).exitCode, 0);
        std::vector<std::string> args = {"convert"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Piped piped = RunPiped(args, dir.Path(c.in), dir.Path("piped"), tmp.path());
        ASSERT_EQ(piped.exitCode, 0) << piped.err;
        EXPECT_EQ(piped.err, "");
        const Bytes fromFiles = dir.Read(c.fileOut);
        // More than the 18 bytes of a TGA header, so that two empty or header-only results cannot
        // pass as equal.
        ASSERT_GT(fromFiles.size(), 18u);
        EXPECT_EQ(dir.Read("piped"), fromFiles);
        EXPECT_EQ(tmp.Names(), std::vector<std::string>{}) << "no working file left";
    }
    // One end a pipe, the other a file.
    Piped piped = RunPiped({"convert", "--from", "tga", "-", dir.Path("g.png")}, dir.Path("up.tga"),
                           "/dev/null", tmp.path());
    ASSERT_EQ(piped.exitCode, 0) << piped.err;
    // The first case of the loop wrote f.png from the same picture.
    EXPECT_EQ(dir.Read("g.png"), dir.Read("f.png"));
}

TEST(ConvertPipe, AFailureSendsNothingAndSaysWhy) {
    TempDir dir, tmp;
    ASSERT_TRUE(dir.Write("bad.tga", Bytes(40, 'x')));
    ASSERT_TRUE(dir.Write("a.tga", TgaBuilder().Size(4, 4).Pixels(Rows(4, 4, 3)).Build()));
    Piped piped = RunPiped({"convert", "--from", "tga", "--to", "png", "-", "-"},
                           dir.Path("bad.tga"), dir.Path("out"), tmp.path());
    EXPECT_EQ(piped.exitCode, 1);
    EXPECT_EQ(piped.err,
              "tgahost convert: standard input: colour-map type 120 is neither 0 nor 1 (-30501)\n");
    // The helper has already created this file, so empty means that the program wrote no byte
    // before it failed.
    EXPECT_EQ(dir.Read("out"), Bytes{}) << "nothing on standard output";
    EXPECT_EQ(tmp.Names(), std::vector<std::string>{});
    // A full disk: standard output is /dev/full.
    piped = RunPiped({"convert", "--to", "png", dir.Path("a.tga"), "-"}, "/dev/null", "/dev/full",
                     tmp.path());
    EXPECT_EQ(piped.exitCode, 1);
    // Every write to /dev/full fails with the error of a full disk, so the system's words for it
    // must reach the user.
    EXPECT_NE(piped.err.find("cannot write standard output: No space left on device\n"),
              std::string::npos)
        << piped.err;
    EXPECT_EQ(tmp.Names(), std::vector<std::string>{});
}

// SIGTERM while the program waits for standard input: it ends as Ctrl-C would, with 143, and
// its copy of the input goes.
TEST(ConvertPipe, SigtermEndsWith143AndLeavesNothing) {
    TempDir dir, tmp;
    int feed[2];
    ASSERT_EQ(pipe(feed), 0);
    const Bytes start = TgaBuilder().Size(4, 4).Pixels(Rows(4, 4, 3)).Build();
    // Ten bytes are fewer than a TGA header's 18, so the program cannot go on without more. They
    // fit in the pipe's buffer, so this write does not wait for a reader, which does not exist
    // yet.
    ASSERT_EQ(write(feed[1], start.data(), 10), 10) << "part of a file, the rest never comes";
    bool sawCopy = false;
    Piped piped = RunPiped({"convert", "--from", "tga", "-", dir.Path("out.png")}, "", "/dev/null",
                           tmp.path(), feed[0], [&](pid_t pid) {
                               // Looks every 10 milliseconds, at most 500 times, so about five
                               // seconds, until the program holds a file in its temporary folder.
                               for (int i = 0; i < 500 && !sawCopy; ++i) {
                                   std::this_thread::sleep_for(std::chrono::milliseconds(10));
                                   sawCopy = tgatest::FilesHeldIn(pid, tmp.path()) > 0;
                               }
                               // Sent even if no copy was seen. The input does not end while the
                               // test holds the writing end, so without the signal the wait for
                               // the child could last forever.
                               kill(pid, SIGTERM);
                           });
    // Both ends are closed only after the child is gone; closing the writing end earlier would
    // show the program a short file in place of a silent pipe.
    close(feed[0]);
    close(feed[1]);
    EXPECT_TRUE(sawCopy) << "the input was being copied when the signal came";
    EXPECT_EQ(piped.exitCode, 143) << piped.err;
    EXPECT_EQ(piped.err, "tgahost convert: terminated\n");
    EXPECT_EQ(tmp.Names(), std::vector<std::string>{});
    // Not even a partial out.png may remain.
    EXPECT_EQ(dir.Names(), std::vector<std::string>{});
}

}  // namespace
