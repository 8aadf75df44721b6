// The plan of tgahost convert: which file becomes which, the kind of each by its name or by
// --from and --to, whether the table of kinds lets it be read and written so, and whether an
// output is its own input.
#include <map>

#include "tgahost/cli/commands/convert/Convert.h"
#include "tgahost/cli/system/Files.h"
#include "tgahost/cli/system/ShownNames.h"
#include "tgahost/cli/system/Walk.h"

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
    // An extension of a kind the program does not take is not a kind left unsaid.
    if (const char* title = TitleOfPath(file, kinds)) {
        return ShownName(file) + " names a " + title + " file, which tgahost does not " +
               (output ? "write; it writes " + KindNames(KindUse::kWrite, kinds)
                       : "read; it reads " + KindNames(KindUse::kRead, kinds));
    }
    return (output ? "cannot tell what to write by the name " : "cannot tell the kind of ") +
           ShownName(file) + (output ? "" : " by its name") + "; name it with " + option +
           " KIND (" + KindNames(output ? KindUse::kWrite : KindUse::kRead, kinds) + ")";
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

// A batch's output for `file`: DIR, the folders it lies under in a walk, its name with the
// first extension of --to's kind.
std::string BatchOutput(const ConvertSettings& settings, const std::string& under,
                        const std::string& file) {
    return InFolder(settings.directory, under + Stem(file) + FirstExtension(*settings.to));
}

// What would fail every file of a batch is the command line's fault: --to a kind that is not
// written, or --from a kind that cannot become it.
std::string CheckBatchKinds(const ConvertSettings& settings) {
    const std::vector<KindFacts>& kinds = *settings.kinds;
    if (!settings.to->writable()) {
        return std::string("a ") + settings.to->title + " file cannot be written; write " +
               KindNames(KindUse::kWrite, kinds);
    }
    if (settings.from == nullptr) return {};
    Job job;
    job.inKind = settings.from;
    job.outKind = settings.to;
    return CheckJob(job, kinds);
}

// One input and a folder, as `cp a DIR` takes them: the output is the input's name, with the
// extension of --to's kind, in that folder.
std::string IntoFolder(const ConvertSettings& settings, Job* job) {
    if (settings.to == nullptr) {
        return ShownName(job->out) + " is a folder: give --to KIND, the kind to write into it (" +
               KindNames(KindUse::kWrite, *settings.kinds) + ")";
    }
    if (IsStandardStream(job->in)) {
        return "standard input has no name to give a file in " + ShownName(job->out) +
               "; name the output";
    }
    job->out = InFolder(job->out, Stem(job->in) + FirstExtension(*settings.to));
    return {};
}

}  // namespace

std::string SameFileProblem(const Job& job) {
    if (IsStandardStream(job.in) || IsStandardStream(job.out)) return {};
    sys::FileIdentity in, out;
    if (!sys::IdentityOf(job.in, &in) || !sys::IdentityOf(job.out, &out) || !(in == out)) return {};
    return ShownName(job.inName) + " and " + ShownName(job.out) + " are the same file";
}

std::string PlanJobs(const ConvertSettings& settings, std::vector<Job>* jobs,
                     BatchLeftovers* leftovers) {
    const std::vector<KindFacts>& kinds = *settings.kinds;
    const bool batch = !settings.directory.empty();
    if (!batch) {
        if (settings.files.size() > 2 && sys::IsDirectory(settings.files.back())) {
            return "several files into a folder take -o " + settings.files.back();
        }
        if (settings.files.size() != 2) {
            return "convert needs one input and one output file, or -o DIR and files";
        }
        Job job;
        job.in = job.inName = settings.files[0];
        job.out = settings.files[1];
        std::string problem;
        if (!IsStandardStream(job.out) && sys::IsDirectory(job.out)) {
            problem = IntoFolder(settings, &job);
        }
        if (problem.empty()) problem = KindOf(job.in, settings.from, false, kinds, &job.inKind);
        if (problem.empty()) problem = KindOf(job.out, settings.to, true, kinds, &job.outKind);
        if (problem.empty()) problem = CheckJob(job, kinds);
        if (problem.empty()) problem = SameFileProblem(job);
        if (!problem.empty()) return problem;
        jobs->push_back(job);
        return {};
    }
    if (settings.files.empty())
        return "-o " + ShownName(settings.directory) + " needs files to convert";
    if (settings.to == nullptr) {
        return "-o DIR needs --to KIND, the kind to write (" + KindNames(KindUse::kWrite, kinds) +
               ")";
    }
    if (IsStandardStream(settings.directory)) {
        return "-o takes a folder, not '-': a batch writes files";
    }
    const sys::PathKind at = sys::KindAt(settings.directory);
    if (at != sys::PathKind::kNothing && at != sys::PathKind::kDirectory) {
        return "-o " + ShownName(settings.directory) + " is not a folder";
    }
    std::string problem = CheckBatchKinds(settings);
    if (!problem.empty()) return problem;
    for (const std::string& file : settings.files) {
        if (IsStandardStream(file)) return "a batch (-o DIR) takes files, not '-'";
    }
    // From here on, what is wrong with one file fails that file alone, as a file that cannot be
    // read does.
    BatchLeftovers unused;
    BatchLeftovers& leftOut = leftovers ? *leftovers : unused;
    for (const std::string& file : settings.files) {
        if (sys::IsDirectory(file)) {
            if (settings.recursive) {
                PlanFolder(settings, file, jobs, &leftOut);
            } else {
                leftOut.files.push_back(
                    {file, "is a directory; give -r to convert the files in it"});
            }
            continue;
        }
        Job job;
        job.in = job.inName = file;
        job.outKind = settings.to;
        job.inKind = settings.from != nullptr ? settings.from : KindOfPath(file, kinds);
        if (job.inKind == nullptr) {
            leftOut.files.push_back({file, "cannot tell its kind by its name"});
            continue;
        }
        problem = CheckJob(job, kinds);
        if (!problem.empty()) {
            leftOut.files.push_back({file, problem});
            continue;
        }
        job.out = BatchOutput(settings, "", file);
        jobs->push_back(job);
    }
    return {};
}

