// tgahost plugin-info: the plug-in's property list, in words as this host reads it.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tgahost/cli/commands/Commands.h"
#include "tgahost/cli/system/ShownNames.h"
#include "tgahost/kit/Host.h"

namespace tgahost::cli {
namespace {

constexpr const char* kUsage =
    "usage: tgahost plugin-info\n"
    "\n"
    "Loads the plug-in as the host does, by its property list (resource PIPL 16000), and says\n"
    "what the list declares: the kind of plug-in, its name and version, the entry point, the\n"
    "files it reads and writes, the image modes and channels it saves, the largest image and\n"
    "the format flags; then every property as stored.\n";

// The format flags ('fmtf') as this host defines them; other bits mean nothing to it.
struct FormatFlag {
    uint32_t bit;
    const char* meaning;
};
// FlagsText gives the meanings in this order. A bit added here also drops out of the bits it
// reports as unknown.
const FormatFlag kFormatFlags[] = {
    {0x10, "writes transparency (an alpha channel)"},
    {0x20, "writes any image, not only one it has read"},
};

// Null for any other mode; ModeText turns that into "mode N", so a saved mode without words here
// is still listed by number.
const char* ModeWords(int mode) {
    switch (mode) {
        case kColorModeGrey:
            return "grey";
        case kColorModeIndexed:
            return "indexed colour";
        case kColorModeRgb:
            return "RGB colour";
        default:
            return nullptr;
    }
}

std::string ModeText(int mode) {
    const char* words = ModeWords(mode);
    return words != nullptr ? words : "mode " + std::to_string(mode);
}

std::string Joined(const std::vector<std::string>& words, const char* between) {
    std::string text;
    // The separator goes in only once the text holds something, so none leads or trails: ".a" and
    // ".b" joined with a blank give ".a .b".
    for (const std::string& word : words)
        text += (text.empty() ? "" : between) + word;
    return text;
}

// Little-endian: the loop starts at the highest byte and shifts it up, so 10 00 00 00 gives 0x10.
// Nothing is checked here; the caller must know that four bytes lie at the offset, which the
// callers below get from DataOf's least size.
uint32_t U32(const std::vector<uint8_t>& data, size_t at = 0) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | data[at + size_t(i)];
    return value;
}

// Little-endian as well, and the caller must have checked that both bytes are there.
uint16_t U16(const std::vector<uint8_t>& data, size_t at) {
    return uint16_t(data[at] | data[at + 1] << 8);
}

// A property that is absent and one that is too short both give null, so callers need one test
// before they read up to leastSize bytes. The array type makes a key exactly four characters and a
// terminator. The pointer refers into the list and must not outlive it.
const std::vector<uint8_t>* DataOf(const PropertyList& list, const char (&key)[5],
                                   size_t leastSize) {
    const Property* property = list.Find(Code(key));
    if (property == nullptr || property->data.size() < leastSize) return nullptr;
    return &property->data;
}

// Empty text prints no line at all. The functions below use this by returning an empty string when
// their property is missing.
void Line(const char* label, const std::string& text) {
    if (!text.empty()) std::printf("%-14s %s\n", label, text.c_str());
}

std::string KindText(const PropertyList& list) {
    const std::vector<uint8_t>* data = DataOf(list, "kind", 4);
    if (data == nullptr) return {};
    uint32_t kind = U32(*data);
    if (kind == kFormatPluginKind) return "file format";
    return std::string("'").append(CodeText(kind)).append("', not a file format");
}

// A length byte and that many characters; a localisation entry "$$$/KEY=TEXT" shows its TEXT.
std::string NameText(const PropertyList& list) {
    const std::vector<uint8_t>* data = DataOf(list, "name", 1);
    // The length byte counts itself out: a length of 5 needs 6 bytes of data, so a length equal to
    // the data size is already too long. Such a name is dropped whole and not cut short.
    if (data == nullptr || size_t((*data)[0]) >= data->size()) return {};
    std::string name(data->begin() + 1, data->begin() + 1 + (*data)[0]);
    // Cuts at the first '=', so any later one stays in the shown text. A name that starts with
    // "$$$/" but has no '=' is shown as it is.
    size_t equals = name.find('=');
    if (name.rfind("$$$/", 0) == 0 && equals != std::string::npos) name.erase(0, equals + 1);
    return name;
}

std::string VersionText(const PropertyList& list) {
    const std::vector<uint8_t>* data = DataOf(list, "vers", 4);
    if (data == nullptr) return {};
    // The upper 16 bits are the major number and the lower 16 the minor: 0x00010002 reads "1.2".
    uint32_t version = U32(*data);
    return std::to_string(version >> 16) + "." + std::to_string(version & 0xFFFF);
}

std::string FileTypeText(const PropertyList& list, const char (&key)[5]) {
    // Asks for eight bytes but shows only the first four. The text starts with a blank because it
    // is appended to the list of extensions; when it is empty, the extensions stand alone.
    const std::vector<uint8_t>* data = DataOf(list, key, 8);
    return data == nullptr ? std::string() : " (file type '" + CodeText(U32(*data)) + "')";
}

std::string Extensions(const std::vector<std::string>& extensions) {
    std::vector<std::string> dotted;
    for (const std::string& extension : extensions)
        dotted.push_back("." + extension);
    return Joined(dotted, " ");
}

// 'mode': the modes the plug-in saves, one bit each, the first byte's most significant bit for
// mode 0, the next for mode 1, and on; 'mxch': the most channels it saves, by mode number.
std::string SavedModesText(const PropertyList& list) {
    const std::vector<uint8_t>* modes = DataOf(list, "mode", 1);
    const std::vector<uint8_t>* channels = DataOf(list, "mxch", 2);
    std::vector<std::string> saved;
    // Without the property the loop does not run and the result is "none", so unlike its
    // neighbours this line is printed in any case.
    for (int mode = 0; modes != nullptr && mode < int(modes->size()) * 8; ++mode) {
        // Mode 2 is byte 0 shifted right by 5, the bit 0x20; mode 9 is byte 1 shifted by 6, the
        // bit 0x40.
        if (((*modes)[size_t(mode / 8)] >> (7 - mode % 8) & 1) == 0) continue;
        std::string text = ModeText(mode);
        // The counts are two bytes each, so mode 3 reads bytes 6 and 7 and needs at least 8 bytes
        // of data. A table that stops earlier, or a count of 0, leaves the mode listed without a
        // channel limit.
        if (channels != nullptr && size_t(mode) * 2 + 2 <= channels->size() &&
            U16(*channels, size_t(mode) * 2) != 0) {
            text += ", up to " + std::to_string(U16(*channels, size_t(mode) * 2)) + " channels";
        }
        saved.push_back(text);
    }
    return saved.empty() ? std::string("none") : Joined(saved, "; ");
}

std::string LargestText(const PropertyList& list) {
    const std::vector<uint8_t>* data = DataOf(list, "mxsz", 4);
    if (data == nullptr) return {};
    return std::to_string(U16(*data, 0)) + " x " + std::to_string(U16(*data, 2)) + " pixels";
}

std::string FlagsText(const PropertyList& list) {
    const std::vector<uint8_t>* data = DataOf(list, "fmtf", 4);
    if (data == nullptr) return {};
    uint32_t flags = U32(*data);
    std::vector<std::string> meanings;
    for (const FormatFlag& flag : kFormatFlags) {
        if (flags & flag.bit) meanings.push_back(flag.meaning);
        // Clears each bit the table knows, set or not, so that the loop below finds only the
        // unknown ones. Flags of 0x31 give both meanings and then "bit 0x1, of no meaning to this
        // host".
        flags &= ~flag.bit;
    }
    // Visits all 32 bits: shifting the top bit out of the unsigned value leaves 0, which ends the
    // loop.
    for (uint32_t bit = 1; bit != 0; bit <<= 1) {
        char unknown[48];
        std::snprintf(unknown, sizeof unknown, "bit 0x%X, of no meaning to this host", bit);
        if (flags & bit) meanings.push_back(unknown);
    }
    return meanings.empty() ? std::string("none") : Joined(meanings, "; ");
}

}  // namespace

