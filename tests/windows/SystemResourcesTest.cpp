// The DLL's resources as the system's own services read them: the loader's resource calls on the
// loaded DLL give the very bytes that the host and the dialog get through our reader, and the
// system's version services read the version resources.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/os/ModuleResources.h"

namespace {

// 1033 is 0x409: primary language 9, English, in the low ten bits and sublanguage 1, United
// States, above them (1 * 1024 + 9).
constexpr WORD kEnglishUs = 1033;
constexpr WORD kNeutral = 0;

class SystemResources : public ::testing::Test {
  protected:
    // A failed load leaves module null instead of ending the test here; TearDown runs in either
    // case, hence its null check.
    void SetUp() override { module = LoadLibraryA(TGA_PLUGIN_PATH); }
    void TearDown() override {
        if (module != nullptr) FreeLibrary(module);
    }
    HMODULE module = nullptr;
};

// Copies the resource out, because LockResource points into the mapped module and that memory goes
// with FreeLibrary. A failed find, load or lock gives an empty vector, so callers test for empty
// before they look at bytes.
std::vector<uint8_t> SystemResource(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language) {
    HRSRC resource = FindResourceExW(module, type, name, language);
    if (resource == nullptr) return {};
    HGLOBAL loaded = LoadResource(module, resource);
    auto* data = static_cast<const uint8_t*>(loaded ? LockResource(loaded) : nullptr);
    if (data == nullptr) return {};
    return std::vector<uint8_t>(data, data + SizeofResource(module, resource));
}

TEST_F(SystemResources, TheLoaderFindsWhatOurReaderFinds) {
    ASSERT_NE(module, nullptr);
    struct Case {
        const char* why;
        LPCWSTR type, name;
        std::u16string ourType, ourName;
        WORD language;
        size_t size;  // 0: only that it is there
    };
    // The system is asked for upper-case names and our reader for "txt" and "tga_dialog_script",
    // so the reader must match without regard to case. Numbered names are written "#16000" for the
    // reader, where the system takes MAKEINTRESOURCEW(16000). The two version rows differ in
    // language alone.
    const Case cases[] = {
        {"property list", L"PIPL", MAKEINTRESOURCEW(16000), u"PIPL", u"#16000", kEnglishUs, 474},
        {"layout script", L"TXT", L"TGA_DIALOG_SCRIPT", u"txt", u"tga_dialog_script", kNeutral,
         686},
        {"manifest", MAKEINTRESOURCEW(24), MAKEINTRESOURCEW(2), u"#24", u"#2", kEnglishUs, 0},
        {"version, language neutral", MAKEINTRESOURCEW(16), MAKEINTRESOURCEW(1), u"#16", u"#1",
         kNeutral, 0},
        {"version, English", MAKEINTRESOURCEW(16), MAKEINTRESOURCEW(1), u"#16", u"#1", kEnglishUs,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<uint8_t> system = SystemResource(module, c.type, c.name, c.language);
        ASSERT_FALSE(system.empty());
        if (c.size != 0) {
            EXPECT_EQ(system.size(), c.size);
        }
        platform::os::ResourceBytes ours;
        ASSERT_TRUE(
            platform::os::FindModuleResource(module, c.ourType, c.ourName, c.language, &ours));
        // Comparing whole vectors checks the length as well as the bytes.
        EXPECT_EQ(std::vector<uint8_t>(ours.data, ours.data + ours.size), system);
    }
}

TEST_F(SystemResources, TheScriptKeepsItsCrLfLineEnds) {
    std::vector<uint8_t> script = SystemResource(module, L"TXT", L"TGA_DIALOG_SCRIPT", kNeutral);
    ASSERT_FALSE(script.empty());
    size_t lineEnds = 0;
    for (size_t i = 0; i < script.size(); ++i) {
        if (script[i] != '\n') continue;
        ++lineEnds;
        // The test of i comes first, so a line feed at index 0 fails here without a read before
        // the start of the vector.
        EXPECT_TRUE(i > 0 && script[i - 1] == '\r') << "a bare line feed at " << i;
    }
    // The loop alone would also pass on a script with no line feeds; the count rules that out.
    EXPECT_EQ(lineEnds, 16u);
    EXPECT_NE(script.back(), 0) << "no terminating zero";
}

std::wstring Widen(const char* text) {
    return std::wstring(text, text + std::char_traits<char>::length(text));
}

// These services take a path and not a module handle, so the test does without the fixture.
TEST(VersionServices, ReadTheLanguageNeutralVersionOfALibrary) {
    const std::wstring path = Widen(TGA_PLUGIN_PATH);
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    ASSERT_GT(size, 0u);
    // VerQueryValueW hands out pointers into this buffer, so it must outlive fixed, translation
    // and name.
    std::vector<uint8_t> info(size);
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, info.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(fixed->dwFileType, DWORD(VFT_DLL));
    // Each half packs two 16-bit numbers, high word first: 0x00010000 and 0x00000001 together are
    // version 1.0.0.1.
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0x00000001u);

    WORD* translation = nullptr;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation",
                               reinterpret_cast<void**>(&translation), &length));
    // Four bytes are one pair of WORDs, language and then code page, so exactly one translation is
    // listed.
    ASSERT_EQ(length, 4u);
    EXPECT_EQ(translation[0], 0x0000) << "language neutral";
    EXPECT_EQ(translation[1], 1252) << "code page 1252";

    wchar_t* name = nullptr;
    // The block's name is that pair in hexadecimal: language 0000, then 04E4, which is 1252.
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\StringFileInfo\\000004E4\\OriginalFilename",
                               reinterpret_cast<void**>(&name), &length));
    EXPECT_EQ(std::wstring(name), L"targa_format.dll");
}

}  // namespace
