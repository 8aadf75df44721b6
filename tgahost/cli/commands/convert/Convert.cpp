// tgahost convert: a TGA file to any kind the program writes through the plug-in's reader, and
// any kind it reads to TGA through the plug-in's writer; one file, a batch into a directory, or
// standard input and output. The kinds and what becomes of each are listed in FileKinds.cpp;
// the parts of the command are listed in Convert.h.
#include "tgahost/cli/commands/convert/Convert.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "tgahost/cli/commands/Messages.h"
#include "tgahost/cli/system/Files.h"
#include "tgahost/cli/system/ShownNames.h"
#include "tgahost/cli/system/Warnings.h"

namespace tgahost::cli {
namespace {

int RunOne(const ConvertSettings& settings, Job job) {
    const char* named = IsStandardStream(job.out) ? nullptr : TitleOfPath(job.out, *settings.kinds);
    if (settings.to != nullptr && named != nullptr && std::strcmp(named, settings.to->title) != 0) {
        Warn("convert", job.out,
             std::string("the name says ") + named + "; " + settings.to->title +
                 " is written, as --to asks");
    }
    std::unique_ptr<StandardInputCopy> copy;
    if (IsStandardStream(job.in)) {
        copy = std::make_unique<StandardInputCopy>();
        job.in = copy->path();
        job.inName = "standard input";
    }
    JobResult result;
    {
        ProgressBar progress("reading", settings.progress);
        JobContext context{progress, {EncoderThreads(DefaultJobs(settings), 1)}};
        try {
            result = RunJob(settings, job, context);
        } catch (const std::runtime_error& error) {
            const std::string said = Named(job, error.what());
            throw std::runtime_error(settings.verbose ? FailedLine(job.inName, said) : said);
        }
    }
    if (result.status == JobStatus::kSkipped && !settings.verbose) {
        Warn("tgahost convert: not replacing " + ShownName(job.out) + ": it exists");
    }
    for (const std::string& loss : result.losses)
        Warn("convert", job.inName, loss);
    if (settings.verbose) {
        Error("convert", "",
              result.status == JobStatus::kSkipped ? SkippedLine(job) : ConvertedLine(job));
    }
    return 0;
}

}  // namespace

int RunConvert(const Options& options, const std::vector<std::string>& args) {
    return RunConvertWith(options, args, Kinds());
}

int RunConvertWith(const Options& options, const std::vector<std::string>& args,
                   const std::vector<KindFacts>& kinds) {
    if (WantsHelp(args)) {
        PrintConvertUsage(stdout, kinds);
        return 0;
    }
    ConvertSettings settings;
    settings.kinds = &kinds;
    std::vector<Job> jobs;
    BatchLeftovers leftovers;
    std::string problem = ParseConvertArguments(args, &settings);
    if (problem.empty()) problem = PlanJobs(settings, &jobs, &leftovers);
    if (problem.empty()) problem = CheckOptions(settings, jobs, !settings.directory.empty());
    if (!problem.empty()) return UsageError("convert", problem);
    SetQuiet(settings.quiet);
    // A batch of files that each fail, or of none, has no use for the plug-in.
    std::unique_ptr<Plugin> plugin;
    if (!jobs.empty()) {
        plugin = std::make_unique<Plugin>(options.pluginPath);
        UsePlugin(plugin->entry());
    }
    if (settings.directory.empty()) return RunOne(settings, jobs.front());
    return RunBatch(settings, jobs, leftovers);
}

}  // namespace tgahost::cli
