// The module's resources as the host and the dialog find them in the built library: the
// property list byte for byte, the layout script, the manifest and the version resources.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/os/ModuleResources.h"
#include "tests/support/LoadedPlugin.h"

namespace {

using platform::os::FindModuleResource;
using platform::os::kAnyLanguage;
using platform::os::ResourceBytes;

constexpr uint16_t kEnglishUs = 1033;

// Copies the resource out of the loaded module. Not found comes back as an empty vector, so an
// expected size of 0 means that the lookup failed.
std::vector<uint8_t> Resource(std::u16string_view type, std::u16string_view name,
                              uint16_t language) {
    ResourceBytes found;
    if (!FindModuleResource(tgatest::LoadedPlugin().instance(), type, name, language, &found)) {
        return {};
    }
    return std::vector<uint8_t>(found.data, found.data + found.size);
}

// The list as the host's vocabulary defines it, built here independently of the .rc: codes
// stand reversed, extension lists in reading order.
class ListBuilder {
  public:
    // Ten bytes stand before the first property. The 18 is the number of properties, low byte
    // first, and is fixed here: a Property call added to or removed from ExpectedPropertyList
    // needs it changed too.
    ListBuilder() { Bytes({0x01, 0x00, 0, 0, 0, 0, 18, 0, 0, 0}); }
    // Appends vendor code, key, ID and length, 16 bytes in all, then the data. Returning the
    // builder lets the calls chain in the order the properties have in the list.
    ListBuilder& Property(const char* key, std::vector<uint8_t> data) {
        Code("7KWZ");
        Code(key);
        Number(0);
        // The length written is the padded one: 31 bytes give (31 + 3) & ~3 = 32, and 4 stay 4.
        // The resize below fills up with zeros to that same size, so that the next property begins
        // where the length says.
        Number(uint32_t((data.size() + 3) & ~size_t(3)));
        data.resize((data.size() + 3) & ~size_t(3));
        Bytes(data);
        return *this;
    }
    std::vector<uint8_t> bytes;

  private:
    void Bytes(const std::vector<uint8_t>& more) {
        bytes.insert(bytes.end(), more.begin(), more.end());
    }
    // Needs a code of four characters; "kind" is written as dnik.
    void Code(const char* code) {
        Bytes({uint8_t(code[3]), uint8_t(code[2]), uint8_t(code[1]), uint8_t(code[0])});
    }
    // Shifts put the low byte first whatever the byte order of the machine that runs the test.
    void Number(uint32_t n) {
        Bytes({uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)});
    }
};

