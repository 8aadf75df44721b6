// Module resources through the Windows resource services on the module's instance handle. The
// services match texts without regard to case and read "#16000" as a number themselves.
#include <windows.h>

#include <string>

#include "platform/os/ModuleResources.h"

namespace platform::os {
namespace {

std::wstring Wide(std::u16string_view text) {
    return std::wstring(text.begin(), text.end());
}

struct Languages {
    bool any = false;
    WORD first = 0;
    bool neutral = false;
    WORD wanted = 0;
    bool haveWanted = false;
};

BOOL CALLBACK NoteLanguage(HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR context) {
    auto* seen = reinterpret_cast<Languages*>(context);
    if (!seen->any) seen->first = language;
    seen->any = true;
    seen->neutral = seen->neutral || language == kLanguageNeutral;
    seen->haveWanted = seen->haveWanted || language == seen->wanted;
    return TRUE;
}

}  // namespace

bool FindModuleResource(ModuleInstance module, std::u16string_view type, std::u16string_view name,
                        uint16_t language, ResourceBytes* found) {
    if (module == nullptr) return false;
    HMODULE instance = static_cast<HMODULE>(const_cast<void*>(module));
    std::wstring wideType = Wide(type), wideName = Wide(name);

    // The system falls back to other languages when the one asked for is missing; the languages
    // the module really carries decide first, so that the answer is exactly the one asked for.
    Languages seen;
    seen.wanted = language;
    EnumResourceLanguagesW(instance, wideType.c_str(), wideName.c_str(), NoteLanguage,
                           reinterpret_cast<LONG_PTR>(&seen));
    WORD chosen = language;
    if (language == kAnyLanguage) {
        if (!seen.any) return false;
        chosen = seen.neutral ? WORD(kLanguageNeutral) : seen.first;
    } else if (!seen.haveWanted) {
        return false;
    }

    HRSRC resource = FindResourceExW(instance, wideType.c_str(), wideName.c_str(), chosen);
    if (resource == nullptr) return false;
    HGLOBAL loaded = LoadResource(instance, resource);
    const void* data = loaded ? LockResource(loaded) : nullptr;
    if (data == nullptr) return false;
    *found = ResourceBytes{static_cast<const uint8_t*>(data), SizeofResource(instance, resource)};
    return true;
}

}  // namespace platform::os
