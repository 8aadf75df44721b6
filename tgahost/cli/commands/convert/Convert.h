// tgahost convert, in parts that read in the order of its work:
//   ConvertOptions.cpp  the command line: its options, the usage, and what each conversion may use
//   ConvertPlan.cpp     the plan: which file becomes which, of what kind, and whether the
//                       table of kinds lets it be read and written so
//   ConvertJob.cpp      one conversion through the plug-in: a TGA read out, or a save to TGA
//   ConvertBatch.cpp    the batch runner: many files at once, one bar for them all; how
//                       what a conversion says names its file
//   Convert.cpp         the command itself: one file, or a batch
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tgahost/cli/commands/Commands.h"
#include "tgahost/cli/formats/FileKinds.h"
#include "tgahost/cli/system/Progress.h"
#include "tgahost/kit/Host.h"

namespace tgahost::cli {

inline constexpr int kMostConvertJobs = 128;

// What the command line asks for. The kinds are those of `kinds`, the program's table unless
// another is given.
struct ConvertSettings {
    const std::vector<KindFacts>* kinds = &Kinds();
    std::vector<std::string> files;
    std::string directory;  // -o DIR: a batch
    const KindFacts* from = nullptr;
    const KindFacts* to = nullptr;
    bool progress = true;
    int jobs = 0;  // 0: not given
    // The answers to the plug-in's save-options dialog.
    std::string bits;         // "24" or "32"; empty: as preset
    std::optional<bool> rle;  // empty: as preset
    bool interactive = false;
    std::vector<std::string> given;  // the options given, by the names used
};

// One conversion: a file in, a file out, each of a kind. `in` is what is opened, `inName` what
// messages call it (they differ for standard input).
struct Job {
    std::string in, inName, out;
    const KindFacts* inKind = nullptr;
    const KindFacts* outKind = nullptr;
};

// ConvertOptions.cpp
void PrintConvertUsage(FILE* out, const std::vector<KindFacts>& kinds);
// The settings from the command line, or a message in words.
std::string ParseConvertArguments(const std::vector<std::string>& args, ConvertSettings* settings);
// The options given that these conversions cannot use: a problem in words naming the first.
std::string CheckOptions(const ConvertSettings& settings, const std::vector<Job>& jobs, bool batch);
// The files converted at once, and the threads of a lone PNG encoder: -j, else the cores.
int DefaultJobs(const ConvertSettings& settings);

// ConvertPlan.cpp
// The jobs that the command line asks for, or a problem in words: a kind that cannot be read
// or written as asked is refused here, before anything is opened.
std::string PlanJobs(const ConvertSettings& settings, std::vector<Job>* jobs);

// ConvertJob.cpp
// How a job runs: its progress display, and the threads its PNG encoder may use.
struct JobContext {
    ProgressBar& progress;
    SinkSettings sink;
};
// The plug-in that every job calls, one thread at a time.
void UsePlugin(FilterMainProc entry);
// Runs the job; returns what the output could not hold, in words. Throws std::runtime_error
// or Cancelled.
std::vector<std::string> RunJob(const ConvertSettings& settings, const Job& job,
                                const JobContext& context);

// ConvertBatch.cpp
// What a conversion says, with the file it concerns named: "IN: WHAT", unless WHAT names it.
std::string Named(const Job& job, const std::string& what);
// The line that the command prints of it: "tgahost convert: IN: WHAT".
std::string Line(const Job& job, const std::string& what);
// The threads for the encoder of each file when `workers` files are converted at once.
int EncoderThreads(int jobs, int workers);
// Converts the jobs into settings.directory; returns the exit code.
int RunBatch(const ConvertSettings& settings, const std::vector<Job>& jobs);

// Convert.cpp
// The command with the kinds of `kinds`: RunConvert passes the program's table.
int RunConvertWith(const Options& options, const std::vector<std::string>& args,
                   const std::vector<KindFacts>& kinds);

}  // namespace tgahost::cli
