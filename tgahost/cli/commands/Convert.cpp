// tgahost convert: a TGA file to PNG, PAM, PPM or PGM through the plug-in's reader, and a PNG,
// PAM, PPM, PGM or TGA file to TGA through its writer.
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>

#include "tgahost/cli/commands/Commands.h"
#include "tgahost/cli/commands/Refusal.h"
#include "tgahost/cli/commands/ResultText.h"
#include "tgahost/cli/commands/Session.h"
#include "tgahost/cli/pictures/Images.h"
#include "tgahost/cli/system/Interrupt.h"
#include "tgahost/kit/Read.h"
#include "tgahost/kit/Suppliers.h"
#include "tgahost/kit/UiSuite.h"
#include "tgahost/kit/Write.h"

namespace tgahost::cli {
namespace {

constexpr const char* kUsageHead =
    "usage: tgahost convert [OPTIONS] IN OUT\n"
    "\n"
    "Converts IN to OUT, each of the kind its extension names:\n"
    "  a TGA file (.tga, .vda, .icb, .vst), read through the plug-in, to .png, .pam, .ppm or\n"
    "  .pgm: grey stays grey, indexed colour becomes a PNG palette (RGB in PAM and PPM), alpha\n"
    "  is kept in PNG and PAM, and an ICC profile goes into the PNG;\n"
    "  a .png, .pam, .ppm, .pgm or .tga file to .tga, written through the plug-in as true\n"
    "  colour (grey and indexed images are expanded to RGB first). A .pnm file is read as the\n"
    "  PGM, PPM or PAM it holds.\n"
    "\n"
    "Before a save to TGA the plug-in's save-options dialog settles the depth and RLE: it opens\n"
    "on 24 bits for 3 channels, 32 for 4, with RLE as the source's record holds it, and is\n"
    "confirmed as it opens unless --bits and --rle or --no-rle click otherwise, or --interactive\n"
    "lets you answer it; Cancel writes nothing. Grey and indexed sources without alpha have no\n"
    "dialog and save at 24 bits, uncompressed.\n"
    "\n"
    "OUT appears only when it is complete; Ctrl-C stops the work and leaves nothing behind.\n"
    "\n"
    "options:\n";

struct ConvertSettings {
    std::string in;
    std::string out;
    bool progress = true;
    // The answers to the plug-in's save-options dialog.
    std::string bits;         // "24" or "32"; empty: as preset
    std::optional<bool> rle;  // empty: as preset
    bool interactive = false;
};

// One option of the command: a flag when `argument` is null, else it takes a value, given as
// --name VALUE or --name=VALUE. `apply` returns what was wrong in words, or nothing.
struct ConvertOption {
    const char* name;
    const char* argument;
    const char* help;
    std::string (*apply)(ConvertSettings& settings, const std::string& value);
};

const ConvertOption kConvertOptions[] = {
    {"--no-progress", nullptr, "draw no progress bar, even on a terminal",
     [](ConvertSettings& settings, const std::string&) {
         settings.progress = false;
         return std::string();
     }},
    {"--bits", "24|32", "choose that depth in the save-options dialog",
     [](ConvertSettings& settings, const std::string& value) {
         if (value != "24" && value != "32") return "--bits takes 24 or 32, not " + value;
         settings.bits = value;
         return std::string();
     }},
    {"--rle", nullptr, "tick RLE compression in the dialog",
     [](ConvertSettings& settings, const std::string&) {
         if (settings.rle == false) return std::string("give one of --rle and --no-rle");
         settings.rle = true;
         return std::string();
     }},
    {"--no-rle", nullptr, "clear RLE compression in the dialog",
     [](ConvertSettings& settings, const std::string&) {
         if (settings.rle == true) return std::string("give one of --rle and --no-rle");
         settings.rle = false;
         return std::string();
     }},
    {"--interactive", nullptr, "answer the dialog at the terminal",
     [](ConvertSettings& settings, const std::string&) {
         settings.interactive = true;
         return std::string();
     }},
};

void PrintUsage(FILE* out) {
    std::fputs(kUsageHead, out);
    for (const ConvertOption& option : kConvertOptions) {
        std::string name =
            std::string(option.name) + (option.argument ? std::string(" ") + option.argument : "");
        std::fprintf(out, "  %-16s %s\n", name.c_str(), option.help);
    }
    std::fprintf(out, "  %-16s %s\n", "-h, --help", "this text");
}

// The settings from the command line, or a message in words.
std::string ParseArguments(const std::vector<std::string>& args, ConvertSettings* settings) {
    std::vector<std::string> files;
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            files.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        size_t equals = arg.find('=');
        std::string name = arg.substr(0, equals);
        const ConvertOption* found = nullptr;
        for (const ConvertOption& option : kConvertOptions) {
            if (name == option.name) found = &option;
        }
        if (found == nullptr) return "unknown option " + name;
        std::string value;
        if (found->argument != nullptr && equals != std::string::npos) {
            value = arg.substr(equals + 1);
        } else if (found->argument != nullptr) {
            if (i + 1 == args.size()) return name + " needs a value: " + found->argument;
            value = args[++i];
        } else if (equals != std::string::npos) {
            return name + " takes no value";
        }
        std::string problem = found->apply(*settings, value);
        if (!problem.empty()) return problem;
    }
    if (settings->interactive && (!settings->bits.empty() || settings->rle)) {
        return "--interactive leaves the dialog to the person: no --bits, --rle or --no-rle";
    }
    if (files.size() != 2) return "convert needs one input and one output file";
    settings->in = files[0];
    settings->out = files[1];
    return {};
}

// A TGA file out through the reader into a picture file.
void Export(const Plugin& plugin, const ConvertSettings& settings, FileKind outKind) {
    CheckTgaInput(settings.in);
    InputFile in(settings.in);
    ProgressBar progress("reading", settings.progress);
    OutputFile out(settings.out);
    std::unique_ptr<ImageSink> sink = MakeFileSink(outKind, out, progress);
    Host host(plugin.entry());
    ConnectHost(host, progress, [&sink] { return sink->failed(); });
    Instance instance;
    int16_t result = ReadImage(host, instance, in.file(), *sink, nullptr);
    host.Release(instance);
    Document document;
    KeepOptions(host, document);
    EndSession(host, document);
    if (Interrupted()) throw Cancelled{};
    if (sink->failed()) throw std::runtime_error(sink->failure());
    CheckTgaRead(result, settings.in, in.file());
    sink->Finish();
    out.Commit();
}

// The host's options step before a save: the plug-in's dialog, answered by the choices on the
// command line or by the person at the terminal, settles the depth and RLE in the document's
// info record. Grey-scale and indexed sources have no save options: the plug-in shows no dialog
// and they save at 24 bits. One with alpha is saved as RGB and alpha, so that its alpha is not
// lost: the dialog opens on 32 bits for it.
void PrepareSave(Host& host, Document& document, const ConvertSettings& settings,
                 const ImageSource& source) {
    const uint16_t colorMode = source.info.channels == 4 ? kColorModeRgb : source.colorMode;
    std::unique_ptr<kryui::pixkit::SupplierInterface> supplier;
    ScriptedSupplier* scripted = nullptr;
    if (settings.interactive) {
        supplier = std::make_unique<TerminalSupplier>(std::cin, std::cerr);
    } else {
        std::vector<ScriptedChoice> choices;
        if (!settings.bits.empty()) choices.push_back({settings.bits + " bits/pixel"});
        if (settings.rle) choices.push_back({"rle", *settings.rle});
        supplier = std::make_unique<ScriptedSupplier>(std::move(choices), true);
        scripted = static_cast<ScriptedSupplier*>(supplier.get());
    }
    LendOptions(host, document);
    Instance instance;
    int16_t result = RunOptions(host, instance, *supplier, {colorMode, source.info.channels});
    host.Release(instance);
    KeepOptions(host, document);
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
void Save(const Plugin& plugin, const ConvertSettings& settings, FileKind inKind) {
    const std::string directory = DirectoryOf(settings.out);
    ProgressBar progress(inKind == FileKind::kTga ? "reading" : "saving", settings.progress);
    Host host(plugin.entry());
    Document document;
    std::unique_ptr<SpoolSink> spool;
    std::unique_ptr<ImageSource> source;
    if (inKind == FileKind::kTga) {
        CheckTgaInput(settings.in);
        InputFile in(settings.in);
        spool = MakeSpoolSink(directory);
        ConnectHost(host, progress, [&spool] { return spool->failed(); });
        Instance instance;
        int16_t result = ReadImage(host, instance, in.file(), *spool, nullptr);
        host.Release(instance);
        KeepOptions(host, document);
        if (Interrupted()) throw Cancelled{};
        if (spool->failed()) throw std::runtime_error(spool->failure());
        CheckTgaRead(result, settings.in, in.file());
        spool->Finish();
        source = spool->Source();
        progress.SetLabel("saving");
    } else {
        source = OpenPictureSource(inKind, settings.in, directory, progress);
    }
    OutputFile out(settings.out);
    PrepareSave(host, document, settings, *source);
    ConnectHost(host, progress, [&source] { return source->failed(); });
    Instance instance;
    int16_t result = WriteImage(host, instance, out.file(), source->info, *source, document);
    host.Release(instance);
    EndSession(host, document);
    if (Interrupted()) throw Cancelled{};
    if (source->failed()) throw std::runtime_error(source->failure());
    CheckResult(result, "cannot save " + settings.out);
    out.Commit();
}

}  // namespace

int RunConvert(const Options& options, const std::vector<std::string>& args) {
    if (WantsHelp(args)) {
        PrintUsage(stdout);
        return 0;
    }
    ConvertSettings settings;
    std::string problem = ParseArguments(args, &settings);
    if (!problem.empty()) {
        std::fprintf(stderr, "tgahost convert: %s\n\n", problem.c_str());
        PrintUsage(stderr);
        return kExitUsage;
    }
    FileKind inKind = KindOfPath(settings.in);
    FileKind outKind = KindOfPath(settings.out);
    if (inKind == FileKind::kUnknown)
        problem = "cannot tell the kind of " + settings.in + " by its name";
    else if (outKind == FileKind::kUnknown || outKind == FileKind::kPnm) {
        problem = "cannot tell what to write by the name " + settings.out +
                  " (.tga, .png, .pam, .ppm or .pgm)";
    } else if (outKind != FileKind::kTga && inKind != FileKind::kTga) {
        problem = "a PNG, PAM, PPM or PGM file converts to .tga only";
    }
    if (!problem.empty()) {
        std::fprintf(stderr, "tgahost convert: %s\n", problem.c_str());
        return kExitUsage;
    }
    Plugin plugin(options.pluginPath);
    if (outKind == FileKind::kTga) {
        Save(plugin, settings, inKind);
    } else {
        Export(plugin, settings, outKind);
    }
    return 0;
}

}  // namespace tgahost::cli