int RunPluginInfo(const Options& options, const std::vector<std::string>& args) {
    // Help and stray arguments are dealt with before the plug-in is constructed, so neither needs
    // a plug-in that loads.
    if (WantsHelp(args)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (!args.empty())
        return UsageError("plugin-info", "takes no arguments, not " + ShownName(args[0]));
    Plugin plugin(options.pluginPath);
    // A reference into the plug-in, which therefore has to stay alive until the last property is
    // printed.
    const PropertyList& list = plugin.properties();
    std::string modesRead;
    // Each mode listed here must have words in ModeWords, because its null for other modes cannot
    // be appended to a string.
    for (int mode : {kColorModeGrey, kColorModeIndexed, kColorModeRgb})
        modesRead += std::string(modesRead.empty() ? "" : ", ") + ModeWords(mode);
    Line("plug-in", ShownName(plugin.path()));
    Line("kind", KindText(list));
    Line("name", NameText(list));
    Line("version", VersionText(list));
    Line("entry point", plugin.entryName());
    Line("reads", Extensions(plugin.readExtensions()) + FileTypeText(list, "RdTy"));
    Line("writes", Extensions(plugin.writeExtensions()) + FileTypeText(list, "WrTy"));
    Line("modes read", modesRead + " (each file in the mode it holds)");
    Line("modes saved", SavedModesText(list));
    Line("largest image", LargestText(list));
    Line("format flags", FlagsText(list));
    std::printf("\nproperty list version %u, %zu properties:\n", unsigned(list.version),
                list.properties.size());
    // Goes through the whole list, so properties already put into words above appear again, along
    // with those that have no line there. The vendor is named only when it differs from
    // kVendorCode.
    for (const Property& property : list.properties) {
        std::string vendor =
            property.vendor == kVendorCode ? "" : " (vendor '" + CodeText(property.vendor) + "')";
        std::printf("  %s  %s%s\n", CodeText(property.key).c_str(),
                    DescribeProperty(property).c_str(), vendor.c_str());
    }
    return 0;
}

}  // namespace tgahost::cli
