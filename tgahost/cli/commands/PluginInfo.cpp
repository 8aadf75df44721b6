// tgahost plugin-info: the plug-in's property list, decoded as the host reads it.
#include <cstdio>

#include "tgahost/cli/commands/Commands.h"
#include "tgahost/kit/Host.h"

namespace tgahost::cli {
namespace {

constexpr const char* kUsage =
    "usage: tgahost plugin-info\n"
    "\n"
    "Loads the plug-in as the host does, by its property list (resource PIPL 16000), and prints\n"
    "the list: the entry point, the extensions read and written, then every property.\n";

std::string Joined(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words)
        text += (text.empty() ? "" : " ") + word;
    return text;
}

}  // namespace

int RunPluginInfo(const Options& options, const std::vector<std::string>& args) {
    if (WantsHelp(args)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (!args.empty()) {
        std::fputs(kUsage, stderr);
        return kExitUsage;
    }
    Plugin plugin(options.pluginPath);
    const PropertyList& list = plugin.properties();
    std::printf("plug-in   %s\n", plugin.path().c_str());
    std::printf("entry     %s\n", plugin.entryName().c_str());
    std::printf("reads     %s\n", Joined(plugin.readExtensions()).c_str());
    std::printf("writes    %s\n", Joined(plugin.writeExtensions()).c_str());
    std::printf("property list version %u, %zu properties:\n", unsigned(list.version),
                list.properties.size());
    for (const Property& property : list.properties) {
        std::string vendor =
            property.vendor == kVendorCode ? "" : " (vendor '" + CodeText(property.vendor) + "')";
        std::printf("  %s  %s%s\n", CodeText(property.key).c_str(),
                    DescribeProperty(property).c_str(), vendor.c_str());
    }
    return 0;
}

}  // namespace tgahost::cli
