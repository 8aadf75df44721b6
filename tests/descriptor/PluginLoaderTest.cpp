// The host finds the plug-in by its property list and refuses a module whose list is missing or
// does not describe a file-format plug-in it can call.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

#include "tests/support/LoadedPlugin.h"
#include "tgahost/kit/PropertyList.h"

namespace {

// Loads plug-in modules through tgahost::Plugin and checks what the host takes from their property
// lists. The shared, working plug-in shows the values of a good list, and a set of deliberately
// broken modules shows that construction throws with a message naming the trouble. The decoder is
// then called directly on hand-made bytes, without any module. Where a host program is built, its
// printed form of the same list is compared as text.
TEST(PluginLoader, TakesEntryPointAndExtensionsFromTheList) {
    tgahost::Plugin& plugin = tgatest::LoadedPlugin();
    EXPECT_EQ(plugin.entryName(), "FilterMain");
    EXPECT_EQ(plugin.readExtensions(), (std::vector<std::string>{"tga", "vda", "icb", "vst"}));
    EXPECT_EQ(plugin.writeExtensions(), std::vector<std::string>{"tga"});
    EXPECT_NE(plugin.entry(), nullptr);
    // The printed listing at the end of the file expects the same count, so a property added to
    // the plug-in changes both tests.
    EXPECT_EQ(plugin.properties().properties.size(), 18u);
}

// Construction of a Plugin is the step under test: it must throw std::runtime_error, and the text
// must contain the case's fragment. Matching a fragment leaves the rest of the message, such as a
// path, free to differ between builds.
TEST(PluginLoader, RefusesModulesWithAMissingOrWrongList) {
    struct Case {
        const char* module;
        const char* message;  // a part of what the person is told
    } cases[] = {
        {"no_list", "carries no property list"},
        {"unknown_form", "of an unknown form (leading word 2, version 0)"},
        {"wrong_kind", "of kind '7KWF', not a file-format plug-in ('7KWD')"},
        {"no_kind", "gives no kind"},
        {"no_entry", "names no entry point"},
        {"missing_entry", "has no entry point NoSuchMain"},
        {"no_write_list", "no valid list of extensions written ('WrEx')"},
        {"bad_read_list", "no valid list of extensions read ('RdEx')"},
        {"truncated", "malformed: property 5 of 18 lies beyond the end of the list"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.module);
        // The case name is also part of the file name: "no_kind" becomes refused_no_kind plus the
        // platform's suffix, in the directory the build passes in.
        std::string path =
            std::string(TGA_REFUSED_MODULE_DIR) + "/refused_" + c.module + TGA_MODULE_SUFFIX;
        try {
            tgahost::Plugin plugin(path);
            // Reached when the constructor did not throw. ADD_FAILURE records the failure without
            // leaving the loop, so the remaining modules are still tried.
            ADD_FAILURE() << "loaded";
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
    }
}

// The sample is 30 bytes: a 10-byte list header, a 16-byte property header and 4 bytes of data.
// Codes are stored low byte first, so 'dnik' is the key "kind" and 'DWK7' reads as '7KWD'.
TEST(PropertyList, DecodingStopsAtTheEndOfTheBytes) {
    const std::vector<uint8_t> oneProperty = {
        0x01, 0,   0,   0,   0,   0,   1,   0,   0, 0,  // leading word, version, count 1
        'Z',  'W', 'K', '7', 'd', 'n', 'i', 'k', 0, 0, 0, 0, 4, 0, 0, 0,  // kind, length 4
        'D',  'W', 'K', '7'};
    struct Case {
        const char* reason;
        // Counted from the start of the sample: 9 is one short of the 10-byte list header, 20 ends
        // inside the property header that runs to byte 26, and 29 lacks the last data byte.
        size_t size;
        bool decodes;
    } cases[] = {
        {"whole", oneProperty.size(), true},
        {"shorter than the list's header", 9, false},
        {"property header cut", 20, false},
        {"data cut by one byte", oneProperty.size() - 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        // A vector of exactly the cut size makes a read past the end leave the allocation, where a
        // memory checker can see it, instead of landing in the rest of the sample.
        std::vector<uint8_t> bytes(oneProperty.begin(), oneProperty.begin() + c.size);
        tgahost::PropertyList list;
        std::string error;
        EXPECT_EQ(tgahost::DecodePropertyList(bytes.data(), bytes.size(), &list, &error), c.decodes)
            << error;
    }
    std::vector<uint8_t> huge = oneProperty;
    // The length field starts at byte 22 (10 for the list header, 12 into the property header).
    // Setting its lowest and highest bytes gives 0xFF0000FF, or 4278190335, while 4 bytes of data
    // follow. The decoder must compare the length with what remains before using it.
    huge[22] = 0xFF;
    huge[25] = 0xFF;  // a length near 4 GiB
    tgahost::PropertyList list;
    std::string error;
    EXPECT_FALSE(tgahost::DecodePropertyList(huge.data(), huge.size(), &list, &error));
}

#if defined(TGA_HOST_PROGRAM)
// Runs a shell command and returns what it writes to standard output. The unique_ptr closes the
// pipe with pclose on every return, and does not call it for a null pipe. A failed popen gives an
// empty string, which then fails the caller's searches.
std::string Output(const std::string& command) {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string text;
    if (!pipe) return text;
    char chunk[512];
    // The chunk has no terminating zero, so the count from fread decides how much is appended. A
    // count of 0, at the end or on an error, ends the loop.
    while (size_t n = std::fread(chunk, 1, sizeof chunk, pipe.get()))
        text.append(chunk, n);
    return text;
}

// The single quotes let the program and plug-in paths contain spaces when the shell splits the
// command.
TEST(PluginInfo, PrintsTheDecodedList) {
    std::string text = Output(std::string("'") + TGA_HOST_PROGRAM + "' --plugin '" +
                              TGA_PLUGIN_PATH + "' plugin-info");
    // Lines are looked up one by one, so their order is not checked. The newline at the end of
    // each pins the line's end: a longer list of extensions or a further number would not match.
    for (const char* line : {
             "kind           file format\n",
             "name           Targa\n",
             "version        1.0\n",
             "entry point    FilterMain\n",
             "reads          .tga .vda .icb .vst (file type 'TPIC')\n",
             "writes         .tga (file type 'TPIC')\n",
             "modes read     grey, indexed colour, RGB colour (each file in the mode it holds)\n",
             "modes saved    RGB colour, up to 4 channels\n",
             "format flags   writes transparency (an alpha channel); writes any image, not only "
             "one it has read\n",
             "largest image  30000 x 30000 pixels\n",
             "property list version 0, 18 properties:\n",
             "  kind  '7KWD'\n",
             "  vers  1.0\n",
             "  name  \"$$$/QZ/Format/Name/Targa=Targa\"\n",
             "  fmTC  type 'TPIC', creator '7KWZ'\n",
             "  8664  \"FilterMain\"\n",
             "  mxch  0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0\n",
             "  mxsz  30000, 30000\n",
         }) {
        EXPECT_NE(text.find(line), std::string::npos) << line << "in:\n" << text;
    }
}
#endif

}  // namespace
