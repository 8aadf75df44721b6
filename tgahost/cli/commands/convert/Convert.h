// tgahost convert, in parts that read in the order of its work:
//   ConvertOptions.cpp  the command line: its options, the usage, and what each conversion may use
//   ConvertPlan.cpp     the plan: which file becomes which, of what kind, and whether the
//                       table of kinds lets it be read and written so; folders walked, and
//                       inputs that would write one output set apart
//   ConvertJob.cpp      one conversion through the plug-in: a TGA read out, or a save to TGA
//   ConvertBatch.cpp    the batch runner: many files at once, one bar for them all; how
//                       what a conversion says names its file; the line that ends a batch
//   Convert.cpp         the command itself: one file, or a batch
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tgahost/cli/commands/Commands.h"
#include "tgahost/cli/formats/FileKinds.h"
#include "tgahost/cli/system/Progress.h"
#include "tgahost/kit/Host.h"

namespace tgahost::cli {

inline constexpr int kMostConvertJobs = 128;
// Beyond 8 files at once a batch gains little, and takes a further thread's memory each.
inline constexpr int kMostDefaultJobs = 8;

// What the command line asks for. The kinds are those of `kinds`, the program's table unless
// another is given.
struct ConvertSettings {
    const std::vector<KindFacts>* kinds = &Kinds();
    std::vector<std::string> files;
    std::string directory;  // -o DIR: a batch
    const KindFacts* from = nullptr;
    const KindFacts* to = nullptr;
    bool progress = true;
    int jobs = 0;            // 0: not given
    bool recursive = false;  // -r: folders among the files are walked
    bool quiet = false;      // -q: no warnings and no progress bar
    // The answers to the plug-in's save-options dialog.
    std::string bits;         // "24" or "32"; empty: as preset
    std::optional<bool> rle;  // empty: as preset
    bool interactive = false;
    // What becomes of a file already at an output's place: replaced, unless the user could not
    // open it for writing (--force replaces it even then); with -n kept, and the output skipped,
    // whatever --force says.
    bool noClobber = false;
    bool force = false;
    std::vector<std::string> given;  // the options given, by the names used
};

// One conversion: a file in, a file out, each of a kind. `in` is what is opened, `inName` what
// messages call it (they differ for standard input).
struct Job {
    std::string in, inName, out;
    const KindFacts* inKind = nullptr;
    const KindFacts* outKind = nullptr;
};

// What a batch's plan sets apart from its jobs: the folders of a walk that could not be read,
// named, each a failure, and the files of a walk that are passed over: of no kind that the
// program knows, or of one that does not convert to the kind asked, links to folders, pipes.
struct BatchLeftovers {
    std::vector<std::string> failures;  // in words, each naming its folder
    int passedOver = 0;
};

// ConvertOptions.cpp
void PrintConvertUsage(FILE* out, const std::vector<KindFacts>& kinds);
// The settings from the command line, or a message in words.
std::string ParseConvertArguments(const std::vector<std::string>& args, ConvertSettings* settings);
// The options given that these conversions cannot use: a problem in words naming the first.
std::string CheckOptions(const ConvertSettings& settings, const std::vector<Job>& jobs, bool batch);
// The files converted at once, and the threads of a lone PNG encoder: -j, else the cores, at
// most kMostDefaultJobs.
int DefaultJobs(const ConvertSettings& settings);

// ConvertPlan.cpp
// The jobs that the command line asks for, or a problem in words: a kind that cannot be read
// or written as asked is refused here, before anything is opened. A batch's folders are walked
// (with -r; without, a folder is refused), and what their walk leaves out goes to `leftovers`.
std::string PlanJobs(const ConvertSettings& settings, std::vector<Job>* jobs,
                     BatchLeftovers* leftovers = nullptr);
// The jobs for the files below `folder`, each written to the same place below the batch's
// directory: every file of a kind that converts so, or every file with --from. A problem in
// words when --from names a kind that cannot become the one asked.
std::string PlanFolder(const ConvertSettings& settings, const std::string& folder,
                       std::vector<Job>* jobs, BatchLeftovers* leftovers);
// Takes out of `jobs` those that would write one output with another, in words, once for
// each output shared, naming all its inputs; `foldCase` when the output's folder takes names
// that differ by case alone for one name. `clashing` gets the number of jobs taken out.
std::vector<std::string> SetApartClashes(std::vector<Job>* jobs, bool foldCase, int* clashing);
// "IN and OUT are the same file" when OUT is IN by another name (or the same), else nothing.
std::string SameFileProblem(const Job& job);

// ConvertJob.cpp
// How a job runs: its progress display, the threads its PNG encoder may use, and where a
// warning goes that cannot wait for the job's end (a batch puts it above its bar; empty: said
// at once).
struct JobContext {
    ProgressBar& progress;
    SinkSettings sink;
    std::function<void(const std::string& line)> warn = {};
};
// The plug-in that every job calls, one thread at a time.
void UsePlugin(FilterMainProc entry);
// What became of a job: converted, with what the output could not hold in words; or skipped,
// since -n keeps the file that is at its output.
enum class JobStatus { kConverted, kSkipped };
struct JobResult {
    JobStatus status = JobStatus::kConverted;
    std::vector<std::string> losses;
};
// Runs the job. Throws std::runtime_error or Cancelled.
JobResult RunJob(const ConvertSettings& settings, const Job& job, const JobContext& context);

// ConvertBatch.cpp
// What a conversion says, with the file it concerns named: "IN: WHAT", unless WHAT names it.
std::string Named(const Job& job, const std::string& what);
// The threads for the encoder of each file when `workers` files are converted at once.
int EncoderThreads(int jobs, int workers);
// Converts the jobs into settings.directory, after what the plan left over and the clashes
// are said; returns the exit code.
int RunBatch(const ConvertSettings& settings, const std::vector<Job>& jobs,
             const BatchLeftovers& leftovers = {});
// The line that ends a batch on a terminal: "3 files converted, 1 failed, 1 skipped (-n), 2
// passed over in 1.4 s".
std::string BatchSummary(int converted, int failed, int passedOver, double seconds,
                         int skipped = 0);
// The line of a batch stopped by `word` ("cancelled", "terminated"): "cancelled: 3 files
// finished and kept, the unfinished one removed".
std::string StoppedSummary(const char* word, int finished, int unfinished, int notStarted);

// Convert.cpp
// The command with the kinds of `kinds`: RunConvert passes the program's table.
int RunConvertWith(const Options& options, const std::vector<std::string>& args,
                   const std::vector<KindFacts>& kinds);

}  // namespace tgahost::cli
