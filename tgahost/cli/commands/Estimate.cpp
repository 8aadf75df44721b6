// tgahost estimate: the size-estimate selectors for an image of a given size.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <tuple>

#include "tgahost/cli/commands/Commands.h"
#include "tgahost/cli/commands/Messages.h"
#include "tgahost/kit/Host.h"
#include "tgahost/kit/Selectors.h"
#include "tgahost/kit/TgaFile.h"

namespace tgahost::cli {
namespace {

// The limits in this text are literals, while ParseSide takes its upper bound from
// kTgaLargestDimension, so a change to that constant has to be repeated here by hand.
constexpr const char* kUsage =
    "usage: tgahost estimate WIDTH HEIGHT\n"
    "\n"
    "Runs the estimate selectors (9, 10) for a save of an image of WIDTH x HEIGHT pixels, each\n"
    "from 1 to 30000 as a save takes them, and prints what the plug-in answers: the part of the\n"
    "host's 64 MiB of buffer space it keeps, and the least and most memory it needs to write the\n"
    "image. The plug-in counts 4 bytes a pixel whatever depth is saved, in a 32-bit field,\n"
    "which cannot hold the figure for images of 2 GiB or more: the true product is given beside.\n";

// A side of the image, or what is wrong with the argument in words.
std::string ParseSide(const char* name, const std::string& text, long* value) {
    // The result is split in two: the returned string is empty on success and otherwise holds the
    // message, and the number goes out through value. strtol writes value before any check, so it
    // means something only when the string is empty.
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so a value left by an
    // earlier call would make the ERANGE test below fire on a good number.
    errno = 0;
    *value = std::strtol(text.c_str(), &end, 10);
    // A stop anywhere but at the terminating null means that text followed the number: "640px"
    // leaves end at "p" and is refused, as are "12.5" and the empty string.
    if (text.empty() || end == text.c_str() || *end != '\0') {
        return std::string(name) + " '" + text + "' is not a whole number";
    }
    // A number too large for long comes back as the largest long with errno set to ERANGE, so both
    // kinds of too large get the same message. The message quotes the text as typed, since the
    // number itself may be clipped.
    if (errno == ERANGE || *value > kTgaLargestDimension) {
        return std::string(name) + " " + text + " is more than " +
               std::to_string(kTgaLargestDimension);
    }
    if (*value < 1) return std::string(name) + " " + text + " is less than 1";
    return {};
}

// "1228800 bytes (1.2 MiB)": bytes, and in the largest binary unit that keeps a whole number
// above 0, to one decimal.
std::string Amount(int64_t bytes) {
    // 1228800 is divided twice, to 1200 and then to 1.171875, and gives "1228800 bytes (1.2 MiB)".
    // The exact count comes first because the scaled figure is rounded.
    std::string text = std::to_string(bytes) + " bytes";
    const char* units[] = {"KiB", "MiB", "GiB"};
    double value = double(bytes);
    const char* unit = nullptr;
    for (const char* next : units) {
        if (value < 1024) break;
        value /= 1024;
        unit = next;
    }
    // Below 1024 the loop stops before it picks a unit, so 512 gives "512 bytes" with no bracket.
    if (unit == nullptr) return text;
    char scaled[32];
    std::snprintf(scaled, sizeof scaled, "%.1f", value);
    std::string number = scaled;
    // A whole figure loses its decimal: 67108864 bytes scale to "64.0" and are shown as "64 MiB".
    if (number.size() > 2 && number.compare(number.size() - 2, 2, ".0") == 0)
        number.resize(number.size() - 2);
    return text + " (" + number + " " + unit + ")";
}

// A figure of the plug-in's 32-bit fields; where it could not hold the product, that too.
std::string Needed(int64_t reported, int64_t meant) {
    // 30000 x 30000 pixels at 4 bytes are 3600000000, past the signed 32-bit limit of 2147483647.
    // Wrapped into such a field this reads as -694967296, so that raw figure is printed first and
    // the true product after it as "3600000000 bytes (3.4 GiB)".
    if (reported == meant) return Amount(reported);
    return std::to_string(reported) + ", as its 32-bit field holds " + Amount(meant);
}

}  // namespace

int RunEstimate(const Options& options, const std::vector<std::string>& args) {
    if (WantsHelp(args)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // The extra argument is quoted only when there are three or more, so args[2] exists wherever
    // it is read.
    if (args.size() != 2) {
        return UsageError("estimate", args.size() < 2
                                          ? "needs WIDTH and HEIGHT"
                                          : "takes WIDTH and HEIGHT only, not " + args[2]);
    }
    long width = 0, height = 0;
    // Each tuple carries a pointer to its variable, so ParseSide fills the outer width and height
    // although the tuples are copies. WIDTH is checked first, and the first bad side ends the
    // command before the plug-in is loaded.
    for (auto [name, text, value] :
         {std::tuple{"WIDTH", args[0], &width}, std::tuple{"HEIGHT", args[1], &height}}) {
        std::string problem = ParseSide(name, text, value);
        if (!problem.empty()) return UsageError("estimate", problem);
    }
    Plugin plugin(options.pluginPath);
    Host host(plugin.entry());
    ParamBlock& block = host.block();
    block.Set(field::columns, uint64_t(width));
    block.Set(field::rows, uint64_t(height));
    // This field is used in both directions: it holds the offer before the run, and what is read
    // from it afterwards is printed as the part the plug-in kept.
    block.Set(field::bufferSpace, uint64_t(kOfferedBufferSpace));

    Instance instance;
    int16_t result = host.Run(instance, {kEstimatePrepare, kEstimateStart});
    // The instance is released before the result is looked at, so the failure path gives it up as
    // well.
    host.Release(instance);
    if (result != 0) {
        Error("estimate", "", "the estimate failed (" + std::to_string(result) + ")");
        return kExitFailure;
    }
    // The cast widens the first factor, so the whole product is computed in 64 bits. Where long
    // has 32 bits, 30000 x 30000 x 4 would overflow without it.
    const int64_t meant = int64_t(width) * height * 4;
    std::printf("image         %ld x %ld pixels\n", width, height);
    std::printf("buffer space  %s kept of the %s offered\n",
                Amount(block.GetSigned(field::bufferSpace)).c_str(),
                Amount(int64_t(kOfferedBufferSpace)).c_str());
    std::printf("least needed  %s\n",
                Needed(block.GetSigned(field::minBytesNeeded), meant).c_str());
    std::printf("most needed   %s\n",
                Needed(block.GetSigned(field::maxBytesNeeded), meant).c_str());
    std::printf("              the plug-in counts 4 bytes a pixel, whatever depth is saved\n");
    return 0;
}

}  // namespace tgahost::cli
