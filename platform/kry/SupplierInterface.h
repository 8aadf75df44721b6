// What shows a dialog to the user: the host hands the plug-in one, and a dialog is shown
// modally through it. It may walk the dialog's node tree to draw it and click its controls.
#pragma once

#include "platform/kry/KryApi.h"
#include "platform/kry/UI_Node.h"

namespace kryui::pixkit {

class KRY_API SupplierInterface {
  public:
    virtual ~SupplierInterface();

    // Shows the dialog until the user closes it, and returns then: normally after a click on
    // its OK or Cancel button has set its modal result; a supplier that sees the window closed
    // otherwise sets kModalResultCancel itself.
    virtual void RunModal(ui::UI_Dialog& dialog) const = 0;

  protected:
    SupplierInterface() = default;
    SupplierInterface(const SupplierInterface&) = default;
    SupplierInterface& operator=(const SupplierInterface&) = default;
};

}  // namespace kryui::pixkit
