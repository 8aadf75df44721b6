// The host kit's side of a read, against a stand-in plug-in that describes its rows in ways the
// real one does not: the kit must take any layout apart by the block's fields alone.
#include <gtest/gtest.h>

#include <cstring>

#include "plugin/format/tga/host/HostFormatRecord.h"
#include "tests/read/ReadHarness.h"

namespace {

using tgatest::Bytes;

// What the stand-in does, and what it saw.
struct Script {
    int16_t failAtContinue = 0;  // that read-continue (1 = the first) reports -5
    bool implausibleArea = false;
    std::vector<int16_t> selectors = {};
};
Script script;

// Two rows of two pixels, each pixel 4 bytes apart holding green, blue, red and a spare byte:
// the channel map 1, 2, 0 puts them in red, green, blue order.
uint8_t rows[2][10] = {{20, 30, 10, 0, 21, 31, 11, 0, 99, 99},
                       {22, 32, 12, 0, 23, 33, 13, 0, 99, 99}};
uint8_t profileBytes[3] = {7, 8, 9};
void* profileMaster = profileBytes;
int continues = 0;

int StandIn(int16_t selector, tga::HostFormatRecord* record, intptr_t*, int16_t* result) {
    script.selectors.push_back(selector);
    *result = 0;
    switch (selector) {
        case 2:
            continues = 0;
            record->colorMode = tga::kColorModeRgb;
            record->rows = 2;
            record->columns = 2;
            record->imageChannels = 3;
            record->firstChannel = 0;
            record->lastChannel = 2;
            record->pixelStride = 4;
            record->rowStride = 10;
            record->channelStride = 1;
            record->channelMap[0] = 1;
            record->channelMap[1] = 2;
            record->channelMap[2] = 0;
            record->pixelArea.left = 0;
            record->pixelArea.right = 2;
            record->profileHandle = &profileMaster;
            record->profileSize = 3;
            record->pixels = rows;
            break;
        case 3:
            ++continues;
            if (continues == script.failAtContinue) *result = -5;
            record->profileHandle = nullptr;
            record->profileSize = 0;
            if (continues == 1) {
                record->pixelArea.top = 0;
                record->pixelArea.bottom = script.implausibleArea ? 3 : 2;
            } else {
                record->pixels = nullptr;
            }
            break;
        default:
            break;
    }
    return 0;
}

struct KitRead {
    tgahost::Host host{&StandIn};
    tgahost::Instance instance;
    tgatest::ImageSink sink{host};
    tgahost::ReadInfo info;
    int16_t Run(const Script& what) {
        script = what;
        return tgahost::ReadImage(host, instance, 0, sink, &info);
    }
};

TEST(KitRead, TakesRowsApartByStridesAndChannelMap) {
    KitRead read;
    ASSERT_EQ(read.Run({}), 0);
    EXPECT_EQ(script.selectors, (std::vector<int16_t>{1, 2, 3, 3, 4}));
    EXPECT_EQ(read.sink.image, (Bytes{10, 20, 30, 11, 21, 31, 12, 22, 32, 13, 23, 33}));
    EXPECT_EQ(read.info.profile, (Bytes{7, 8, 9})) << "kept from read start";
}

TEST(KitRead, FinishesOnEveryWayOut) {
    struct Case {
        const char* why;
        int16_t failAtContinue;
        bool implausibleArea;
        int16_t code;
        std::vector<int16_t> selectors;
    };
    const Case cases[] = {
        {"a failing read-continue", 1, false, -5, {1, 2, 3, 4}},
        {"a failure after the first chunk", 2, false, -5, {1, 2, 3, 3, 4}},
        {"a chunk beyond the image is refused", 0, true, tgatest::kErrBadParameters, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Script what;
        what.failAtContinue = c.failAtContinue;
        what.implausibleArea = c.implausibleArea;
        KitRead read;
        EXPECT_EQ(read.Run(what), c.code);
        EXPECT_EQ(script.selectors, c.selectors);
    }
}

}  // namespace
