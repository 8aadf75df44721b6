// tgahost: drives the Targa format plug-in from the command line, as the real host would.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "tgahost/kit/Host.h"

namespace {

constexpr const char* kUsage =
    "usage: tgahost [--plugin PATH] COMMAND [ARGS]\n"
    "\n"
    "Drives the Targa format plug-in through its entry point, as the host application does.\n"
    "\n"
    "commands:\n"
    "  estimate WIDTH HEIGHT   what the plug-in answers to the size-estimate selectors\n"
    "\n"
    "options:\n"
    "  --plugin PATH           the plug-in module (default: targa_format.so beside tgahost)\n"
    "  -h, --help              this text; 'tgahost COMMAND --help' for a command's own\n";

constexpr const char* kEstimateUsage =
    "usage: tgahost estimate WIDTH HEIGHT\n"
    "\n"
    "Runs the estimate selectors (9, 10) for an image of WIDTH x HEIGHT pixels and prints the\n"
    "buffer space and the least and most bytes the plug-in says it needs to write it.\n";

std::string DefaultPluginPath() {
    char self[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return "targa_format.so";
    std::string path(self, size_t(length));
    return path.substr(0, path.rfind('/') + 1) + "targa_format.so";
}

bool ParseDimension(const char* text, long* value) {
    char* end = nullptr;
    errno = 0;
    *value = std::strtol(text, &end, 10);
    return errno == 0 && end != text && *end == '\0' && *value >= 0 && *value <= 32767;
}

int Estimate(const std::string& pluginPath, const std::vector<std::string>& args) {
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        std::fputs(kEstimateUsage, stdout);
        return 0;
    }
    long width = 0, height = 0;
    if (args.size() != 2 || !ParseDimension(args[0].c_str(), &width) ||
        !ParseDimension(args[1].c_str(), &height)) {
        std::fputs(kEstimateUsage, stderr);
        return 2;
    }
    tgahost::Plugin plugin(pluginPath);
    tgahost::Host host(plugin.entry());
    tgahost::ParamBlock& block = host.block();
    block.Set(tgahost::field::columns, uint64_t(width));
    block.Set(tgahost::field::rows, uint64_t(height));
    block.Set(tgahost::field::bufferSpace, 64u << 20);

    tgahost::Instance instance;
    int16_t result = host.Run(instance, {9, 10});
    host.Release(instance);
    if (result != 0) {
        std::fprintf(stderr, "tgahost: the estimate failed (%d)\n", result);
        return 1;
    }
    std::printf("image           %ld x %ld pixels\n", width, height);
    std::printf("bufferSpace     %lld bytes (64 MiB offered)\n",
                static_cast<long long>(block.GetSigned(tgahost::field::bufferSpace)));
    std::printf("minBytesNeeded  %lld bytes\n",
                static_cast<long long>(block.GetSigned(tgahost::field::minBytesNeeded)));
    std::printf("maxBytesNeeded  %lld bytes\n",
                static_cast<long long>(block.GetSigned(tgahost::field::maxBytesNeeded)));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string pluginPath = DefaultPluginPath();
    std::vector<std::string> args(argv + 1, argv + argc);
    while (!args.empty() && args[0].rfind("--", 0) == 0 && args[0] != "--help") {
        if (args[0] == "--plugin" && args.size() >= 2) {
            pluginPath = args[1];
            args.erase(args.begin(), args.begin() + 2);
        } else {
            std::fprintf(stderr, "tgahost: unknown option %s\n\n%s", args[0].c_str(), kUsage);
            return 2;
        }
    }
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
        std::fputs(kUsage, args.empty() ? stderr : stdout);
        return args.empty() ? 2 : 0;
    }
    std::string command = args[0];
    args.erase(args.begin());
    try {
        if (command == "estimate") return Estimate(pluginPath, args);
        std::fprintf(stderr, "tgahost: unknown command %s\n\n%s", command.c_str(), kUsage);
        return 2;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tgahost: %s\n", error.what());
        return 1;
    }
}
