// The script dialog: a base class that builds a dialog's node tree from a layout script, lets
// its derived class bind the controls, and shows the dialog modally through a supplier.
#pragma once

#include <istream>
#include <string>
#include <string_view>

#include "platform/kry/CountedRef.h"
#include "platform/kry/KryApi.h"
#include "platform/kry/KryCore.h"
#include "platform/kry/SupplierInterface.h"
#include "platform/kry/UI_Node.h"

namespace kryvela {

using krycore::string::UTF16String;
using krycore::utility::RefPtr;
using krycore::utility::SharedArray;

// The order of the virtual operations is part of the class's binary form: a derived class
// built against it adds its own after GetLayoutStream.
class KRY_API UI_Vela {
  public:
    // `name` is the identifier of the view that the script must hold. The supplier is the
    // host's and must outlive the dialog. The parent, a counted node or null, is held by the
    // dialog while it lives; the built view hangs under it until the layout is destroyed.
    UI_Vela(const UTF16String& name, const kryui::pixkit::SupplierInterface* supplier,
            kryui::ui::UI_Node* parent);
    virtual ~UI_Vela();
    UI_Vela(const UI_Vela&) = delete;
    UI_Vela& operator=(const UI_Vela&) = delete;

    // Called once the layout is built and before the dialog is shown.
    virtual void BindControls() = 0;
    // Destroys the built layout: the view leaves its parent and the nodes that nothing else
    // holds are freed.
    virtual void Destruction();
    // Called after the modal run has ended, before ParseVelaScript returns.
    virtual void SetupPostCloseCallback();
    // The text of the script last parsed, zero-terminated, when `name` is this dialog's name;
    // null otherwise or before a script was parsed.
    virtual SharedArray<char> GetLayoutStream(const UTF16String& name);

    // Reads the whole script, builds its view (replacing a layout built before), calls
    // BindControls, and unless `buildOnly` shows the dialog modally through the supplier and
    // returns once it is closed. A malformed script raises kryvela::ScriptSyntaxError with the
    // line and what was expected; errors of BindControls and of the supplier pass through.
    void ParseVelaScript(std::istream& script, bool buildOnly);

    // The node of that name in the built view (the view itself included); `recursive` false
    // looks only at the view and its children. Empty when there is none.
    RefPtr<kryui::ui::UI_Node> GetUINodePtr(std::string_view name, bool recursive) const;
    // Empty before a layout is built. The view keeps the modal result of the last run.
    RefPtr<kryui::ui::UI_Dialog> GetView() const;

    const UTF16String& GetName() const { return name_; }

  private:
    UTF16String name_;
    const kryui::pixkit::SupplierInterface* supplier_;
    RefPtr<kryui::ui::UI_Node> parent_;
    RefPtr<kryui::ui::UI_Dialog> view_;
    std::string scriptText_;
};

}  // namespace kryvela
