// The plan of tgahost convert: which file becomes which, the kind of each by its name or by
// --from and --to, and whether the table of kinds lets it be read and written so.
#include <set>

#include "tgahost/cli/commands/convert/Convert.h"
#include "tgahost/cli/system/Files.h"

namespace tgahost::cli {
namespace {

// The kind of a file by --from or --to, else by its name; a problem in words when neither says.
std::string KindOf(const std::string& file, const KindFacts* named, bool output,
                   const std::vector<KindFacts>& kinds, const KindFacts** kind) {
    *kind = named != nullptr ? named : KindOfPath(file, kinds);
    if (*kind != nullptr) return {};
    const char* option = output ? "--to" : "--from";
    if (IsStandardStream(file)) {
        return std::string(output ? "standard output" : "standard input") + " needs " + option +
               " KIND (" + KindNames(output ? KindUse::kWrite : KindUse::kRead, kinds) + ")";
    }
    return (output ? "cannot tell what to write by the name " : "cannot tell the kind of ") + file +
           (output ? "" : " by its name") + "; name it with " + option + " KIND (" +
           KindNames(output ? KindUse::kWrite : KindUse::kRead, kinds) + ")";
}

// Whether the job can be done, by the table of kinds alone; the problem in words when not.
std::string CheckJob(const Job& job, const std::vector<KindFacts>& kinds) {
    const KindFacts& in = *job.inKind;
    const KindFacts& out = *job.outKind;
    if (!in.readable()) {
        return std::string("a ") + in.title + " file cannot be read; read " +
               KindNames(KindUse::kRead, kinds);
    }
    if (!out.writable()) {
        return std::string("a ") + out.title + " file cannot be written; write " +
               KindNames(KindUse::kWrite, kinds);
    }
    if (!in.plugin && !out.plugin) {
        std::string through;
        for (const KindFacts& kind : kinds) {
            if (kind.plugin) through += (through.empty() ? "" : " or ") + FirstExtension(kind);
        }
        return std::string("a ") + in.title + " file converts to " + through + " only";
    }
    return {};
}

}  // namespace

std::string PlanJobs(const ConvertSettings& settings, std::vector<Job>* jobs) {
    const std::vector<KindFacts>& kinds = *settings.kinds;
    const bool batch = !settings.directory.empty();
    if (!batch) {
        if (settings.files.size() != 2) {
            return "convert needs one input and one output file, or -o DIR and files";
        }
        Job job;
        job.in = job.inName = settings.files[0];
        job.out = settings.files[1];
        std::string problem = KindOf(job.in, settings.from, false, kinds, &job.inKind);
        if (problem.empty()) problem = KindOf(job.out, settings.to, true, kinds, &job.outKind);
        if (problem.empty()) problem = CheckJob(job, kinds);
        if (!problem.empty()) return problem;
        jobs->push_back(job);
        return {};
    }
    if (settings.files.empty()) return "-o " + settings.directory + " needs files to convert";
    if (settings.to == nullptr) {
        return "-o DIR needs --to KIND, the kind to write (" + KindNames(KindUse::kWrite, kinds) +
               ")";
    }
    std::set<std::string> outputs;
    for (const std::string& file : settings.files) {
        if (IsStandardStream(file)) return "a batch (-o DIR) takes files, not '-'";
        Job job;
        job.in = job.inName = file;
        job.outKind = settings.to;
        std::string problem = KindOf(file, settings.from, false, kinds, &job.inKind);
        if (problem.empty()) problem = CheckJob(job, kinds);
        if (!problem.empty()) return problem;
        job.out = settings.directory + "/" + Stem(file) + FirstExtension(*settings.to);
        if (!outputs.insert(job.out).second) return "two files would both become " + job.out;
        jobs->push_back(job);
    }
    return {};
}

}  // namespace tgahost::cli
