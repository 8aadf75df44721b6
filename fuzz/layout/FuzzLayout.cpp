// Fuzz target: any text as the options dialog's layout script. The script dialog parses it,
// builds its view under a parent node, and the dialog class binds and presets its controls and
// reads them back, as the options step does, without showing the dialog. A script the library
// cannot build may raise the library's error, and nothing else; the view must leave its parent
// with the dialog (a node kept alive past that is a leak, which the leak checker reports).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "platform/kry/CountedRef.h"
#include "platform/kry/ThrowError.h"
#include "platform/kry/UI_Node.h"
#include "plugin/format/tga/dialog/DialogTargaOptions.h"

namespace {

[[noreturn]] void Fault(const char* what) {
    std::fprintf(stderr, "layout: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    auto parent = krycore::utility::MakeRef<kryui::ui::UI_Node>("host", "hostWindow");
    uint32_t channelCount = 3 + (size & 1);
    uint8_t rleFlag = uint8_t(size >> 1 & 1);
    const krycore::string::UTF16String name = u"TgaOptions";
    {
        tga::DialogTargaOptions dialog(name, nullptr, parent.get(), &channelCount, &rleFlag);
        std::istringstream script(text);
        bool built = true;
        try {
            dialog.ParseVelaScript(script, true);
        } catch (const krycore::config::Error&) {
            built = false;
        }
        if (built) {
            if (!dialog.GetView()) Fault("a script built without a view");
            // The kept copy is zero-terminated: it ends at the script's first zero byte, if any.
            const auto kept = dialog.GetLayoutStream(name);
            if (kept == nullptr || std::string(kept.get()) != text.substr(0, text.find('\0'))) {
                Fault("the script kept is not the script parsed");
            }
            // Presets outside the radio group's buttons read back as no choice: 2 channels.
            dialog.StoreChoices();
            if (channelCount < 2 || channelCount > 4 || rleFlag > 1) {
                Fault("the controls gave back a choice outside the dialog's");
            }
        }
    }
    if (!parent->GetChildren().empty()) Fault("the view stayed under its parent");
    return 0;
}
