#include <cstring>

#include "platform/kry/OS_ResourceManager.h"
#include "platform/kry/ScopedPtr.h"
#include "plugin/format/tga/ModuleEntry.h"
#include "plugin/format/tga/dialog/LayoutScript.h"

namespace tga {

LayoutScript LoadLayoutScript(const char* name) {
    using krycore::string::AsciiToUTF16;
    LayoutScript script;
    krycore::utility::ScopedPtr<kryui::utility::ResourceManager> resources(
        new kryui::utility::OS_ResourceManager(GetModuleInstance()));
    // Resource types and names match without regard to case: "txt" finds the type TXT.
    resources->GetBinary(AsciiToUTF16(name, std::strlen(name)), AsciiToUTF16("txt", 3),
                         &script.bytes);
    script.bytes.push_back(0);
    script.stream.str(reinterpret_cast<const char*>(script.bytes.data()));
    return script;
}

}  // namespace tga
