// The host's UI suite, through which the dialog reaches the host's window system: the supplier
// that shows a dialog and the node under which it is created.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/kry/SupplierInterface.h"
#include "platform/kry/UI_Node.h"
#include "plugin/format/tga/host/HostSuites.h"

namespace tga {

inline constexpr char kUiSuiteName[] = "QZ KRY Suite";
inline constexpr int32_t kUiSuiteVersion = 1;

struct HostUiSuite {
    int32_t (*getSupplier)(const kryui::pixkit::SupplierInterface** supplier);  // 0 on success
    HostUnusedProc reserved8;                                                   // never called
    int32_t (*getParentNode)(kryui::ui::UI_Node** parent);                      // 0 on success
};
static_assert(offsetof(HostUiSuite, getSupplier) == 0);
static_assert(offsetof(HostUiSuite, getParentNode) == 16);

}  // namespace tga
