// Ctrl-C that arrives before the plug-in's first abort test: the read or the save stops at that
// test, with the code for a cancelled operation, and the command removes its partial output.
// Run in a child process of its own, since the interrupt stays noted for the process's life.
#include <gtest/gtest.h>

#include <csignal>

#include "tests/cli/CliSupport.h"
#include "tests/support/TgaBuilder.h"
#include "tgahost/cli/commands/Commands.h"
#include "tgahost/cli/system/Interrupt.h"

namespace {

using tgatest::Bytes;
using tgatest::TempDir;
using tgatest::TgaBuilder;

// Converts after a SIGINT, as main does: "cancelled" and exit code 130 when the work stops.
void ConvertAfterCtrlC(const std::string& in, const std::string& out) {
    using namespace tgahost::cli;
    WatchInterrupts();
    raise(SIGINT);
    int code = 0;
    try {
        code = RunConvert(Options{TGA_PLUGIN_PATH}, {in, out});
    } catch (const Cancelled&) {
        std::fputs("cancelled\n", stderr);
        code = kExitCancelled;
    }
    std::fflush(stderr);
    _exit(code);
}

TEST(ConvertCancel, TheAbortTestStopsAReadAndASave) {
    struct Case {
        const char* why;
        const char* in;
        Bytes input;
        const char* out;
    };
    const Case cases[] = {
        {"a read, stopped at the first chunk's abort test", "a.tga",
         TgaBuilder().Size(64, 64).Pixels(Bytes(64 * 64 * 3, 9)).Build(), "a.pam"},
        {"a run-length read, stopped before its first row", "r.tga",
         TgaBuilder().Type(10).Size(300, 4).Pixels(Bytes{0xFF, 1, 2, 3}).Build(), "r.png"},
        {"a save, stopped after its first row", "a.ppm",
         [] {
             std::string header = "P6\n8 8\n255\n";
             Bytes ppm(header.begin(), header.end());
             ppm.resize(ppm.size() + 8 * 8 * 3, 40);
             return ppm;
         }(),
         "a.tga"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        TempDir dir;
        ASSERT_TRUE(dir.Write(c.in, c.input));
        EXPECT_EXIT(ConvertAfterCtrlC(dir.Path(c.in), dir.Path(c.out)),
                    testing::ExitedWithCode(130), "cancelled");
        EXPECT_EQ(dir.Names(), std::vector<std::string>{c.in}) << "no output, partial or whole";
    }
}

}  // namespace
