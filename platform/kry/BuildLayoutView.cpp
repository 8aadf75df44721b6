#include "platform/kry/VelaScript.h"

namespace kryvela {

krycore::utility::RefPtr<kryui::ui::UI_Dialog> BuildLayoutView(const ScriptLayout&,
                                                               std::string_view) {
    return {};
}

}  // namespace kryvela
