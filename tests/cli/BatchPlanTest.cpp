// A batch's plan, in the program's own process, on every system: the walk of a folder, the
// inputs set apart for sharing an output (without case where the file system ignores it), the
// default number of files at once (the processors the process may use), and the words of a stopped
// batch.
#if defined(_WIN32)
#include <windows.h>
#else
#include <sched.h>
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "tests/support/TempFile.h"
#include "tests/support/TgaBuilder.h"
#include "tgahost/cli/commands/Commands.h"
#include "tgahost/cli/commands/convert/Convert.h"
#include "tgahost/cli/system/System.h"
#include "tgahost/cli/system/Walk.h"

namespace {

using tgatest::Bytes;
using tgatest::TempDir;
using tgatest::TgaBuilder;

namespace cli = tgahost::cli;
namespace fs = std::filesystem;

std::vector<std::string> NamesIn(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        names.push_back(entry->path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The walk takes every entry below the folder, depth first and sorted by name whatever order
// the system lists them in, hidden ones too, and leaves out the folder it is told to skip.
TEST(WalkFolder, SortedDepthFirstWithTheOutputFolderLeftOut) {
    TempDir dir;
    // Made in an order other than the sorted one, so that the system's own order is unlikely
    // to be it.
    for (const char* name : {"art/z.tga", "art/ui/b.tga", "art/.hidden", "art/m.txt",
                             "art/ui/deep/c.tga", "art/a.tga", "art/out/old.tga", "art/B.tga"}) {
        ASSERT_TRUE(dir.WriteBelow(name, {1}));
    }
    std::vector<std::string> paths, unders;
    for (const cli::WalkedEntry& entry : cli::WalkFolder(dir.Path("art"), dir.Path("art/out"))) {
        EXPECT_EQ(entry.kind, cli::sys::EntryKind::kFile) << entry.path;
        EXPECT_EQ(entry.problem, "");
        paths.push_back(entry.path.substr(dir.path().size() + 1));
        unders.push_back(entry.under);
    }
    EXPECT_EQ(paths, (std::vector<std::string>{"art/.hidden", "art/B.tga", "art/a.tga", "art/m.txt",
                                               "art/ui/b.tga", "art/ui/deep/c.tga", "art/z.tga"}));
    EXPECT_EQ(unders, (std::vector<std::string>{"", "", "", "", "ui/", "ui/deep/", ""}));
    // The folder to skip is known by what it is, not by how it is spelled; the folder walked
    // itself is never skipped.
    paths.clear();
    for (const cli::WalkedEntry& entry :
         cli::WalkFolder(dir.Path("art/ui"), dir.Path("art/../art/ui/deep"))) {
        paths.push_back(entry.path.substr(dir.path().size() + 1));
    }
    EXPECT_EQ(paths, std::vector<std::string>{"art/ui/b.tga"});
    EXPECT_EQ(cli::WalkFolder(dir.Path("art/ui/deep"), dir.Path("art/ui/deep")).size(), 1u);
    // A folder that is not there is said, not walked.
    const std::vector<cli::WalkedEntry> missing = cli::WalkFolder(dir.Path("none"), "");
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_NE(missing[0].problem, "");
}

cli::Job JobTo(const std::string& in, const std::string& out) {
    cli::Job job;
    job.in = job.inName = in;
    job.out = out;
    return job;
}

TEST(SetApartClashes, EachSharedOutputNamedOnceWithAllItsInputs) {
    struct Case {
        const char* why;
        bool foldCase;
        std::vector<std::string> ins, outs;
        std::vector<std::string> said;
        std::vector<std::string> kept;  // the inputs left to convert
    };
    const Case cases[] = {
        {"two names that differ by case alone, on a system that keeps case",
         false,
         {"x/A.tga", "y/a.tga", "b.tga"},
         {"o/A.png", "o/a.png", "o/b.png"},
         {},
         {"x/A.tga", "y/a.tga", "b.tga"}},
        {"the same two where the file system ignores case",
         true,
         {"x/A.tga", "y/a.tga", "b.tga"},
         {"o/A.png", "o/a.png", "o/b.png"},
         {"x/A.tga and y/a.tga would both become o/A.png; neither is converted"},
         {"b.tga"}},
        {"three inputs, one output: said once, all three named",
         false,
         {"a.tga", "b.tga", "a.vda", "a.tga"},
         {"o/a.png", "o/b.png", "o/a.png", "o/a.png"},
         {"a.tga, a.vda and a.tga would all become o/a.png; none is converted"},
         {"b.tga"}},
        {"two clashes, each said at its first input",
         false,
         {"b.tga", "a.tga", "b.vda", "a.icb"},
         {"o/b.png", "o/a.png", "o/b.png", "o/a.png"},
         {"b.tga and b.vda would both become o/b.png; neither is converted",
          "a.tga and a.icb would both become o/a.png; neither is converted"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<cli::Job> jobs;
        for (size_t i = 0; i < c.ins.size(); ++i)
            jobs.push_back(JobTo(c.ins[i], c.outs[i]));
        int clashing = -1;
        EXPECT_EQ(cli::SetApartClashes(&jobs, c.foldCase, &clashing), c.said);
        EXPECT_EQ(clashing, int(c.ins.size() - c.kept.size()));
        std::vector<std::string> kept;
        for (const cli::Job& job : jobs)
            kept.push_back(job.in);
        EXPECT_EQ(kept, c.kept);
    }
}

// Two names that differ by case alone clash where the output's file system ignores case, as
// Windows' does: neither is converted there; elsewhere both are.
TEST(SetApartClashes, CaseCountsWhereTheFileSystemKeepsIt) {
    TempDir dir;
    const Bytes tga = TgaBuilder().Size(2, 2).Pixels(Bytes(12, 9)).Build();
    ASSERT_TRUE(dir.WriteBelow("x/A.tga", tga));
    ASSERT_TRUE(dir.WriteBelow("y/a.tga", tga));
    ASSERT_TRUE(dir.WriteBelow("o/keep", {}));
    const bool folds = cli::sys::FoldsCase(dir.Path("o"));
#if defined(_WIN32)
    EXPECT_TRUE(folds);
#endif
    std::vector<std::string> names = NamesIn(dir.Path("o"));
    EXPECT_EQ(names, std::vector<std::string>{"keep"}) << "the probe leaves nothing behind";
    const int code = cli::RunConvert(cli::Options{TGA_PLUGIN_PATH},
                                     {"--no-progress", "--to", "pam", "-o", dir.Path("o"),
                                      dir.Path("x/A.tga"), dir.Path("y/a.tga")});
    names = NamesIn(dir.Path("o"));
    if (folds) {
        EXPECT_EQ(code, cli::kExitFailure);
        EXPECT_EQ(names, std::vector<std::string>{"keep"});
    } else {
        EXPECT_EQ(code, 0);
        EXPECT_EQ(names, (std::vector<std::string>{"A.pam", "a.pam", "keep"}));
    }
}

// Confines the process (on Linux the calling thread, which is what the count reads) to the
// first `count` of the processors it may use now, for as long as this lives.
class ConfinedTo {
  public:
    explicit ConfinedTo(int count) {
#if defined(_WIN32)
        DWORD_PTR system = 0;
        GetProcessAffinityMask(GetCurrentProcess(), &saved_, &system);
        DWORD_PTR fewer = 0;
        for (int bit = 0, taken = 0; bit < int(sizeof fewer * 8) && taken < count; ++bit) {
            if (saved_ & (DWORD_PTR(1) << bit)) {
                fewer |= DWORD_PTR(1) << bit;
                ++taken;
            }
        }
        confined_ = SetProcessAffinityMask(GetCurrentProcess(), fewer) != 0;
#else
        CPU_ZERO(&saved_);
        sched_getaffinity(0, sizeof saved_, &saved_);
        cpu_set_t fewer;
        CPU_ZERO(&fewer);
        for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < count; ++cpu) {
            if (CPU_ISSET(cpu, &saved_)) {
                CPU_SET(cpu, &fewer);
                ++taken;
            }
        }
        confined_ = sched_setaffinity(0, sizeof fewer, &fewer) == 0;
#endif
    }
    ~ConfinedTo() {
#if defined(_WIN32)
        SetProcessAffinityMask(GetCurrentProcess(), saved_);
#else
        sched_setaffinity(0, sizeof saved_, &saved_);
#endif
    }
    ConfinedTo(const ConfinedTo&) = delete;
    ConfinedTo& operator=(const ConfinedTo&) = delete;
    bool confined() const {
        return confined_;
    }

  private:
#if defined(_WIN32)
    DWORD_PTR saved_ = 0;
#else
    cpu_set_t saved_;
#endif
    bool confined_ = false;
};

// The default counts the processors that the process may run on, not the machine's: confined
// to one, a batch converts one file at a time.
TEST(ConvertJobs, TheDefaultIsTheProcessorsItMayUseAtMostEight) {
    cli::ConvertSettings settings;
    const int usable = cli::sys::UsableProcessors();
    ASSERT_GE(usable, 1);
    EXPECT_EQ(cli::DefaultJobs(settings), std::min(usable, cli::kMostDefaultJobs));
    if (usable > cli::kMostDefaultJobs) {
        EXPECT_EQ(cli::DefaultJobs(settings), 8) << "more processors than that: capped";
    }
#if defined(__linux__)
    // coreutils' nproc counts the same processors.
    FILE* nproc = popen("nproc", "r");
    ASSERT_NE(nproc, nullptr);
    int counted = 0;
    EXPECT_EQ(fscanf(nproc, "%d", &counted), 1);
    pclose(nproc);
    EXPECT_EQ(usable, counted);
#endif
    for (int count : {1, 2}) {
        if (count > usable) continue;
        SCOPED_TRACE(count);
        ConfinedTo confined(count);
        ASSERT_TRUE(confined.confined());
        EXPECT_EQ(cli::sys::UsableProcessors(), count);
        EXPECT_EQ(cli::DefaultJobs(settings), count);
    }
    EXPECT_EQ(cli::sys::UsableProcessors(), usable) << "the test gave the processors back";
    settings.jobs = 12;
    EXPECT_EQ(cli::DefaultJobs(settings), 12) << "-j may ask for more";
}

// The words of a stopped batch agree with their numbers: with several files at once several
// may be unfinished.
TEST(StoppedSummary, NumbersAndTheirWords) {
    struct Case {
        const char* word;
        int finished, unfinished, notStarted;
        const char* said;
    };
    const Case cases[] = {
        {"cancelled", 3, 1, 0, "cancelled: 3 files finished and kept, the unfinished one removed"},
        {"cancelled", 1, 2, 5,
         "cancelled: 1 file finished and kept, the 2 unfinished removed, 5 not begun"},
        {"terminated", 0, 0, 4, "terminated: 0 files finished and kept, 4 not begun"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        EXPECT_EQ(cli::StoppedSummary(c.word, c.finished, c.unfinished, c.notStarted), c.said);
    }
    EXPECT_EQ(cli::BatchSummary(1, 0, 0, 0.04), "1 file converted in 0.0 s");
    EXPECT_EQ(cli::BatchSummary(3, 1, 2, 1.43),
              "3 files converted, 1 failed, 2 passed over in 1.4 s");
    EXPECT_EQ(cli::BatchSummary(5, 0, 0, 125.2), "5 files converted in 2 min 5 s");
    EXPECT_EQ(cli::BatchSummary(2, 1, 0, 0.5, 3),
              "2 files converted, 1 failed, 3 skipped (-n) in 0.5 s");
}

}  // namespace
