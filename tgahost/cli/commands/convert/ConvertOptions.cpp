// tgahost convert's command line: its options, each with its help and what it sets, the usage
// drawn from them and from the table of kinds, and the options that a conversion cannot use.
#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "tgahost/cli/commands/convert/Convert.h"
#include "tgahost/cli/system/ShownNames.h"
#include "tgahost/cli/system/System.h"

namespace tgahost::cli {
namespace {

// Turns the command line into a ConvertSettings, prints the usage, and refuses options that do not
// fit the planned conversion. One table, kConvertOptions, drives both the parser and the options
// part of the usage, so an entry added there is parsed and shown without further code.
// ParseConvertArguments runs each option's `apply` on the settings and records the option's name
// in `given`; CheckOptions later reads `given` to name what the user typed. CheckOptions needs the
// planned jobs, so it comes after both parsing and planning. Problems travel as text throughout,
// an empty string meaning none.
constexpr const char* kUsageHead =
    "usage: tgahost convert [OPTIONS] IN OUT\n"
    "       tgahost convert [OPTIONS] --to KIND IN FOLDER\n"
    "       tgahost convert [OPTIONS] --to KIND -o DIR FILE...\n"
    "\n"
    "Converts IN to OUT; into an existing FOLDER as FOLDER/NAME.EXT, as cp puts a file into a\n"
    "folder; or each FILE to DIR/NAME.EXT, several files at once (EXT the first extension of\n"
    "KIND; DIR made when a file goes into it). The kind of each file is the one its extension\n"
    "names unless --from or --to names it; '-' is standard input or output, with the kind named.\n"
    "A TGA file converts to any kind written below, and any kind read converts to TGA.\n"
    "\n"
    "kinds:\n";

// Written by hand, unlike the lists of kinds and options, so a change in how a save or a batch
// behaves has to be made here as well. It is printed with std::fputs, not as a format, so a
// percent sign in it would need no doubling.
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
    "alpha, 16-bit pixels' 1-bit alpha) is said once on stderr, and the conversion goes on.\n"
    "\n"
    "OUT appears only when it is complete; Ctrl-C (exit code 130) or SIGTERM (143) stops the\n"
    "work and leaves nothing behind. An existing OUT is replaced and keeps its permissions (a\n"
    "symbolic link stays one: its target is replaced), unless it is read-only to you (give\n"
    "--force) or -n keeps it; IN and OUT may not be one file.\n"
    "In a batch, a file that fails is named with the reason and the others are still\n"
    "converted; the exit code is then 1. A file named whose kind its name does not tell, or\n"
    "whose kind does not convert to KIND (a README, a PNG with --to png), fails so, as does a\n"
    "folder named without -r. With -r a folder among the files is walked in the order of\n"
    "names: each file below it, hidden ones too, whose extension names a kind that converts to\n"
    "KIND (or every file, as the kind that --from names) goes to the same place below DIR,\n"
    "art/ui/a.tga to DIR/ui/a.png; other files are passed over, links to folders are not\n"
    "followed, and DIR is left out where it lies in the folder. A batch that converts nothing\n"
    "says how many files it passed over and why. Inputs that would write one output (a.tga\n"
    "and a.TGA, b.tga and b.vda; A.tga and a.tga where the file system ignores case) are\n"
    "named and not converted. A folder below DIR into which no file went is not left behind.\n"
    "On a terminal a batch ends with a line of what was converted, failed and passed over;\n"
    "-v says of each file as it ends whether it was converted (IN \xE2\x86\x92 OUT), skipped "
    "(-n),\n"
    "passed over (and why) or failed. Ctrl-C or SIGTERM says what was finished and kept.\n"
    "\n"
    "options:\n";

// One option of the command: a flag when `argument` is null, else it takes a value, given as
// --name VALUE or --name=VALUE (-x VALUE or -xVALUE for a short name). `apply` returns what
// was wrong in words, or nothing.
struct ConvertOption {
    // Includes the leading dashes, since the parser compares it with the name as typed.
    const char* name;
    const char* shortName;  // or null
    // Also the placeholder shown in the usage and in the "needs a value" message.
    const char* argument;
    const char* help;
    // A plain function pointer, so the table's lambdas can capture nothing and keep all they learn
    // in `settings`. For a flag, `value` is empty.
    std::string (*apply)(ConvertSettings& settings, const std::string& value);
};

// Looks the value up in the table of kinds and stores the result through `kind`, which is null
// when the name is unknown. Any kind is accepted here, whether it can be read or written; CheckJob
// judges the direction once both ends are known.
std::string TakeKind(const std::string& option, const std::string& value,
                     const std::vector<KindFacts>& kinds, const KindFacts** kind) {
    *kind = KindNamed(value, kinds);
    if (*kind == nullptr)
        return option + " takes " + KindNames(KindUse::kAny, kinds) + ", not " + ShownName(value);
    return {};
}

// The usage lists the options in this order. Each name must be unique, because the parser's search
// does not stop at a match and a later duplicate would win. The entries for --from and --to
// dereference `settings.kinds`, so it must be set before parsing starts.
const ConvertOption kConvertOptions[] = {
    {"--from", nullptr, "KIND", "the input's kind, whatever its name says",
     [](ConvertSettings& settings, const std::string& value) {
         return TakeKind("--from", value, *settings.kinds, &settings.from);
     }},
    {"--to", nullptr, "KIND", "the output's kind, whatever its name says",
     [](ConvertSettings& settings, const std::string& value) {
         return TakeKind("--to", value, *settings.kinds, &settings.to);
     }},
    {"--output", "-o", "DIR", "convert each FILE into the folder DIR, a batch",
     [](ConvertSettings& settings, const std::string& value) {
         // An empty directory is how PlanJobs recognises a conversion that is not a batch, so an
         // empty value let through here would count as no -o at all.
         if (value.empty()) return std::string("-o needs a directory");
         settings.directory = value;
         return std::string();
     }},
    {"--recursive", "-r", nullptr, "take the files below each folder given, a batch",
     [](ConvertSettings& settings, const std::string&) {
         settings.recursive = true;
         return std::string();
     }},
    {"--jobs", "-j", "N",
     "files at once, and PNG encoder threads (default: the CPUs it may use, at most 8)",
     [](ConvertSettings& settings, const std::string& value) {
         size_t end = 0;
         int jobs = 0;
         try {
             // std::stoi stops at the first character that is not part of the number and puts its
             // position in `end`: "4x" gives 4 with `end` 1, which differs from the size 2 and is
             // refused below.
             jobs = std::stoi(value, &end);
         } catch (const std::exception&) {
             // Text without a number and a number too large for int both throw and leave `jobs` at
             // 0, so the range test refuses them. That test is also what catches an empty value,
             // whose size equals this `end`.
             end = 0;
         }
         if (end != value.size() || jobs < 1 || jobs > kMostConvertJobs) {
             return "-j takes a number from 1 to " + std::to_string(kMostConvertJobs) + ", not " +
                    ShownName(value);
         }
         // At least 1 here, which leaves 0 free to mean "not given" in DefaultJobs.
         settings.jobs = jobs;
         return std::string();
     }},
    {"--no-progress", nullptr, nullptr, "draw no progress bar, even on a terminal",
     [](ConvertSettings& settings, const std::string&) {
         settings.progress = false;
         return std::string();
     }},
    {"--quiet", "-q", nullptr, "no warnings, progress bar or last line of a batch; errors are said",
     [](ConvertSettings& settings, const std::string&) {
         settings.quiet = true;
         return std::string();
     }},
    {"--verbose", "-v", nullptr,
     "a line for each file as it ends: converted, skipped, passed over, failed",
     [](ConvertSettings& settings, const std::string&) {
         settings.verbose = true;
         return std::string();
     }},
    {"--bits", nullptr, "24|32", "choose that depth in the save-options dialog",
     [](ConvertSettings& settings, const std::string& value) {
         if (value != "24" && value != "32")
             return "--bits takes 24 or 32, not " + ShownName(value);
         // Kept as text; an empty string means that no depth was asked for.
         settings.bits = value;
         return std::string();
     }},
    {"--rle", nullptr, nullptr, "tick RLE compression in the dialog",
     [](ConvertSettings& settings, const std::string&) {
         // An `rle` not yet set must equal neither true nor false, as an empty std::optional<bool>
         // does, or the first --rle would be refused. Giving --rle twice is accepted; only the
         // opposite choice is a problem.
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
    {"--no-clobber", "-n", nullptr, "never replace an existing output: skip it (wins over --force)",
     [](ConvertSettings& settings, const std::string&) {
         settings.noClobber = true;
         return std::string();
     }},
    {"--force", nullptr, nullptr, "replace an existing output even where it is read-only",
     [](ConvertSettings& settings, const std::string&) {
         settings.force = true;
         return std::string();
     }},
};

// The options that only a save to TGA can use.
const char* const kSaveOptions[] = {"--bits", "--rle", "--no-rle", "--interactive"};

// The first option given of those listed, or nothing.
std::string FirstGiven(const ConvertSettings& settings, std::initializer_list<const char*> names) {
    // The outer loop follows the command line, so with several names the one typed first wins,
    // whatever their order in `names`. `given` holds the spelling used, so a caller must list both
    // the short and the long form.
    for (const std::string& given : settings.given) {
        for (const char* name : names) {
            if (given == name) return given;
        }
    }
    return {};
}

}  // namespace

void PrintConvertUsage(FILE* out, const std::vector<KindFacts>& kinds) {
    std::fputs(kUsageHead, out);
    for (const KindFacts& kind : kinds) {
        std::string names = std::string(kind.name) + "  " + kind.extensions;
        // A kind that is both read and written gets no label.
        const char* only = !kind.writable()   ? "read only: "
                           : !kind.readable() ? "write only: "
                                              : "";
        std::fprintf(out, "  %-25s %s%s\n", names.c_str(), only, kind.help);
    }
    std::string foreign;
    const std::vector<ForeignKind>& foreignKinds = ForeignKinds();
    for (size_t i = 0; i < foreignKinds.size(); ++i) {
        // Joins titles as prose: with three, i = 0 adds nothing, i = 1 a comma and i = 2 " or ",
        // giving "A, B or C". Testing i == 0 first keeps a single title free of " or ".
        foreign += i == 0 ? "" : i + 1 == foreignKinds.size() ? " or " : ", ";
        foreign += foreignKinds[i].title;
    }
    std::fprintf(out,
                 "A name of a kind neither read nor written (%s) is refused unless\n"
                 "--from or --to names a kind for it. With --to, OUT is written as KIND whatever\n"
                 "its name says, and a name that says another kind is warned of.\n",
                 foreign.c_str());
    std::fputs(kUsageSave, out);
    for (const ConvertOption& option : kConvertOptions) {
        // Four spaces take the place of "-o, ", so the long names line up whether or not there is
        // a short one.
        std::string name = option.shortName ? std::string(option.shortName) + ", " : "    ";
        name += option.name;
        if (option.argument) name += std::string(" ") + option.argument;
        std::fprintf(out, "  %-20s %s\n", name.c_str(), option.help);
    }
    // -h is not in kConvertOptions, so its line is added here; ParseConvertArguments would call it
    // unknown.
    std::fprintf(out, "  %-20s %s\n", "-h, --help", "this text");
}

// Goes through the arguments once, left to right, and returns at the first problem, by which time
// `settings` may already hold the earlier options. Files and options may be mixed in any order.
std::string ParseConvertArguments(const std::vector<std::string>& args, ConvertSettings* settings) {
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" is shorter than two characters and so counts as a file, the standard stream.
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
            // Only the first '=' splits, so a value may contain others. Without one, `equals` is
            // npos and substr takes the whole argument as the name. "--to=" counts as having a
            // value, an empty one.
            size_t equals = arg.find('=');
            name = arg.substr(0, equals);
            hasValue = equals != std::string::npos;
            if (hasValue) value = arg.substr(equals + 1);
        } else {
            // "-j8" becomes "-j" and "8". Short flags cannot be joined: "-rq" reads as -r with the
            // value "q" and is refused as taking none.
            name = arg.substr(0, 2);
            hasValue = arg.size() > 2;
            if (hasValue) value = arg.substr(2);
        }
        for (const ConvertOption& option : kConvertOptions) {
            if (name == option.name || (option.shortName && name == option.shortName)) {
                found = &option;
            }
        }
        if (found == nullptr) return "unknown option " + ShownName(name);
        if (found->argument != nullptr && !hasValue) {
            if (i + 1 == args.size()) return name + " needs a value: " + found->argument;
            // The next argument is taken whatever it looks like, even with a leading dash, and
            // advancing `i` keeps the loop from reading it again as a file or option.
            value = args[++i];
        } else if (found->argument == nullptr && hasValue) {
            return name + " takes no value";
        }
        std::string problem = found->apply(*settings, value);
        if (!problem.empty()) return problem;
        // Recorded only after `apply` succeeded, and without the value.
        settings->given.push_back(name);
    }
    // Conflicts between options are tested after the loop, so the order in which they were typed
    // does not matter.
    if (settings->quiet && settings->verbose) return "give one of -q and -v";
    if (settings->interactive && (!settings->bits.empty() || settings->rle)) {
        return "--interactive leaves the dialog to the person: no --bits, --rle or --no-rle";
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
    // A batch of folders may have no jobs: its kind is the one asked.
    const KindFacts* written = jobs.empty() ? settings.to : jobs.front().outKind;
    // A batch's kind counts even when no job was planned, so --bits with --to a plug-in kind is
    // not refused just because the folders held nothing to convert.
    if (batch && written != nullptr) {
        saves = saves || written->plugin;
        png = png || written->png;
    }
    for (const char* option : kSaveOptions) {
        // Asked one name at a time, so the complaint follows the order of kSaveOptions: "--rle
        // --bits 24" names --bits.
        std::string given = FirstGiven(settings, {option});
        if (!given.empty() && !saves) {
            // `written` is not null after a PlanJobs that found no problem: a single conversion
            // then has its one job, and a batch requires --to.
            return given + " applies only to a save to TGA, and this writes " + written->title;
        }
    }
    std::string jobsGiven = FirstGiven(settings, {"-j", "--jobs"});
    if (!jobsGiven.empty() && !batch && !png) {
        return jobsGiven + " applies only to a batch (-o DIR) or to a PNG output";
    }
    if (settings.recursive && !batch) return "-r applies only to a batch (-o DIR)";
    if (settings.interactive && fromStandardInput) {
        return "--interactive reads its answers from standard input, which '-' takes";
    }
    // An absent -j leaves `jobs` at 0 and passes; DefaultJobs then answers 1.
    if (settings.interactive && settings.jobs > 1) {
        return "--interactive answers one dialog at a time: give -j 1 or leave -j out";
    }
    return {};
}

// An explicit -j wins, then --interactive forces one job, then the usable processors decide. The
// clamp also raises a count below 1 to 1.
int DefaultJobs(const ConvertSettings& settings) {
    if (settings.jobs > 0) return settings.jobs;
    if (settings.interactive) return 1;
    return std::clamp(sys::UsableProcessors(), 1, kMostDefaultJobs);
}

}  // namespace tgahost::cli
