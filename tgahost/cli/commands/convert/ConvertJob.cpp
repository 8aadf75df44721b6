// One conversion through the plug-in: a TGA file read out into a picture file by the program's
// sink, or any picture saved to TGA from the program's source (a TGA source read into a spool
// first).
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>

#include "tgahost/cli/commands/Messages.h"
#include "tgahost/cli/commands/Refusal.h"
#include "tgahost/cli/commands/Session.h"
#include "tgahost/cli/commands/convert/Convert.h"
#include "tgahost/cli/formats/png/PngFiles.h"
#include "tgahost/cli/formats/tga/TgaFacts.h"
#include "tgahost/cli/formats/tga/TgaSpool.h"
#include "tgahost/cli/system/Interrupt.h"
#include "tgahost/kit/Read.h"
#include "tgahost/kit/Suppliers.h"
#include "tgahost/kit/UiSuite.h"
#include "tgahost/kit/Write.h"

namespace tgahost::cli {
namespace {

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

constexpr const char* kMapAlphaLost =
    "the colour map's alpha is left out: the host's palette "
    "holds red, green and blue only";

// The output, made as the command line says of a file already there; one written over in place
// is said before the work, since a failure now leaves it broken.
std::unique_ptr<OutputFile> MakeOutput(const ConvertSettings& settings, const Job& job,
                                       const JobContext& context) {
    auto out = std::make_unique<OutputFile>(job.out, !settings.noClobber, settings.force);
    if (out->inPlace()) {
        const std::string line = "writing over " + job.out +
                                 " in place, as its folder cannot take a new file: a failure "
                                 "now leaves it broken";
        if (context.warn) {
            context.warn(line);
        } else {
            context.progress.Clear();
            Warn("convert", "", line);
        }
    }
    return out;
}

// A TGA file out through the reader into a picture file. Returns what could not be carried.
JobResult Export(const ConvertSettings& settings, const Job& job, const JobContext& context) {
    CheckTgaInput(job.in);
    InputFile in(job.in);
    JobResult done;
    std::vector<std::string>& losses = done.losses;
    if (LookAtTga(in.file()).mapAlpha) losses.push_back(kMapAlphaLost);
    std::unique_ptr<OutputFile> output = MakeOutput(settings, job, context);
    OutputFile& out = *output;
    std::unique_ptr<ImageSink> sink =
        job.outKind->sink(job.outKind->kind, out, context.progress, context.sink);
    Host host(SerialEntry);
    ConnectHost(host, context.progress, [&sink] { return sink->failed(); });
    Instance instance;
    int16_t result = ReadImage(host, instance, in.file(), *sink, nullptr);
    host.Release(instance);
    Document document;
    KeepOptions(host, document);
    const std::string left = EndSession(host, document);
    if (!left.empty()) losses.push_back(left);
    if (Interrupted()) throw Cancelled{};
    if (sink->failed()) throw std::runtime_error(sink->failure());
    CheckTgaRead(result, job.in, in.file());
    sink->Finish();
    if (!out.Commit()) return {JobStatus::kSkipped, {}};
    losses.insert(losses.end(), sink->losses().begin(), sink->losses().end());
    return done;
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
        (void)EndSession(host, document);
        throw Cancelled{};
    }
    CheckResult(result, "the save options");
}

// Any picture in through the writer into a TGA file. A TGA source is read first, which leaves
// its info record in the options handle for the save, as the host keeps it with a document.
JobResult Save(const ConvertSettings& settings, const Job& job, const JobContext& context) {
    std::unique_ptr<OutputFile> output = MakeOutput(settings, job, context);
    OutputFile& out = *output;
    ProgressBar& progress = context.progress;
    progress.SetLabel(job.inKind->plugin ? "reading" : "saving");
    Host host(SerialEntry);
    Document document;
    std::unique_ptr<SpoolSink> spool;
    std::unique_ptr<ImageSource> source;
    std::optional<bool> sourceRle;
    JobResult done;
    std::vector<std::string>& losses = done.losses;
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
    // The dialog at the terminal starts on a clear line, not after the bar of the read.
    if (settings.interactive) progress.Clear();
    PrepareSave(host, document, settings, *source, sourceRle);
    ConnectHost(host, progress, [&source] { return source->failed(); });
    Instance instance;
    int16_t result = WriteImage(host, instance, out.file(), source->info, *source, document);
    host.Release(instance);
    const std::string left = EndSession(host, document);
    if (!left.empty()) losses.push_back(left);
    if (Interrupted()) throw Cancelled{};
    if (source->failed()) throw std::runtime_error(source->failure());
    if (result == kErrIo) {
        // The plug-in's code says only that a write failed; the system may say why.
        const std::string why = out.WhyWritesFail();
        if (!why.empty()) {
            throw std::runtime_error("cannot write " + out.writtenName() + ": " + why + " (" +
                                     std::to_string(result) + ")");
        }
    }
    CheckResult(result, "cannot save " + out.path());
    if (!out.Commit()) return {JobStatus::kSkipped, {}};
    return done;
}

}  // namespace

void UsePlugin(FilterMainProc entry) {
    pluginEntry = entry;
}

JobResult RunJob(const ConvertSettings& settings, const Job& job, const JobContext& context) {
    CheckNotDirectory(job.in);
    // What is at the output is settled before anything is read.
    const std::string sameFile = SameFileProblem(job);
    if (!sameFile.empty()) throw std::runtime_error(sameFile);
    if (OutputIsKept(job.out, !settings.noClobber, settings.force))
        return {JobStatus::kSkipped, {}};
    if (job.outKind->plugin) return Save(settings, job, context);
    return Export(settings, job, context);
}

}  // namespace tgahost::cli
