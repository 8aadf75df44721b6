// tgahost convert: a TGA file to any kind the program writes through the plug-in's reader, and
// any kind it reads to TGA through the plug-in's writer; one file, a batch into a directory, or
// standard input and output. The kinds and what becomes of each are listed in FileKinds.cpp.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <thread>

#include "tgahost/cli/commands/Commands.h"
#include "tgahost/cli/commands/Refusal.h"
#include "tgahost/cli/commands/ResultText.h"
#include "tgahost/cli/commands/Session.h"
#include "tgahost/cli/pictures/Images.h"
#include "tgahost/cli/pictures/TgaFacts.h"
#include "tgahost/cli/system/Interrupt.h"
#include "tgahost/kit/Read.h"
#include "tgahost/kit/Suppliers.h"
#include "tgahost/kit/UiSuite.h"
#include "tgahost/kit/Write.h"

namespace tgahost::cli {
namespace {

constexpr const char* kCommand = "convert";
constexpr int kMostJobs = 128;

constexpr const char* kUsageHead =
    "usage: tgahost convert [OPTIONS] IN OUT\n"
    "       tgahost convert [OPTIONS] --to KIND -o DIR FILE...\n"
    "\n"
    "Converts IN to OUT, or each FILE to DIR/NAME.EXT (EXT the first extension of KIND, DIR\n"
    "made if missing), several files at once. The kind of each file is the one its extension\n"
    "names unless --from or --to names it; '-' is standard input or output, with the kind named.\n"
    "A TGA file converts to any kind written below, and any kind read converts to TGA.\n"
    "\n"
    "kinds:\n";

constexpr const char* kUsageSave =
    "\n"
    "A save to TGA writes true colour, 24 or 32 bits a pixel, settled by the plug-in's\n"
    "save-options dialog. Grey and indexed images are expanded to RGB and saved as such. The\n"
    "dialog opens on 24 bits for RGB, 32 for RGB and alpha, uncompressed, except that a TGA\n"
    "source keeps its compression (RLE or none) and its depth (16 bits become 24, grey and\n"
    "indexed 24); it is confirmed as it opens unless --bits and --rle or --no-rle click\n"
    "otherwise, or --interactive lets you answer it; Cancel writes nothing.\n"
    "\n"
    "What an output cannot hold (an ICC profile outside PNG, alpha in PPM, a colour map's\n"
    "alpha) is said once on stderr, and the conversion goes on.\n"
    "\n"
    "OUT appears only when it is complete; Ctrl-C (exit code 130) or SIGTERM (143) stops the\n"
    "work and leaves nothing behind.\n"
    "In a batch, a file that fails is named and the others are still converted; the exit code\n"
    "is then 1.\n"
    "\n"
    "options:\n";

struct ConvertSettings {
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

// One option of the command: a flag when `argument` is null, else it takes a value, given as
// --name VALUE or --name=VALUE (-x VALUE or -xVALUE for a short name). `apply` returns what
// was wrong in words, or nothing.
struct ConvertOption {
    const char* name;
    const char* shortName;  // or null
    const char* argument;
    const char* help;
    std::string (*apply)(ConvertSettings& settings, const std::string& value);
};

std::string TakeKind(const std::string& option, const std::string& value, const KindFacts** kind) {
    *kind = KindNamed(value);
    if (*kind == nullptr) return option + " takes " + KindNames(false) + ", not " + value;
    return {};
}

const ConvertOption kConvertOptions[] = {
    {"--from", nullptr, "KIND", "the input's kind, whatever its name says",
     [](ConvertSettings& settings, const std::string& value) {
         return TakeKind("--from", value, &settings.from);
     }},
    {"--to", nullptr, "KIND", "the output's kind, whatever its name says",
     [](ConvertSettings& settings, const std::string& value) {
         return TakeKind("--to", value, &settings.to);
     }},
    {"--output", "-o", "DIR", "convert each FILE into DIR, a batch",
     [](ConvertSettings& settings, const std::string& value) {
         if (value.empty()) return std::string("-o needs a directory");
         settings.directory = value;
         return std::string();
     }},
    {"--jobs", "-j", "N", "files at once, and PNG encoder threads (default: cores)",
     [](ConvertSettings& settings, const std::string& value) {
         size_t end = 0;
         int jobs = 0;
         try {
             jobs = std::stoi(value, &end);
         } catch (const std::exception&) {
             end = 0;
         }
         if (end != value.size() || jobs < 1 || jobs > kMostJobs) {
             return "-j takes a number from 1 to " + std::to_string(kMostJobs) + ", not " + value;
         }
         settings.jobs = jobs;
         return std::string();
     }},
    {"--no-progress", nullptr, nullptr, "draw no progress bar, even on a terminal",
     [](ConvertSettings& settings, const std::string&) {
         settings.progress = false;
         return std::string();
     }},
    {"--bits", nullptr, "24|32", "choose that depth in the save-options dialog",
     [](ConvertSettings& settings, const std::string& value) {
         if (value != "24" && value != "32") return "--bits takes 24 or 32, not " + value;
         settings.bits = value;
         return std::string();
     }},
    {"--rle", nullptr, nullptr, "tick RLE compression in the dialog",
     [](ConvertSettings& settings, const std::string&) {
         if (settings.rle == false) return std::string("give one of --rle and --no-rle");
         settings.rle = true;
         return std::string();
     }},
    {"--no-rle", nullptr, nullptr, "clear RLE compression in the dialog",
     [](ConvertSettings& settings, const std::string&) {
         if (settings.rle == true) return std::string("give one of --rle and --no-rle");
         settings.rle = false;
         return std::string();
     }},
    {"--interactive", nullptr, nullptr, "answer the dialog at the terminal",
     [](ConvertSettings& settings, const std::string&) {
         settings.interactive = true;
         return std::string();
     }},
};

// The options that only a save to TGA can use.
const char* const kSaveOptions[] = {"--bits", "--rle", "--no-rle", "--interactive"};

void PrintUsage(FILE* out) {
    std::fputs(kUsageHead, out);
    for (const KindFacts& kind : Kinds()) {
        std::string names = std::string(kind.name) + "  " + kind.extensions;
        const bool readOnly = !kind.plugin && kind.sink == nullptr;
        std::fprintf(out, "  %-25s %s%s\n", names.c_str(), readOnly ? "read only: " : "",
                     kind.help);
    }
    std::fputs(kUsageSave, out);
    for (const ConvertOption& option : kConvertOptions) {
        std::string name = option.shortName ? std::string(option.shortName) + ", " : "    ";
        name += option.name;
        if (option.argument) name += std::string(" ") + option.argument;
        std::fprintf(out, "  %-20s %s\n", name.c_str(), option.help);
    }
    std::fprintf(out, "  %-20s %s\n", "-h, --help", "this text");
}

// The settings from the command line, or a message in words.
std::string ParseArguments(const std::vector<std::string>& args, ConvertSettings* settings) {
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            settings->files.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        const ConvertOption* found = nullptr;
        std::string name, value;
        bool hasValue = false;
        if (arg[1] == '-') {
            size_t equals = arg.find('=');
            name = arg.substr(0, equals);
            hasValue = equals != std::string::npos;
            if (hasValue) value = arg.substr(equals + 1);
        } else {
            name = arg.substr(0, 2);
            hasValue = arg.size() > 2;
            if (hasValue) value = arg.substr(2);
        }
        for (const ConvertOption& option : kConvertOptions) {
            if (name == option.name || (option.shortName && name == option.shortName)) {
                found = &option;
            }
        }
        if (found == nullptr) return "unknown option " + name;
        if (found->argument != nullptr && !hasValue) {
            if (i + 1 == args.size()) return name + " needs a value: " + found->argument;
            value = args[++i];
        } else if (found->argument == nullptr && hasValue) {
            return name + " takes no value";
        }
        std::string problem = found->apply(*settings, value);
        if (!problem.empty()) return problem;
        settings->given.push_back(name);
    }
    if (settings->interactive && (!settings->bits.empty() || settings->rle)) {
        return "--interactive leaves the dialog to the person: no --bits, --rle or --no-rle";
    }
    return {};
}

// The first option given of those listed, or nothing.
std::string FirstGiven(const ConvertSettings& settings, std::initializer_list<const char*> names) {
    for (const std::string& given : settings.given) {
        for (const char* name : names) {
            if (given == name) return given;
        }
    }
    return {};
}

// One conversion: a file in, a file out, each of a kind. `in` is what is opened, `inName` what
// messages call it (they differ for standard input).
struct Job {
    std::string in, inName, out;
    const KindFacts* inKind = nullptr;
    const KindFacts* outKind = nullptr;
};

// The kind of a file by --from or --to, else by its name; a problem in words when neither says.
std::string KindOf(const std::string& file, const KindFacts* named, bool output,
                   const KindFacts** kind) {
    *kind = named != nullptr ? named : KindOfPath(file);
    if (*kind != nullptr) return {};
    const char* option = output ? "--to" : "--from";
    if (IsStandardStream(file)) {
        return std::string(output ? "standard output" : "standard input") + " needs " + option +
               " KIND (" + KindNames(output) + ")";
    }
    return (output ? "cannot tell what to write by the name " : "cannot tell the kind of ") + file +
           (output ? "" : " by its name") + "; name it with " + option + " KIND (" +
           KindNames(output) + ")";
}

// Whether the job can be done, by the table of kinds alone; the problem in words when not.
std::string CheckJob(const Job& job) {
    const KindFacts& in = *job.inKind;
    const KindFacts& out = *job.outKind;
    if (!out.plugin && out.sink == nullptr) {
        return std::string("a ") + out.title + " file cannot be written; write " + KindNames(true);
    }
    if (!in.plugin && !out.plugin) {
        std::string through;
        for (const KindFacts& kind : Kinds()) {
            if (kind.plugin) through += (through.empty() ? "" : " or ") + FirstExtension(kind);
        }
        return std::string("a ") + in.title + " file converts to " + through + " only";
    }
    return {};
}

// The options given that this conversion cannot use: a problem in words naming the first.
std::string CheckOptions(const ConvertSettings& settings, const std::vector<Job>& jobs,
                         bool batch) {
    bool saves = false, png = false, fromStandardInput = false;
    for (const Job& job : jobs) {
        saves = saves || job.outKind->plugin;
        png = png || job.outKind->png;
        fromStandardInput = fromStandardInput || IsStandardStream(job.inName);
    }
    for (const char* option : kSaveOptions) {
        std::string given = FirstGiven(settings, {option});
        if (!given.empty() && !saves) {
            return given + " applies only to a save to TGA, and this writes " +
                   jobs.front().outKind->title;
        }
    }
    std::string jobsGiven = FirstGiven(settings, {"-j", "--jobs"});
    if (!jobsGiven.empty() && !batch && !png) {
        return jobsGiven + " applies only to a batch (-o DIR) or to a PNG output";
    }
    if (settings.interactive && fromStandardInput) {
        return "--interactive reads its answers from standard input, which '-' takes";
    }
    if (settings.interactive && settings.jobs > 1) {
        return "--interactive answers one dialog at a time: give -j 1 or leave -j out";
    }
    return {};
}

// The jobs that the command line asks for, or a problem in words.
std::string PlanJobs(const ConvertSettings& settings, std::vector<Job>* jobs) {
    const bool batch = !settings.directory.empty();
    if (!batch) {
        if (settings.files.size() != 2) {
            return "convert needs one input and one output file, or -o DIR and files";
        }
        Job job;
        job.in = job.inName = settings.files[0];
        job.out = settings.files[1];
        std::string problem = KindOf(job.in, settings.from, false, &job.inKind);
        if (problem.empty()) problem = KindOf(job.out, settings.to, true, &job.outKind);
        if (problem.empty()) problem = CheckJob(job);
        if (!problem.empty()) return problem;
        jobs->push_back(job);
        return {};
    }
    if (settings.files.empty()) return "-o " + settings.directory + " needs files to convert";
    if (settings.to == nullptr) {
        return "-o DIR needs --to KIND, the kind to write (" + KindNames(true) + ")";
    }
    std::set<std::string> outputs;
    for (const std::string& file : settings.files) {
        if (IsStandardStream(file)) return "a batch (-o DIR) takes files, not '-'";
        Job job;
        job.in = job.inName = file;
        job.outKind = settings.to;
        std::string problem = KindOf(file, settings.from, false, &job.inKind);
        if (problem.empty()) problem = CheckJob(job);
        if (!problem.empty()) return problem;
        job.out = settings.directory + "/" + Stem(file) + FirstExtension(*settings.to);
        if (!outputs.insert(job.out).second) return "two files would both become " + job.out;
        jobs->push_back(job);
    }
    return {};
}

// Only one thread at a time may be inside the plug-in, which keeps module-wide state between
// its selectors: every call goes through this entry point, under one lock, and the options
// step holds it across both of its selectors.
FilterMainProc pluginEntry = nullptr;

std::recursive_mutex& PluginLock() {
    static std::recursive_mutex lock;
    return lock;
}

int SerialEntry(int16_t selector, tga::HostFormatRecord* record, intptr_t* dataSlot,
                int16_t* resultSlot) {
    std::lock_guard<std::recursive_mutex> hold(PluginLock());
    return pluginEntry(selector, record, dataSlot, resultSlot);
}

// What the host knows of a TGA source from its header: whether it is compressed, and whether
// its colour map holds alpha, which the host's palette cannot take.
struct TgaSourceFacts {
    bool rle = false;
    bool mapAlpha = false;
};

TgaSourceFacts LookAtTga(sys::File file) {
    TgaSourceFacts facts;
    std::optional<TgaHeader> header = ReadTgaHeader(file);
    if (!header) return facts;
    facts.rle = header->rle();
    const bool mapped = header->kind() == 1;
    facts.mapAlpha = mapped && (header->mapEntryBits == 32 ||
                                (header->mapEntryBits == 16 && header->alphaBits() > 0));
    return facts;
}

// Whether a PNG file carries an ICC profile: an iCCP chunk before its image data. A pipe is
// not looked into, since what is read from it is gone for the decoder.
bool PngHoldsProfile(const std::string& path) {
    if (!sys::IsPlainFile(path)) return false;
    InputFile in(path);
    uint64_t offset = 8;  // the signature
    for (int chunk = 0; chunk < 1000; ++chunk) {
        uint8_t head[8];
        if (sys::ReadAt(in.file(), head, sizeof head, offset) != int64_t(sizeof head)) break;
        const uint32_t length =
            uint32_t(head[0]) << 24 | uint32_t(head[1]) << 16 | uint32_t(head[2]) << 8 | head[3];
        const std::string type(reinterpret_cast<const char*>(head + 4), 4);
        if (type == "iCCP") return true;
        if (type == "IDAT" || type == "IEND") break;
        offset += 12 + uint64_t(length);
    }
    return false;
}

constexpr const char* kMapAlphaLost =
    "the colour map's alpha is left out: the host's palette "
    "holds red, green and blue only";

// How a job runs: its progress display, and the threads its PNG encoder may use.
struct JobContext {
    ProgressBar& progress;
    SinkSettings sink;
};

// A TGA file out through the reader into a picture file. Returns what could not be carried.
std::vector<std::string> Export(const Job& job, const JobContext& context) {
    CheckTgaInput(job.in);
    InputFile in(job.in);
    std::vector<std::string> losses;
    if (LookAtTga(in.file()).mapAlpha) losses.push_back(kMapAlphaLost);
    OutputFile out(job.out);
    std::unique_ptr<ImageSink> sink =
        job.outKind->sink(job.outKind->kind, out, context.progress, context.sink);
    Host host(SerialEntry);
    ConnectHost(host, context.progress, [&sink] { return sink->failed(); });
    Instance instance;
    int16_t result = ReadImage(host, instance, in.file(), *sink, nullptr);
    host.Release(instance);
    Document document;
    KeepOptions(host, document);
    EndSession(host, document);
    if (Interrupted()) throw Cancelled{};
    if (sink->failed()) throw std::runtime_error(sink->failure());
    CheckTgaRead(result, job.in, in.file());
    sink->Finish();
    out.Commit();
    losses.insert(losses.end(), sink->losses().begin(), sink->losses().end());
    return losses;
}

// The host's options step before a save: the plug-in's dialog, answered by the choices on the
// command line or by the person at the terminal, settles the depth and RLE in the document's
// info record. The source's rows are RGB (or RGB and alpha) whatever it stores, and the host
// presents it as such, so the dialog is shown for grey and indexed pictures too. A TGA source
// keeps its compression unless the command line says otherwise: the host ticks the box.
void PrepareSave(Host& host, Document& document, const ConvertSettings& settings,
                 const ImageSource& source, std::optional<bool> sourceRle) {
    std::unique_ptr<kryui::pixkit::SupplierInterface> supplier;
    ScriptedSupplier* scripted = nullptr;
    if (settings.interactive) {
        supplier = std::make_unique<TerminalSupplier>(std::cin, std::cerr);
    } else {
        std::vector<ScriptedChoice> choices;
        if (!settings.bits.empty()) choices.push_back({settings.bits + " bits/pixel"});
        std::optional<bool> rle = settings.rle ? settings.rle : sourceRle;
        if (rle) choices.push_back({"rle", *rle});
        supplier = std::make_unique<ScriptedSupplier>(std::move(choices), true);
        scripted = static_cast<ScriptedSupplier*>(supplier.get());
    }
    int16_t result;
    {
        std::lock_guard<std::recursive_mutex> hold(PluginLock());
        LendOptions(host, document);
        Instance instance;
        result = RunOptions(host, instance, *supplier, {kColorModeRgb, source.info.channels});
        host.Release(instance);
        KeepOptions(host, document);
    }
    if (scripted != nullptr && !scripted->problems().empty()) {
        throw std::runtime_error("the save-options dialog: " + scripted->problems().front());
    }
    if (result == kErrUserCanceled) {
        EndSession(host, document);
        throw Cancelled{};
    }
    CheckResult(result, "the save options");
}

// Any picture in through the writer into a TGA file. A TGA source is read first, which leaves
// its info record in the options handle for the save, as the host keeps it with a document.
std::vector<std::string> Save(const ConvertSettings& settings, const Job& job,
                              const JobContext& context) {
    OutputFile out(job.out);
    ProgressBar& progress = context.progress;
    progress.SetLabel(job.inKind->plugin ? "reading" : "saving");
    Host host(SerialEntry);
    Document document;
    std::unique_ptr<SpoolSink> spool;
    std::unique_ptr<ImageSource> source;
    std::optional<bool> sourceRle;
    std::vector<std::string> losses;
    if (job.inKind->plugin) {
        CheckTgaInput(job.in);
        InputFile in(job.in);
        const TgaSourceFacts facts = LookAtTga(in.file());
        sourceRle = facts.rle;
        if (facts.mapAlpha) losses.push_back(kMapAlphaLost);
        spool = MakeSpoolSink(out.workDirectory());
        ConnectHost(host, progress, [&spool] { return spool->failed(); });
        Instance instance;
        int16_t result = ReadImage(host, instance, in.file(), *spool, nullptr);
        host.Release(instance);
        KeepOptions(host, document);
        if (Interrupted()) throw Cancelled{};
        if (spool->failed()) throw std::runtime_error(spool->failure());
        CheckTgaRead(result, job.in, in.file());
        spool->Finish();
        losses.insert(losses.end(), spool->losses().begin(), spool->losses().end());
        source = spool->Source();
        progress.SetLabel("saving");
    } else {
        if (job.inKind->png && PngHoldsProfile(job.in)) {
            losses.push_back("the ICC profile is left out: the plug-in writes none into TGA files");
        }
        source = job.inKind->source(job.inKind->kind, job.in, out.workDirectory(), progress);
    }
    PrepareSave(host, document, settings, *source, sourceRle);
    ConnectHost(host, progress, [&source] { return source->failed(); });
    Instance instance;
    int16_t result = WriteImage(host, instance, out.file(), source->info, *source, document);
    host.Release(instance);
    EndSession(host, document);
    if (Interrupted()) throw Cancelled{};
    if (source->failed()) throw std::runtime_error(source->failure());
    CheckResult(result, "cannot save " + out.path());
    out.Commit();
    return losses;
}

std::vector<std::string> RunJob(const ConvertSettings& settings, const Job& job,
                                const JobContext& context) {
    if (job.outKind->plugin) return Save(settings, job, context);
    return Export(job, context);
}

void ReplaceAll(std::string* text, const std::string& from, const std::string& to) {
    if (from.empty() || from == to) return;
    for (size_t at = text->find(from); at != std::string::npos; at = text->find(from, at)) {
        text->replace(at, from.size(), to);
        at += to.size();
    }
}

// What a conversion says, with the file it concerns named: "IN: WHAT", unless WHAT names it.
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

// The threads for the encoder of each file when `workers` files are converted at once.
int EncoderThreads(int jobs, int workers) {
    return std::max(1, jobs / std::max(1, workers));
}

int DefaultJobs(const ConvertSettings& settings) {
    if (settings.jobs > 0) return settings.jobs;
    if (settings.interactive) return 1;
    const unsigned cores = std::thread::hardware_concurrency();
    return int(std::clamp(cores, 1u, unsigned(kMostJobs)));
}

int RunOne(const ConvertSettings& settings, Job job) {
    std::unique_ptr<StandardInputCopy> copy;
    if (IsStandardStream(job.in)) {
        copy = std::make_unique<StandardInputCopy>();
        job.in = copy->path();
        job.inName = "standard input";
    }
    std::vector<std::string> losses;
    {
        ProgressBar progress("reading", settings.progress);
        JobContext context{progress, {EncoderThreads(DefaultJobs(settings), 1)}};
        try {
            losses = RunJob(settings, job, context);
        } catch (const std::runtime_error& error) {
            throw std::runtime_error(Named(job, error.what()));
        }
    }
    for (const std::string& loss : losses)
        std::fprintf(stderr, "%s\n", Line(job, loss).c_str());
    return 0;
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

int RunConvert(const Options& options, const std::vector<std::string>& args) {
    if (WantsHelp(args)) {
        PrintUsage(stdout);
        return 0;
    }
    ConvertSettings settings;
    std::vector<Job> jobs;
    std::string problem = ParseArguments(args, &settings);
    if (problem.empty()) problem = PlanJobs(settings, &jobs);
    if (problem.empty()) problem = CheckOptions(settings, jobs, !settings.directory.empty());
    if (!problem.empty()) return UsageError(kCommand, problem);
    Plugin plugin(options.pluginPath);
    pluginEntry = plugin.entry();
    if (settings.directory.empty()) return RunOne(settings, jobs.front());
    return Batch(settings, jobs).Run();
}

}  // namespace tgahost::cli
