// Read start through the loaded plug-in: which files are taken, and what the host is told.
#include <gtest/gtest.h>

#include "tests/read/ReadHarness.h"

namespace {

using tgatest::Bytes;
using tgatest::ReadThroughHost;
using tgatest::TgaBuilder;

TEST(ReadStart, SmallestTrueColourImage) {
    auto outcome = ReadThroughHost(TgaBuilder().Pixels({1, 2, 3}).Build());
    EXPECT_EQ(outcome.code, 0);
    EXPECT_EQ(outcome.info.colorMode, 3);
    EXPECT_EQ(outcome.image, (Bytes{3, 2, 1}));
    EXPECT_EQ(outcome.liveHandles, 0u);
    EXPECT_EQ(outcome.liveBuffers, 0u);
}

}  // namespace
