// The resource reader on damaged images: whatever the bytes, a search reads nothing outside
// the image and finds nothing that does not lie wholly inside it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/os/ResourceNote.h"
#include "tests/support/LoadedPlugin.h"

namespace {

using platform::os::FindInResourceImage;
using platform::os::ResourceBytes;

// Copies the resource image out of the loaded plug-in and searches it for a fixed table of
// resources, first whole and then damaged. The whole image must yield every entry, which shows
// that the damaged runs start from searches that can succeed. Those runs cut the image at each
// length, flip each byte in turn and falsify the first header. SearchStaysInside is their common
// check: a resource may go missing, but one that is found must lie within the bytes given.
struct Wanted {
    std::u16string type, name;
    uint16_t language;
    size_t size;
};
// The last two entries ask for the same type and name under two languages, and the whole-image
// test requires both to be found. A resource rebuilt with another length needs its size changed
// here.
const Wanted kWanted[] = {
    {u"PIPL", u"#16000", 1033, 474},
    {u"TXT", u"TGA_DIALOG_SCRIPT", platform::os::kAnyLanguage, 686},
    {u"#24", u"#2", 1033, 0},  // 0: any size
    {u"#16", u"#1", 0, 0},
    {u"#16", u"#1", 1033, 0},
};

// Returns a copy, so the tests can damage it without touching the loaded module. A module without
// a resource image gives an empty vector, which callers must rule out first: their loops would
// otherwise run zero times and pass.
std::vector<uint8_t> PluginImage() {
    ResourceBytes image;
    if (!platform::os::ModuleResourceImage(tgatest::LoadedPlugin().instance(), &image)) return {};
    return std::vector<uint8_t>(image.data, image.data + image.size);
}

// Searches `bytes` for every wanted resource; true when each one found lies inside them.
bool SearchStaysInside(const std::vector<uint8_t>& bytes, int* foundCount) {
    const ResourceBytes image{bytes.data(), bytes.size()};
    for (const Wanted& wanted : kWanted) {
        ResourceBytes found;
        if (!FindInResourceImage(image, wanted.type, wanted.name, wanted.language, &found)) {
            // A miss is a valid answer for a damaged image; what matters is where a hit lies.
            continue;
        }
        // Adds to the caller's count and does not reset it, so callers start from zero.
        ++*foundCount;
        // The order of the tests matters. Once found.size is known not to exceed the image, the
        // subtraction cannot wrap. In a 100-byte image a 40-byte resource may start at offset 60
        // at most; with a size of 120, 100 - 120 would wrap to a huge limit and let any offset
        // pass.
        if (found.data < bytes.data() || found.size > bytes.size() ||
            size_t(found.data - bytes.data()) > bytes.size() - found.size) {
            return false;
        }
    }
    return true;
}

TEST(ResourceImage, WholeImageHoldsEveryResource) {
    std::vector<uint8_t> image = PluginImage();
    ASSERT_FALSE(image.empty());
    const ResourceBytes whole{image.data(), image.size()};
    for (const Wanted& wanted : kWanted) {
        SCOPED_TRACE(std::string(wanted.name.begin(), wanted.name.end()));
        ResourceBytes found;
        // Fatal on a miss, because `found` would then hold nothing worth comparing.
        ASSERT_TRUE(FindInResourceImage(whole, wanted.type, wanted.name, wanted.language, &found));
        if (wanted.size != 0) {
            EXPECT_EQ(found.size, wanted.size);
        }
    }
}

TEST(ResourceImage, CutAtEveryLength) {
    const std::vector<uint8_t> image = PluginImage();
    ASSERT_FALSE(image.empty());
    for (size_t length = 0; length < image.size(); ++length) {
        // A new vector per length puts the cut at the end of the allocation, so an overread is not
        // hidden by the rest of the image. Length 0 is included, where data() may be null.
        std::vector<uint8_t> cut(image.begin(), image.begin() + length);
        int found = 0;
        // Stops at the first bad length, which the message names, instead of reporting thousands
        // that follow from it.
        ASSERT_TRUE(SearchStaysInside(cut, &found)) << "cut to " << length;
    }
}

TEST(ResourceImage, EveryByteFlipped) {
    const std::vector<uint8_t> image = PluginImage();
    ASSERT_FALSE(image.empty());
    for (size_t at = 0; at < image.size(); ++at) {
        // 0xFF inverts the whole byte and 0x80 just its top bit: 0x20 becomes 0xDF and 0xA0. In
        // the high byte of a size, the second turns a small number into one above 2 GiB.
        for (uint8_t mask : {uint8_t(0xFF), uint8_t(0x80)}) {
            // Starts again from the intact image, so a run has exactly one damaged byte. The
            // number found is not checked, as a flip inside a resource's data need not hide it.
            std::vector<uint8_t> flipped = image;
            flipped[at] ^= mask;
            int found = 0;
            ASSERT_TRUE(SearchStaysInside(flipped, &found)) << "byte " << at;
        }
    }
}

TEST(ResourceImage, HostileSizesInTheFirstHeader) {
    struct Case {
        const char* reason;
        uint32_t dataSize, headerSize;
    } cases[] = {
        {"data size near 4 GiB", 0xFFFFFFF0u, 32},
        {"header size near 4 GiB", 0, 0xFFFFFFF0u},
        {"header shorter than its two sizes", 0, 4},
        {"header of exactly the two sizes", 0, 8},
    };
    const std::vector<uint8_t> image = PluginImage();
    // The loop below overwrites bytes 0 to 7, so the image must be longer than that.
    ASSERT_GT(image.size(), 8u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        std::vector<uint8_t> hostile = image;
        for (int i = 0; i < 4; ++i) {
            // Both sizes are written low byte first, the data size at 0 and the header size at 4.
            // For example 0xFFFFFFF0 becomes F0 FF FF FF.
            hostile[i] = uint8_t(c.dataSize >> (8 * i));
            hostile[4 + i] = uint8_t(c.headerSize >> (8 * i));
        }
        int found = 0;
        EXPECT_TRUE(SearchStaysInside(hostile, &found));
        // The later entries are still intact, but their positions follow from the first one's
        // sizes, so the search must give up and not guess where the next entry starts.
        EXPECT_EQ(found, 0) << "a broken first entry ends the walk";
    }
}

}  // namespace
