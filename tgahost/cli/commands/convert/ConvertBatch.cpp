// tgahost convert's batch runner: the files shared out to workers, what each says printed
// above one bar that stands for the batch.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>

#include "tgahost/cli/commands/Messages.h"
#include "tgahost/cli/commands/convert/Convert.h"
#include "tgahost/cli/system/Files.h"
#include "tgahost/cli/system/Interrupt.h"
#include "tgahost/cli/system/Walk.h"
#include "tgahost/cli/system/Warnings.h"

namespace tgahost::cli {
namespace {

// The search resumes after the inserted text, so a replacement that contains `from` is not matched
// again: "a" to "aa" ends after one pass over the original. An empty `from` would be found at
// every position, hence the early return.
void ReplaceAll(std::string* text, const std::string& from, const std::string& to) {
    if (from.empty() || from == to) return;
    for (size_t at = text->find(from); at != std::string::npos; at = text->find(from, at)) {
        text->replace(at, from.size(), to);
        at += to.size();
    }
}

// Only 1 takes the singular, so zero reads "0 files converted".
std::string Count(int count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// A batch: the files are shared out to workers, which take the next one as each finishes. One
// bar stands for the batch; what a file says is printed above it, named.
class Batch {
  public:
    // The jobs are copied because Run takes the clashing ones out of its list; the settings and
    // leftovers are held by reference and must outlive the batch.
    Batch(const ConvertSettings& settings, const std::vector<Job>& jobs,
          const BatchLeftovers& leftovers)
        : settings_(settings), jobs_(jobs), leftovers_(leftovers) {}

    int Run() {
        const auto start = std::chrono::steady_clock::now();
        // The directory is made first, since the next step asks how that very directory treats the
        // case of names.
        MakeDirectories(settings_.directory);
        int clashing = 0;
        std::vector<std::string> clashes =
            SetApartClashes(&jobs_, sys::FoldsCase(settings_.directory), &clashing);
        for (const std::string& line : leftovers_.failures)
            Error("convert", "", line);
        for (const std::string& line : clashes)
            Error("convert", "", line);
        // Clashing jobs and unreadable folders never reach a worker, yet count as failures. With
        // 10 jobs planned, 2 clashing and 1 folder unread, jobs_ keeps 8, setApart is 3, and the
        // totals below say "of 11".
        const int setApart = clashing + int(leftovers_.failures.size());
        // With no jobs left this is 0: no thread is started, and the Work call below returns at
        // once.
        const int workers = std::min<int>(DefaultJobs(settings_), int(jobs_.size()));
        encoderThreads_ = EncoderThreads(DefaultJobs(settings_), workers);
        // The dialog at the terminal has the lines to itself.
        showBar_ = settings_.progress && !settings_.interactive;
        bar_ = std::make_unique<ProgressBar>("converting", showBar_);
        std::vector<std::thread> threads;
        // Counting starts at 1 because the calling thread is a worker too.
        for (int i = 1; i < workers; ++i)
            threads.emplace_back([this] { Work(); });
        Work();
        // Once the threads are joined, the counters can be read without lock_.
        for (std::thread& thread : threads)
            thread.join();
        bar_.reset();
        const int failed = failed_ + setApart;
        if (Stopped()) {
            // What remains after subtraction was never begun: of 10 jobs with 4 converted, 1
            // failed and 2 unfinished, 3 are left. failed_ is used rather than `failed`, as the
            // jobs set apart are no longer in jobs_.
            const int notStarted =
                int(jobs_.size()) - converted_ - failed_ - skipped_ - unfinished_;
            const char* word = Interrupted() ? StoppedWord() : "cancelled";
            Error("convert", "", StoppedSummary(word, converted_, unfinished_, notStarted));
            return Interrupted() ? StoppedExitCode() : kExitCancelled;
        }
        if (sys::ErrorsGoToTerminal() && !Quiet()) {
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            Error("convert", "",
                  BatchSummary(converted_, failed, leftovers_.passedOver, seconds, skipped_));
        } else {
            // Away from a terminal, or with -q, a fully converted batch ends without a line; the
            // count of failures is printed even with -q.
            const std::string of = " of " + std::to_string(jobs_.size() + size_t(setApart));
            if (skipped_ > 0 && !Quiet()) {
                Error("convert", "",
                      std::to_string(skipped_) + of + " files skipped: their outputs exist");
            }
            if (failed > 0) Error("convert", "", std::to_string(failed) + of + " files failed");
        }
        // Skipped files leave the exit code at 0.
        return failed == 0 ? 0 : kExitFailure;
    }

  private:
    // Ctrl-C or SIGTERM, or Cancel in the save-options dialog at the terminal: no file more is
    // begun.
    bool Stopped() const { return Interrupted() || dialogCancelled_; }

    // Each worker runs this loop until the list is used up or the batch stops. The atomic
    // increment gives each index to one worker only, and an index taken just before a stop still
    // counts as not begun.
    void Work() {
        for (size_t next; (next = next_++) < jobs_.size();) {
            if (Stopped()) return;
            const Job& job = jobs_[next];
            ProgressBar quiet("", false);
            // This runs inside RunJob on the worker's own thread and takes lock_, which is not
            // recursive, so Work must not hold lock_ while a job runs.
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
                MakeDirectories(DirectoryOf(job.out));
                JobResult result = RunJob(settings_, job, context);
                skipped = result.status == JobStatus::kSkipped;
                losses = std::move(result.losses);
            } catch (const Cancelled&) {
                // Without an interrupt, the cancel came from the dialog. The flag keeps the other
                // workers from taking another file, while those they are in run on.
                if (!Interrupted()) dialogCancelled_ = true;
                ++unfinished_;
                return;
            } catch (const std::exception& error) {
                // An error that surfaces after an interrupt is counted as unfinished, not reported
                // as a failure of the file.
                if (Interrupted()) {
                    ++unfinished_;
                    return;
                }
                failure = error.what();
            }
            // From here to the end of the pass the lock covers the counters, the bar and the
            // printed lines, so the messages of one file stay together.
            std::lock_guard<std::mutex> hold(lock_);
            ++done_;
            if (skipped) {
                ++skipped_;
            } else if (failure.empty()) {
                ++converted_;
            } else {
                ++failed_;
            }
            if (!failure.empty() || (!losses.empty() && !Quiet())) {
                // The bar's line is cleared for the lines above it, and drawn again after them.
                bar_.reset();
                if (!failure.empty()) Error("convert", "", Named(job, failure));
                for (const std::string& line : losses)
                    Warn("convert", job.inName, line);
                bar_ = std::make_unique<ProgressBar>("converting", showBar_);
            }
            bar_->Show(done_, int64_t(jobs_.size()));
        }
    }

    const ConvertSettings& settings_;
    // Not changed once the workers start, so they read it without lock_.
    std::vector<Job> jobs_;
    const BatchLeftovers& leftovers_;
    int encoderThreads_ = 1;
    bool showBar_ = true;
    std::atomic<size_t> next_{0};
    std::atomic<bool> dialogCancelled_{false};
    // Atomic, as it is raised on paths that do not take lock_.
    std::atomic<int> unfinished_{0};
    std::mutex lock_;
    // Files dealt with in any way: the sum of converted_, failed_ and skipped_.
    int64_t done_ = 0;
    int converted_ = 0;  // under lock_, as failed_ and skipped_ are
    int failed_ = 0;
    int skipped_ = 0;
    std::unique_ptr<ProgressBar> bar_;
};

}  // namespace

// The opened path is first swapped for the name the user knows, so a message about the copy of
// standard input speaks of "standard input". The prefix is added only if neither the input's nor
// the output's name then appears.
std::string Named(const Job& job, const std::string& what) {
    std::string text = what;
    ReplaceAll(&text, job.in, job.inName);
    if (text.find(job.inName) != std::string::npos) return text;
    if (!IsStandardStream(job.out) && text.find(job.out) != std::string::npos) return text;
    return job.inName + ": " + text;
}

// Shares the thread allowance among the files, rounding down but never below 1: 8 jobs over 3
// workers give 2 each, 2 over 8 give 1. A worker count of 0 is treated as 1.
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
        // Rounded to whole seconds before the split, so the seconds part stays below 60: 119.7
        // becomes 120, shown as "2 min 0 s".
        const long whole = long(seconds + 0.5);
        std::snprintf(time, sizeof time, " in %ld min %ld s", whole / 60, whole % 60);
    }
    return line + time;
}

// Parts that are zero are left out: 3 finished, 2 unfinished and 5 not started give "cancelled: 3
// files finished and kept, the 2 unfinished removed, 5 not begun".
std::string StoppedSummary(const char* word, int finished, int unfinished, int notStarted) {
    std::string line = std::string(word) + ": " +
                       Count(finished, "file finished and kept", "files finished and kept");
    if (unfinished == 1) line += ", the unfinished one removed";
    if (unfinished > 1) line += ", the " + std::to_string(unfinished) + " unfinished removed";
    if (notStarted > 0) line += ", " + std::to_string(notStarted) + " not begun";
    return line;
}

}  // namespace tgahost::cli
