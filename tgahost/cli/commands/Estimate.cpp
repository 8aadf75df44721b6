// tgahost estimate: the size-estimate selectors for an image of a given size.
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "tgahost/cli/commands/Commands.h"
#include "tgahost/kit/Host.h"

namespace tgahost::cli {
namespace {

constexpr const char* kUsage =
    "usage: tgahost estimate WIDTH HEIGHT\n"
    "\n"
    "Runs the estimate selectors (9, 10) for an image of WIDTH x HEIGHT pixels and prints the\n"
    "buffer space and the least and most bytes the plug-in says it needs to write it.\n";

bool ParseDimension(const std::string& text, long* value) {
    char* end = nullptr;
    errno = 0;
    *value = std::strtol(text.c_str(), &end, 10);
    return errno == 0 && end != text.c_str() && *end == '\0' && *value >= 0 && *value <= 32767;
}

}  // namespace

int RunEstimate(const Options& options, const std::vector<std::string>& args) {
    if (WantsHelp(args)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    long width = 0, height = 0;
    if (args.size() != 2 || !ParseDimension(args[0], &width) || !ParseDimension(args[1], &height)) {
        std::fputs(kUsage, stderr);
        return kExitUsage;
    }
    Plugin plugin(options.pluginPath);
    Host host(plugin.entry());
    ParamBlock& block = host.block();
    block.Set(field::columns, uint64_t(width));
    block.Set(field::rows, uint64_t(height));
    block.Set(field::bufferSpace, 64u << 20);

    Instance instance;
    int16_t result = host.Run(instance, {9, 10});
    host.Release(instance);
    if (result != 0) {
        std::fprintf(stderr, "tgahost: the estimate failed (%d)\n", result);
        return kExitFailure;
    }
    std::printf("image           %ld x %ld pixels\n", width, height);
    std::printf("bufferSpace     %lld bytes (64 MiB offered)\n",
                static_cast<long long>(block.GetSigned(field::bufferSpace)));
    std::printf("minBytesNeeded  %lld bytes\n",
                static_cast<long long>(block.GetSigned(field::minBytesNeeded)));
    std::printf("maxBytesNeeded  %lld bytes\n",
                static_cast<long long>(block.GetSigned(field::maxBytesNeeded)));
    return 0;
}

}  // namespace tgahost::cli
