/*
 * Answers requests for the UI suite by replacing the host's obtainSuite and relinquishSuite while
 * a UiSuite object lives. A successful obtain hands out a byte table of function pointers, and
 * those entries reach the object's supplier and window through a pointer kept for the current
 * thread. One count balances obtains against give-backs, and requests that do not fit are recorded
 * as violations. RunOptions keeps such an object alive around the two options selectors.
 */
#include "tgahost/kit/UiSuite.h"

#include <cstring>

#include "tgahost/kit/Selectors.h"
#include "tgahost/kit/Suites.h"

namespace tgahost {
namespace {

thread_local UiSuite* activeUiSuite = nullptr;  // as the active host, one for each thread

constexpr int32_t kNoSuchSuite = -1;

}  // namespace

// The entries are static functions without a context argument, so they find their suite through
// activeUiSuite and must be called on the thread that built it, while it lives. An injected code
// returns before the output is written.
struct UiTrampolines {
    static int32_t GetSupplier(const kryui::pixkit::SupplierInterface** supplier) {
        UiSuite* suite = activeUiSuite;
        if (suite->supplierResult != 0) return suite->supplierResult;
        *supplier = suite->supplier_;
        return 0;
    }
    static int32_t GetParentNode(kryui::ui::UI_Node** parent) {
        UiSuite* suite = activeUiSuite;
        if (suite->parentResult != 0) return suite->parentResult;
        *parent = suite->window_.get();
        return 0;
    }
    static void Unused() { activeUiSuite->violations_.push_back("UI suite entry 8 was called"); }
};

UiSuite::UiSuite(Host& host, const kryui::pixkit::SupplierInterface* supplier)
    : host_(host),
      supplier_(supplier),
      window_(new kryui::ui::UI_Node("host_window", "")),
      previousObtain_(host.obtainSuite),
      previousRelinquish_(host.relinquishSuite) {
    activeUiSuite = this;
    PutPointer(table_.data(), ui_suite::kGetSupplier,
               reinterpret_cast<const void*>(&UiTrampolines::GetSupplier));
    PutPointer(table_.data(), ui_suite::kReserved,
               reinterpret_cast<const void*>(&UiTrampolines::Unused));
    PutPointer(table_.data(), ui_suite::kGetParentNode,
               reinterpret_cast<const void*>(&UiTrampolines::GetParentNode));

    host.obtainSuite = [this](const char* name, int32_t version, const void** suite) {
        ++obtainCalls;
        if (std::strcmp(name, kUiSuiteName) != 0 || version != kUiSuiteVersion) {
            violations_.push_back(std::string("asked for suite '") + name + "' version " +
                                  std::to_string(version));
            *suite = nullptr;
            return kNoSuchSuite;
        }
        // Neither an injected code nor a null table raises held_, so a give-back after one of them
        // is a violation unless an earlier obtain is still outstanding.
        if (obtainResult != 0) return obtainResult;
        *suite = obtainGivesNull ? nullptr : table_.data();
        if (!obtainGivesNull) ++held_;
        return int32_t(0);
    };
    host.relinquishSuite = [this](const char* name, int32_t version) {
        ++relinquishCalls;
        if (std::strcmp(name, kUiSuiteName) != 0 || version != kUiSuiteVersion || held_ == 0) {
            violations_.push_back(std::string("gave back suite '") + name + "' version " +
                                  std::to_string(version) + " that it did not hold");
            return;
        }
        --held_;
    };
}

UiSuite::~UiSuite() {
    host_.obtainSuite = previousObtain_;
    host_.relinquishSuite = previousRelinquish_;
    // A later suite on this thread may have replaced the pointer, which then stays as it is.
    if (activeUiSuite == this) activeUiSuite = nullptr;
}

int16_t RunOptions(Host& host, Instance& instance, const kryui::pixkit::SupplierInterface& supplier,
                   const OptionsImage& image) {
    UiSuite suite(host, &supplier);
    host.block().Set(field::colorMode, image.colorMode);
    host.block().Set(field::imageChannels, image.channels);
    return host.Run(instance, {kOptionsPrepare, kOptionsStart});
}

}  // namespace tgahost