void PlanFolder(const ConvertSettings& settings, const std::string& folder, std::vector<Job>* jobs,
                BatchLeftovers* leftovers) {
    const std::vector<KindFacts>& kinds = *settings.kinds;
    // The batch's own directory, when it lies in the tree, holds outputs, not inputs.
    for (const WalkedEntry& entry : WalkFolder(folder, settings.directory)) {
        if (!entry.problem.empty()) {
            leftovers->files.push_back(
                {entry.path,
                 "cannot read the directory " + ShownName(entry.path) + ": " + entry.problem});
            continue;
        }
        Job job;
        job.in = job.inName = entry.path;
        job.inKind = settings.from != nullptr ? settings.from : KindOfPath(entry.path, kinds);
        job.outKind = settings.to;
        if (entry.kind == sys::EntryKind::kLinkToDirectory) {
            leftovers->files.push_back({entry.path, "", PassedOver::kLinkToFolder});
        } else if (entry.kind != sys::EntryKind::kFile) {
            leftovers->files.push_back({entry.path, "", PassedOver::kNotAFile});
        } else if (job.inKind == nullptr || !CheckJob(job, kinds).empty()) {
            leftovers->files.push_back({entry.path, "", PassedOver::kNoKind});
        } else {
            job.out = BatchOutput(settings, entry.under, entry.path);
            jobs->push_back(job);
        }
    }
}

int BatchLeftovers::Failed() const {
    int failed = 0;
    for (const LeftOut& file : files)
        failed += file.failure.empty() ? 0 : 1;
    return failed;
}

int BatchLeftovers::PassedOverCount() const {
    return int(files.size()) - Failed();
}

std::vector<std::string> SetApartClashes(std::vector<Job>* jobs, bool foldCase, int* clashing) {
    // Case is folded for ASCII letters only: the names that the program itself gives its
    // outputs differ from their inputs' in the extension, which is ASCII.
    auto key = [foldCase](std::string out) {
        if (foldCase) {
            for (char& c : out) {
                if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
            }
        }
        return out;
    };
    std::map<std::string, std::vector<size_t>> byOutput;
    for (size_t i = 0; i < jobs->size(); ++i)
        byOutput[key((*jobs)[i].out)].push_back(i);
    std::vector<std::string> lines;
    std::vector<Job> kept;
    *clashing = 0;
    for (size_t i = 0; i < jobs->size(); ++i) {
        const std::vector<size_t>& same = byOutput[key((*jobs)[i].out)];
        if (same.size() < 2) {
            kept.push_back((*jobs)[i]);
            continue;
        }
        ++*clashing;
        if (same.front() != i) continue;  // said once, at the first of them
        std::string names;
        for (size_t k = 0; k < same.size(); ++k) {
            names += k == 0 ? "" : k + 1 == same.size() ? " and " : ", ";
            names += ShownName((*jobs)[same[k]].inName);
        }
        lines.push_back(names + (same.size() == 2 ? " would both become " : " would all become ") +
                        ShownName((*jobs)[i].out) +
                        (same.size() == 2 ? "; neither is converted" : "; none is converted"));
    }
    *jobs = std::move(kept);
    return lines;
}

}  // namespace tgahost::cli
