// tgahost convert's batch runner: the files shared out to workers, what each says printed
// above one bar that stands for the batch.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>

#include "tgahost/cli/commands/convert/Convert.h"
#include "tgahost/cli/system/Files.h"
#include "tgahost/cli/system/Interrupt.h"

namespace tgahost::cli {
namespace {

void ReplaceAll(std::string* text, const std::string& from, const std::string& to) {
    if (from.empty() || from == to) return;
    for (size_t at = text->find(from); at != std::string::npos; at = text->find(from, at)) {
        text->replace(at, from.size(), to);
        at += to.size();
    }
}

// A batch: the files are shared out to workers, which take the next one as each finishes. One
// bar stands for the batch; what a file says is printed above it, named.
class Batch {
  public:
    Batch(const ConvertSettings& settings, const std::vector<Job>& jobs)
        : settings_(settings), jobs_(jobs) {}

    int Run() {
        MakeDirectories(settings_.directory);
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
        if (Interrupted()) throw Cancelled{};
        if (failed_ == 0) return 0;
        std::fprintf(stderr, "tgahost convert: %d of %zu files failed\n", failed_.load(),
                     jobs_.size());
        return kExitFailure;
    }

  private:
    void Work() {
        for (size_t next; (next = next_++) < jobs_.size();) {
            if (Interrupted()) return;
            const Job& job = jobs_[next];
            ProgressBar quiet("", false);
            JobContext context{quiet, {encoderThreads_}};
            std::vector<std::string> said;
            try {
                said = RunJob(settings_, job, context);
            } catch (const Cancelled&) {
                return;
            } catch (const std::exception& error) {
                if (Interrupted()) return;
                ++failed_;
                said = {error.what()};
            }
            std::lock_guard<std::mutex> hold(lock_);
            ++done_;
            if (!said.empty()) {
                // The bar's line is cleared for the lines above it, and drawn again after them.
                bar_.reset();
                for (const std::string& line : said)
                    std::fprintf(stderr, "%s\n", Line(job, line).c_str());
                bar_ = std::make_unique<ProgressBar>("converting", showBar_);
            }
            bar_->Show(done_, int64_t(jobs_.size()));
        }
    }

    const ConvertSettings& settings_;
    const std::vector<Job>& jobs_;
    int encoderThreads_ = 1;
    bool showBar_ = true;
    std::atomic<size_t> next_{0};
    std::atomic<int> failed_{0};
    std::mutex lock_;
    int64_t done_ = 0;
    std::unique_ptr<ProgressBar> bar_;
};

}  // namespace

std::string Named(const Job& job, const std::string& what) {
    std::string text = what;
    ReplaceAll(&text, job.in, job.inName);
    if (text.find(job.inName) != std::string::npos) return text;
    if (!IsStandardStream(job.out) && text.find(job.out) != std::string::npos) return text;
    return job.inName + ": " + text;
}

std::string Line(const Job& job, const std::string& what) {
    return std::string("tgahost convert: ") + Named(job, what);
}

int EncoderThreads(int jobs, int workers) {
    return std::max(1, jobs / std::max(1, workers));
}

int RunBatch(const ConvertSettings& settings, const std::vector<Job>& jobs) {
    return Batch(settings, jobs).Run();
}

}  // namespace tgahost::cli
