// The host's UI suite "QZ KRY Suite", version 1, served through the basic suite while an object
// of this class lives: getSupplier at offset 0 hands out the supplier through which dialogs are
// shown, getParentNode at 16 the host's window under which they are created.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/kry/CountedRef.h"
#include "platform/kry/SupplierInterface.h"
#include "platform/kry/UI_Node.h"
#include "tgahost/kit/Host.h"

namespace tgahost {

inline constexpr char kUiSuiteName[] = "QZ KRY Suite";
inline constexpr int32_t kUiSuiteVersion = 1;

class UiSuite {
  public:
    // Takes over the host's obtainSuite and relinquishSuite; gives them back when destroyed.
    UiSuite(Host& host, const kryui::pixkit::SupplierInterface* supplier);
    ~UiSuite();
    UiSuite(const UiSuite&) = delete;
    UiSuite& operator=(const UiSuite&) = delete;

    // Failure injection: a nonzero code makes that entry fail with it.
    int32_t obtainResult = 0;
    bool obtainGivesNull = false;  // obtainSuite reports success but hands out no table
    int32_t supplierResult = 0;
    int32_t parentResult = 0;

    int obtainCalls = 0;
    int relinquishCalls = 0;
    // Suites asked for that this host does not have, and gives back of a suite not held.
    const std::vector<std::string>& violations() const { return violations_; }
    // The node under which dialogs hang while they are shown.
    kryui::ui::UI_Node& window() { return *window_; }

  private:
    friend struct UiTrampolines;

    Host& host_;
    const kryui::pixkit::SupplierInterface* supplier_;
    krycore::utility::RefPtr<kryui::ui::UI_Node> window_;
    alignas(8) std::array<uint8_t, ui_suite::kSize> table_{};
    int held_ = 0;
    std::vector<std::string> violations_;
    decltype(Host::obtainSuite) previousObtain_;
    decltype(Host::relinquishSuite) previousRelinquish_;
};

// What the host knows of the image to be saved at the options selectors.
struct OptionsImage {
    uint16_t colorMode = kColorModeRgb;
    uint16_t channels = 3;
};

// Runs options-prepare (5) and options-start (6) with the dialog shown through `supplier`, and
// returns the first non-zero result, or 0. The choice lands in the block's optionsHandle.
int16_t RunOptions(Host& host, Instance& instance, const kryui::pixkit::SupplierInterface& supplier,
                   const OptionsImage& image);

}  // namespace tgahost