std::vector<uint8_t> Reversed(const char* code) {
    return {uint8_t(code[3]), uint8_t(code[2]), uint8_t(code[1]), uint8_t(code[0])};
}
std::vector<uint8_t> Text(const std::string& text) {
    return {text.begin(), text.end()};
}
std::vector<uint8_t> Join(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<uint8_t> ExpectedPropertyList() {
    // 30 characters. With the length byte before them and the zero after, the data is 32 bytes and
    // needs no more padding.
    const std::string name = "$$$/QZ/Format/Name/Targa=Targa";
    std::vector<uint8_t> channels(32, 0);
    channels[6] = 4;  // RGB colour, mode 3, up to 4 channels
    // 18 headers of 16 bytes, 176 bytes of padded data and the 10 in front make 474, the size the
    // tests ask for.
    return ListBuilder()
        .Property("kind", Reversed("7KWD"))
        .Property("vers", {0x00, 0x00, 0x01, 0x00})
        .Property("prty", {0, 0, 0, 0})
        .Property("host", Text("    "))
        .Property("name", Join(Join({uint8_t(name.size())}, Text(name)), {0}))
        .Property("mode", {0x10, 0, 0, 0})
        .Property("RdTy", Join(Reversed("TPIC"), Text("    ")))
        .Property("fmTC", Join(Reversed("TPIC"), Reversed("7KWZ")))
        .Property("8664", Join(Text("FilterMain"), {0, 0}))
        .Property("RdEx", Text("tga vda icb vst "))
        .Property("WrEx", Text("tga "))
        .Property("WrTy", Join(Reversed("TPIC"), Text("    ")))
        .Property("fftT", Join(Reversed("TPIC"), Text("    ")))
        .Property("fftE", Text("tga vda icb vst "))
        .Property("fmtf", {0x30, 0, 0, 0})
        .Property("mxch", channels)
        .Property("mxsz", {0x30, 0x75, 0x30, 0x75})
        .Property("fmip", {0, 0, 0, 0})
        .bytes;
}

TEST(PropertyList, ByteForByte) {
    std::vector<uint8_t> list = Resource(u"PIPL", u"#16000", kEnglishUs);
    // Stops the test on a failed lookup, as the slices below would run past the end of an empty
    // vector.
    ASSERT_EQ(list.size(), 474u);
    EXPECT_EQ(std::vector<uint8_t>(list.begin(), list.begin() + 10),
              (std::vector<uint8_t>{0x01, 0x00, 0, 0, 0, 0, 0x12, 0, 0, 0}));
    // The first property: vendor code and key reversed, ID 0, length 4.
    EXPECT_EQ(std::vector<uint8_t>(list.begin() + 10, list.begin() + 26),
              Join(Join(Text("ZWK7"), Text("dnik")), {0, 0, 0, 0, 4, 0, 0, 0}));
    EXPECT_EQ(list, ExpectedPropertyList());
}

// Offsets within the list: each property is 16 bytes of header and its padded data.
TEST(PropertyList, PaddedLengthsAndLimits) {
    std::vector<uint8_t> list = Resource(u"PIPL", u"#16000", kEnglishUs);
    ASSERT_EQ(list.size(), 474u);
    auto at = [&](size_t offset) {
        return std::vector<uint8_t>(list.begin() + offset, list.begin() + offset + 4);
    };
    // Each of the four has 4 bytes of data and so takes 16 + 4 = 20 bytes: name starts at 90.
    const size_t name = 10 + 4 * 20;  // after kind, vers, prty, host
    EXPECT_EQ(at(name + 4), Text("eman"));
    EXPECT_EQ(at(name + 12), (std::vector<uint8_t>{32, 0, 0, 0})) << "31 bytes of content";
    EXPECT_EQ(list[name + 16], 30);
    // From 90, name takes 48 bytes, mode 20, and RdTy and fmTC 24 each with their 8 bytes of data,
    // which gives 206.
    const size_t entry = name + 16 + 32 + 20 + 24 + 24;  // after name, mode, RdTy, fmTC
    EXPECT_EQ(at(entry + 4), Text("4668"));
    EXPECT_EQ(at(entry + 12), (std::vector<uint8_t>{12, 0, 0, 0})) << "11 bytes of content";
    // Counted from the end: fmip, the last property, takes 20 bytes, and the 4 before it are the
    // data of mxsz. The bytes 30 75 are 0x7530, which is 30000.
    EXPECT_EQ(std::vector<uint8_t>(list.end() - 24, list.end() - 20),
              (std::vector<uint8_t>{0x30, 0x75, 0x30, 0x75}))
        << "mxsz holds 30000 and 30000";
}

// A name with # is a numeric ID in text form, so #16000 and 16000 are different names. The list is
// not found under 1031, while kAnyLanguage finds it without naming its language.
TEST(ModuleResources, LookupIgnoresCaseAndHonoursLanguage) {
    struct Case {
        const char* reason;
        std::u16string type, name;
        uint16_t language;
        size_t size;  // 0: not found
    } cases[] = {
        {"as stored", u"PIPL", u"#16000", kEnglishUs, 474},
        {"type in lower case", u"pipl", u"#16000", kEnglishUs, 474},
        {"any language", u"Pipl", u"#16000", kAnyLanguage, 474},
        {"another language", u"PIPL", u"#16000", 1031, 0},
        {"another ID", u"PIPL", u"#16001", kEnglishUs, 0},
        {"a number is not a text name", u"PIPL", u"16000", kEnglishUs, 0},
        {"script by the dialog's names", u"txt", u"tga_dialog_script", kAnyLanguage, 686},
        {"script, language neutral", u"TXT", u"TGA_DIALOG_SCRIPT", platform::os::kLanguageNeutral,
         686},
        {"script name is whole, not a prefix", u"TXT", u"TGA_DIALOG", kAnyLanguage, 0},
        {"script name is whole, not longer", u"TXT", u"TGA_DIALOG_SCRIPTS", kAnyLanguage, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        EXPECT_EQ(Resource(c.type, c.name, c.language).size(), c.size);
    }
}

TEST(ModuleResources, NothingWithoutAModule) {
    ResourceBytes found;
    EXPECT_FALSE(FindModuleResource(nullptr, u"PIPL", u"#16000", kEnglishUs, &found));
    // A pointer that is not null still need not be a module, so the address of a local variable
    // has to be turned down as well.
    int local = 0;
    EXPECT_FALSE(FindModuleResource(&local, u"PIPL", u"#16000", kEnglishUs, &found))
        << "an address that starts no loaded module";
}

TEST(LayoutScript, ExactTextWithCrLfAndTabsNoTerminatingZero) {
    const std::string expected =
        "layout kryvela_dialog\r\n"
        "{\r\n"
        "\tview kry_dialog(name: \"$$$/QZ/Dialogs/TgaOptions=Targa Options\", identifier: "
        "'TgaOptions', placement: place_column)\r\n"
        "\t{\r\n"
        "\t\tkry_groupbox(name: \"$$$/QZ/Dialogs/TgaOptions/Resolution=Resolution\", headerType: "
        "'static_text', placement: place_column, horizontal: align_fill)\r\n"
        "\t\t{\r\n"
        "\t\t\tkry_radio_button_group(identifier: 'resolution', showBorder: 'false')\r\n"
        "\t\t\t{\r\n"
        "\t\t\t\tkry_radio_button(name: \"$$$/QZ/Dialogs/TgaOptions/TwentyFourBpp=24 "
        "bits/pixel\");\r\n"
        "\t\t\t\tkry_radio_button(name: \"$$$/QZ/Dialogs/TgaOptions/ThirtyTwoBpp=32 "
        "bits/pixel\");\r\n"
        "\t\t\t}\r\n"
        "\t\t}\r\n"
        "\t\tkry_checkbox(name: \"$$$/QZ/Dialogs/TgaOptions/RLE=RLE Compression\", identifier: "
        "'rle');\r\n"
        "\t\tkry_ok_cancel_row();\r\n"
        "\t}\r\n"
        "}\r\n";
    std::vector<uint8_t> script = Resource(u"TXT", u"TGA_DIALOG_SCRIPT", kAnyLanguage);
    // The string is built from the whole range of bytes, so a zero at the end of the resource
    // would count as a character and fail the comparison.
    EXPECT_EQ(std::string(script.begin(), script.end()), expected);
}

TEST(Manifest, AsksForTheCallersLevelWithoutUiAccess) {
    // Type 24 is the system's manifest type, and ID 2 is the one for a library, where a program
    // has 1.
    std::vector<uint8_t> manifest = Resource(u"#24", u"#2", kEnglishUs);
    std::string text(manifest.begin(), manifest.end());
    // rfind from position 0 can match only at the very start. A resource that is not found gives
    // an empty text, which fails here too.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"", 0), 0u);
    EXPECT_NE(text.find("<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>"),
              std::string::npos);
}

// VS_FIXEDFILEINFO follows the 'VS_VERSION_INFO' key; its file type 2 marks a library.
TEST(VersionResources, NeutralMarksALibraryEnglishHasABuildNumber) {
    std::vector<uint8_t> neutral = Resource(u"#16", u"#1", platform::os::kLanguageNeutral);
    std::vector<uint8_t> english = Resource(u"#16", u"#1", kEnglishUs);
    // 40 bytes up to the fixed information and 52 of its own: past this check the reads at 40 and
    // 76 stay inside.
    ASSERT_GT(neutral.size(), 92u);
    ASSERT_GT(english.size(), 92u);
    auto u32 = [](const std::vector<uint8_t>& v, size_t at) {
        uint32_t n;
        std::memcpy(&n, v.data() + at, 4);
        return n;
    };
    // The key's 15 letters and its zero take 32 bytes in UTF-16; 6 + 32 = 38, and 2 more reach a
    // multiple of 4.
    const size_t fixed = 40;  // 6 bytes of lengths and type, the key and its padding
    EXPECT_EQ(u32(neutral, fixed), 0xFEEF04BDu) << "the fixed information's signature";
    EXPECT_EQ(u32(neutral, fixed + 36), 2u) << "a dynamic-link library";
    // Looks for the key's UTF-16 bytes, low byte first, anywhere in the resource; the value that
    // goes with the key is not compared.
    auto has = [](const std::vector<uint8_t>& v, const std::u16string& key) {
        std::vector<uint8_t> wide;
        for (char16_t c : key)
            wide.insert(wide.end(), {uint8_t(c), uint8_t(c >> 8)});
        return std::search(v.begin(), v.end(), wide.begin(), wide.end()) != v.end();
    };
    for (const char16_t* key :
         {u"CompanyName", u"FileDescription", u"FileVersion", u"InternalName", u"LegalCopyright",
          u"OriginalFilename", u"ProductName", u"ProductVersion"}) {
        EXPECT_TRUE(has(neutral, key));
        EXPECT_TRUE(has(english, key));
    }
    // A string table is named by eight hex digits, the language and then the code page: 0x04E4 is
    // 1252, and in the English one 0x0409 is 1033 and 0x04B0 is 1200.
    EXPECT_TRUE(has(neutral, u"000004E4")) << "language neutral, code page 1252";
    EXPECT_TRUE(has(english, u"040904B0")) << "United States English, Unicode";
    EXPECT_TRUE(has(english, u"BuildNumber"));
}

}  // namespace
