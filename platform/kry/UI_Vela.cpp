/*
 * Turns a script stream into a live dialog. ParseVelaScript drops the old layout, parses and
 * builds the new one, hangs it under the parent, lets the derived class bind, and then runs it
 * modally unless only a build was asked for. The view and its script text are set and cleared
 * together.
 */
#include "platform/kry/UI_Vela.h"

#include <algorithm>
#include <iterator>

#include "platform/kry/ThrowError.h"
#include "platform/kry/VelaScript.h"

namespace kryvela {

namespace {

constexpr unsigned int kComponentVela = 2;  // this library's number in its errors

}  // namespace

UI_Vela::UI_Vela(const UTF16String& name, const kryui::pixkit::SupplierInterface* supplier,
                 kryui::ui::UI_Node* parent)
    : name_(name), supplier_(supplier), parent_(parent) {}

UI_Vela::~UI_Vela() {
    UI_Vela::Destruction();
}

// The parent reference stays, so a later script can attach its view there.
void UI_Vela::Destruction() {
    if (view_ && parent_) parent_->RemoveChild(view_.get());
    view_.reset();
    scriptText_.clear();
}

void UI_Vela::SetupPostCloseCallback() {}

SharedArray<char> UI_Vela::GetLayoutStream(const UTF16String& name) {
    if (name != name_ || !view_) return nullptr;
    SharedArray<char> text(new char[scriptText_.size() + 1]);
    std::copy(scriptText_.begin(), scriptText_.end(), text.get());
    text[scriptText_.size()] = '\0';
    return text;
}

void UI_Vela::ParseVelaScript(std::istream& script, bool buildOnly) {
    // Dropping the old layout first means that a script that fails to parse leaves no view at all.
    Destruction();
    std::string text{std::istreambuf_iterator<char>(script), std::istreambuf_iterator<char>()};
    const ScriptLayout layout = ParseLayoutScript(text);
    RefPtr<kryui::ui::UI_Dialog> view =
        BuildLayoutView(layout, krycore::string::UTF16ToUTF8(name_));

    scriptText_ = std::move(text);
    view_ = view;
    if (parent_) parent_->AddChild(view);
    // The view is already in place, so BindControls can look up nodes with GetUINodePtr.
    BindControls();
    if (buildOnly) return;

    if (supplier_ == nullptr) {
        krycore::config::ThrowError(
            krycore::config::kErrorLevelError,
            "$$$/kryvela/Error/NoSupplier=There is nothing through which to show the dialog ^0.",
            kComponentVela, 1, true, view_->GetName());
    }
    // BindControls may have set a result already, which would end the run at once.
    view_->SetModalResult(kryui::ui::kModalResultNone);
    supplier_->RunModal(*view_);
    SetupPostCloseCallback();
}

RefPtr<kryui::ui::UI_Node> UI_Vela::GetUINodePtr(std::string_view name, bool recursive) const {
    if (!view_) return {};
    return view_->FindNode(name, recursive);
}

RefPtr<kryui::ui::UI_Dialog> UI_Vela::GetView() const {
    return view_;
}

}  // namespace kryvela
