// tgahost convert's batch runner: the files shared out to workers, what each says printed
// above one bar that stands for the batch.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "tgahost/cli/commands/Messages.h"
#include "tgahost/cli/commands/convert/Convert.h"
#include "tgahost/cli/system/Files.h"
#include "tgahost/cli/system/Interrupt.h"
#include "tgahost/cli/system/ShownNames.h"
#include "tgahost/cli/system/Walk.h"
#include "tgahost/cli/system/Warnings.h"

namespace tgahost::cli {
namespace {

void ReplaceAll(std::string* text, const std::string& from, const std::string& to) {
    if (from.empty() || from == to) return;
    for (size_t at = text->find(from); at != std::string::npos; at = text->find(from, at)) {
        text->replace(at, from.size(), to);
        at += to.size();
    }
}

std::string Count(int count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The nearest folder that exists at or above `path`: where a folder not yet made would be.
std::string NearestFolder(std::string path) {
    while (!sys::IsDirectory(path)) {
        const std::string parent = DirectoryOf(path);
        if (parent == path) break;
        path = parent;
    }
    return path;
}

// A batch: the files are shared out to workers, which take the next one as each finishes. One
// bar stands for the batch; what a file says is printed above it, named.
class Batch {
  public:
    Batch(const ConvertSettings& settings, const std::vector<Job>& jobs,
          const BatchLeftovers& leftovers)
        : settings_(settings), jobs_(jobs), leftovers_(leftovers) {}

    int Run() {
        const auto start = std::chrono::steady_clock::now();
        // DIR is made only when a file goes into it; where it is not there yet, the folder it
        // will be made in tells whether case tells names apart.
        int clashing = 0;
        std::vector<std::string> clashes =
            SetApartClashes(&jobs_, sys::FoldsCase(NearestFolder(settings_.directory)), &clashing);
        for (const LeftOut& file : leftovers_.files) {
            if (!file.failure.empty()) {
                if (settings_.verbose) {
                    Error("convert", "", FailedLine(file.path, file.failure));
                } else {
                    Error("convert", file.path, file.failure);
                }
            } else if (settings_.verbose) {
                Error("convert", "",
                      "passed over " + ShownName(file.path) + ": " +
                          PassedOverReason(file.why, *settings_.to));
            }
        }
        for (const std::string& line : clashes)
            Error("convert", "", line);
        const int setApart = clashing + leftovers_.Failed();
        const int workers = std::min<int>(DefaultJobs(settings_), int(jobs_.size()));
        encoderThreads_ = EncoderThreads(DefaultJobs(settings_), workers);
        // The dialog at the terminal has the lines to itself.
        showBar_ = settings_.progress && !settings_.interactive;
        bar_ = std::make_unique<ProgressBar>("converting", showBar_);
        std::vector<std::thread> threads;
        for (int i = 1; i < workers; ++i)
            threads.emplace_back([this] { Work(); });
        Work();
        for (std::thread& thread : threads)
            thread.join();
        bar_.reset();
        RemoveFoldersLeftEmpty();
        const int failed = failed_ + setApart;
        if (Stopped()) {
            const int notStarted =
                int(jobs_.size()) - converted_ - failed_ - skipped_ - unfinished_;
            const char* word = Interrupted() ? StoppedWord() : "cancelled";
            Error("convert", "", StoppedSummary(word, converted_, unfinished_, notStarted));
            return Interrupted() ? StoppedExitCode() : kExitCancelled;
        }
        const int passedOver = leftovers_.PassedOverCount();
        // A batch that converts nothing says why, wherever its errors go.
        if (converted_ == 0 && skipped_ == 0 && !Quiet()) {
            if (passedOver > 0) {
                Error("convert", "", PassedOverLine(leftovers_, *settings_.to));
            } else if (failed == 0) {
                Error("convert", "", "nothing to convert: the folders given hold no files");
            }
        }
        if (sys::ErrorsGoToTerminal() && !Quiet()) {
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            Error("convert", "", BatchSummary(converted_, failed, passedOver, seconds, skipped_));
        } else {
            const std::string of = " of " + std::to_string(jobs_.size() + size_t(setApart));
            if (skipped_ > 0 && !Quiet()) {
                Error("convert", "",
                      std::to_string(skipped_) + of + " files skipped: their outputs exist");
            }
            if (failed > 0) Error("convert", "", std::to_string(failed) + of + " files failed");
        }
        return failed == 0 ? 0 : kExitFailure;
    }

  private:
    // Ctrl-C or SIGTERM, or Cancel in the save-options dialog at the terminal: no file more is
    // begun.
    bool Stopped() const { return Interrupted() || dialogCancelled_; }

    // Makes the folders of an output that are missing, and notes them, so that those that are
    // still empty when the batch ends (each of whose files failed or was stopped) are removed
    // again: a folder of outputs is left only with something in it.
    void MakeFolders(const std::string& folder) {
        std::vector<std::string> missing;
        for (std::string at = folder; !sys::IsDirectory(at);) {
            missing.push_back(at);
            const std::string parent = DirectoryOf(at);
            if (parent == at) break;
            at = parent;
        }
        {
            std::lock_guard<std::mutex> hold(lock_);
            made_.insert(missing.begin(), missing.end());
        }
        MakeDirectories(folder);
    }

    // Only the folders that the batch made, and only where nothing is in them; a folder below
    // another is the longer path, and goes first.
    void RemoveFoldersLeftEmpty() {
        std::vector<std::string> made(made_.begin(), made_.end());
        std::sort(made.begin(), made.end(),
                  [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
        for (const std::string& folder : made)
            sys::RemoveEmptyDirectory(folder);
    }

    void Work() {
        for (size_t next; (next = next_++) < jobs_.size();) {
            if (Stopped()) return;
            const Job& job = jobs_[next];
            ProgressBar quiet("", false);
            JobContext context{quiet, {encoderThreads_}, [this](const std::string& line) {
                                   std::lock_guard<std::mutex> hold(lock_);
                                   bar_.reset();
                                   Warn("convert", "", line);
                                   bar_ = std::make_unique<ProgressBar>("converting", showBar_);
                               }};
            std::vector<std::string> losses;
            std::string failure;
            bool skipped = false;  // -n kept the file at its output
            try {
                // A file from below a folder goes to the same folder below the batch's.
                MakeFolders(DirectoryOf(job.out));
                JobResult result = RunJob(settings_, job, context);
                skipped = result.status == JobStatus::kSkipped;
                losses = std::move(result.losses);
            } catch (const Cancelled&) {
                if (!Interrupted()) dialogCancelled_ = true;
                ++unfinished_;
                return;
            } catch (const std::exception& error) {
                if (Interrupted()) {
                    ++unfinished_;
                    return;
                }
                failure = error.what();
            }
            std::lock_guard<std::mutex> hold(lock_);
            ++done_;
            if (skipped) {
                ++skipped_;
            } else if (failure.empty()) {
                ++converted_;
            } else {
                ++failed_;
            }
            if (!failure.empty() || (!losses.empty() && !Quiet()) || settings_.verbose) {
                // The bar's line is cleared for the lines above it, and drawn again after them.
                bar_.reset();
                if (!failure.empty()) {
                    const std::string said = Named(job, failure);
                    Error("convert", "", settings_.verbose ? FailedLine(job.inName, said) : said);
                }
                for (const std::string& line : losses)
                    Warn("convert", job.inName, line);
                if (settings_.verbose && failure.empty()) {
                    Error("convert", "", skipped ? SkippedLine(job) : ConvertedLine(job));
                }
                bar_ = std::make_unique<ProgressBar>("converting", showBar_);
            }
            bar_->Show(done_, int64_t(jobs_.size()));
        }
    }

    const ConvertSettings& settings_;
    std::vector<Job> jobs_;
    const BatchLeftovers& leftovers_;
    int encoderThreads_ = 1;
    bool showBar_ = true;
    std::atomic<size_t> next_{0};
    std::atomic<bool> dialogCancelled_{false};
    std::atomic<int> unfinished_{0};
    std::mutex lock_;
    int64_t done_ = 0;
    int converted_ = 0;  // under lock_, as failed_ and skipped_ are
    int failed_ = 0;
    int skipped_ = 0;
    std::set<std::string> made_;  // under lock_: the folders that the batch made
    std::unique_ptr<ProgressBar> bar_;
};

}  // namespace

std::string Named(const Job& job, const std::string& what) {
    // The text shows its names as messages show them.
    const std::string inName = ShownName(job.inName);
    std::string text = what;
    ReplaceAll(&text, ShownName(job.in), inName);
    if (text.find(inName) != std::string::npos) return text;
    if (!IsStandardStream(job.out) && text.find(ShownName(job.out)) != std::string::npos) {
        return text;
    }
    return inName + ": " + text;
}

int EncoderThreads(int jobs, int workers) {
    return std::max(1, jobs / std::max(1, workers));
}

int RunBatch(const ConvertSettings& settings, const std::vector<Job>& jobs,
             const BatchLeftovers& leftovers) {
    return Batch(settings, jobs, leftovers).Run();
}

std::string BatchSummary(int converted, int failed, int passedOver, double seconds, int skipped) {
    std::string line = Count(converted, "file converted", "files converted");
    if (failed > 0) line += ", " + std::to_string(failed) + " failed";
    if (skipped > 0) line += ", " + std::to_string(skipped) + " skipped (-n)";
    if (passedOver > 0) line += ", " + std::to_string(passedOver) + " passed over";
    char time[64];
    if (seconds < 60) {
        std::snprintf(time, sizeof time, " in %.1f s", seconds);
    } else {
        const long whole = long(seconds + 0.5);
        std::snprintf(time, sizeof time, " in %ld min %ld s", whole / 60, whole % 60);
    }
    return line + time;
}

std::string PassedOverReason(PassedOver why, const KindFacts& to) {
    switch (why) {
        case PassedOver::kLinkToFolder:
            return "a link to a folder, which a walk does not follow";
        case PassedOver::kNotAFile:
            return "not a plain file";
        case PassedOver::kNoKind:
            break;
    }
    return std::string("not of a kind that becomes ") + to.name;
}

std::string PassedOverLine(const BatchLeftovers& leftovers, const KindFacts& to) {
    int noKind = 0, links = 0, others = 0;
    for (const LeftOut& file : leftovers.files) {
        if (!file.failure.empty()) continue;
        switch (file.why) {
            case PassedOver::kNoKind:
                ++noKind;
                break;
            case PassedOver::kLinkToFolder:
                ++links;
                break;
            case PassedOver::kNotAFile:
                ++others;
                break;
        }
    }
    const int all = noKind + links + others;
    std::string line = Count(all, "file", "files") + " passed over: ";
    const std::string kind = std::string("a kind that becomes ") + to.name;
    if (noKind == all) return line + (all == 1 ? "it is not " : "none is ") + kind;
    if (links == all) {
        return line + (all == 1 ? "a link to a folder" : "links to folders") +
               ", which a walk does not follow";
    }
    if (others == all) return line + (all == 1 ? "it is not" : "none is") + " a plain file";
    std::vector<std::string> parts;
    if (noKind > 0) parts.push_back(std::to_string(noKind) + " not of " + kind);
    if (links > 0) {
        parts.push_back(Count(links, "link to a folder", "links to folders") + " (not followed)");
    }
    if (others > 0) parts.push_back(Count(others, "not a plain file", "not plain files"));
    for (size_t i = 0; i < parts.size(); ++i)
        line += (i == 0 ? "" : ", ") + parts[i];
    return line;
}

std::string ConvertedLine(const Job& job) {
    return "converted " + ShownName(job.inName) + " \xE2\x86\x92 " +
           ShownName(job.out);  // U+2192, an arrow, in UTF-8
}

std::string SkippedLine(const Job& job) {
    return "skipped " + ShownName(job.inName) + ": " + ShownName(job.out) + " exists (-n)";
}

std::string FailedLine(const std::string& in, const std::string& why) {
    const std::string named = ShownName(in) + ": ";
    return "failed " + named + (why.rfind(named, 0) == 0 ? why.substr(named.size()) : why);
}

std::string StoppedSummary(const char* word, int finished, int unfinished, int notStarted) {
    std::string line = std::string(word) + ": " +
                       Count(finished, "file finished and kept", "files finished and kept");
    if (unfinished == 1) line += ", the unfinished one removed";
    if (unfinished > 1) line += ", the " + std::to_string(unfinished) + " unfinished removed";
    if (notStarted > 0) line += ", " + std::to_string(notStarted) + " not begun";
    return line;
}

}  // namespace tgahost::cli
