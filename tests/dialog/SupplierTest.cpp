// The host's terminal supplier: the dialog drawn from its node tree and answered with the
// keyboard, through the loaded module.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tests/support/LoadedPlugin.h"
#include "tgahost/kit/Suppliers.h"
#include "tgahost/kit/UiSuite.h"

namespace {

using tgahost::Host;
using tgahost::Instance;
namespace field = tgahost::field;

// Each case gets its own host, instance and streams, so no setting from one case reaches the next.
// The keys are read from a string, the drawing goes to another, and the outcome is read back from
// the options record.
TEST(TerminalSupplier, DrawsTheDialogAndTakesTheAnswers) {
    // The complete screen for the preset, 24 bits and RLE clear. Only the first case looks for all
    // of it, the others for a fragment.
    const std::string opened =
        "Targa Options\n"
        "=============\n"
        "  +- Resolution ----------+\n"
        "  | [1] (*) 24 bits/pixel |\n"
        "  | [2] ( ) 32 bits/pixel |\n"
        "  +-----------------------+\n"
        "  [3] [ ] RLE Compression\n"
        "  < OK >  < Cancel >\n";
    struct Case {
        const char* reason;
        const char* keys;
        int16_t result;
        // The values expected in the record afterwards. Both cancelling cases change a control
        // first and still expect 24 and 0, as a cancelled dialog must leave the record alone.
        uint8_t bits, rle;
        const char* shown;  // a part of what the person saw
    } cases[] = {
        {"Enter confirms as preset", "\n", 0, 24, 0, opened.c_str()},
        {"32 and RLE, then OK", "2\n3\no\n", 0, 32, 1, "[2] (*) 32 bits/pixel"},
        {"ticked twice is clear", "3\n3\n\n", 0, 24, 0, "[3] [x] RLE Compression"},
        {"a choice that is not there", "7\nx\n\n", 0, 24, 0, "No choice '7'."},
        {"cancel", "2\nc\n", tgatest::kErrUserCanceled, 24, 0, "[2] (*) 32 bits/pixel"},
        {"the end of the input cancels", "3\n", tgatest::kErrUserCanceled, 24, 0, "[x]"},
    };
    // With "2\n3\no\n" the 2 selects 32 bits, the 3 ticks RLE and the o confirms, so the result is
    // 0 and the record holds 32 and 1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        Host host{tgatest::LoadedPlugin().entry()};
        Instance instance;
        std::istringstream keys(c.keys);
        std::ostringstream screen;
        tgahost::TerminalSupplier supplier(keys, screen);
        EXPECT_EQ(tgahost::RunOptions(host, instance, supplier, {3, 3}), c.result);
        EXPECT_NE(screen.str().find(c.shown), std::string::npos) << screen.str();
        auto* options = host.block().GetPointer<void*>(field::optionsHandle);
        std::vector<uint8_t> record = tgatest::HandleBytes(host, options);
        // Fatal, because the reads at 47 and 52 would run past the end of a shorter record.
        ASSERT_EQ(record.size(), 54u);
        EXPECT_EQ(record[47], c.bits);
        EXPECT_EQ(record[52], c.rle);
        // The test frees the options handle itself; with that and the release of the instance, the
        // count of live handles must be back at 0.
        host.DisposeHandle(options);
        host.Release(instance);
        EXPECT_EQ(host.liveHandles(), 0u);
    }
}

TEST(ScriptedSupplier, ChoicesByNameOrTextAndWhatItCannotFind) {
    struct Case {
        const char* reason;
        // A choice with only a name acts as a click and toggles, so "rle" twice ends clear. With
        // true added it sets the state, so twice still ends ticked.
        std::vector<tgahost::ScriptedChoice> choices;
        uint8_t bits, rle;
        std::vector<std::string> problems;
    } cases[] = {
        {"by shown text", {{"32 bits/pixel"}, {"RLE Compression"}}, 32, 1, {}},
        {"by name, ticked twice over", {{"rle", true}, {"rle", true}}, 24, 1, {}},
        {"a click on a ticked box clears it", {{"rle"}, {"rle"}}, 24, 0, {}},
        {"a control that is not there", {{"48 bits/pixel"}}, 24, 0, {"no control '48 bits/pixel'"}},
        {"an empty name finds nothing", {{""}}, 24, 0, {"no control ''"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        Host host{tgatest::LoadedPlugin().entry()};
        Instance instance;
        tgahost::ScriptedSupplier supplier(c.choices, true);
        // The result is 0 even when a control was not found. Such a miss shows only in problems(),
        // and the record keeps its preset.
        EXPECT_EQ(tgahost::RunOptions(host, instance, supplier, {3, 3}), 0);
        EXPECT_EQ(supplier.problems(), c.problems);
        auto* options = host.block().GetPointer<void*>(field::optionsHandle);
        std::vector<uint8_t> record = tgatest::HandleBytes(host, options);
        ASSERT_EQ(record.size(), 54u);
        EXPECT_EQ(record[47], c.bits);
        EXPECT_EQ(record[52], c.rle);
        host.DisposeHandle(options);
        host.Release(instance);
    }
}

}  // namespace
