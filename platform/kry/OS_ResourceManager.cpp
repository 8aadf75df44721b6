/*
 * Looks up a resource of one module through the platform layer and copies its bytes out. A null
 * module handle is treated like a missing resource: both raise the libraries' error, with the name
 * and type as its values.
 */
#include "platform/kry/OS_ResourceManager.h"

#include "platform/kry/ThrowError.h"

namespace kryui::utility {

namespace {

constexpr unsigned int kComponentResources = 3;  // this library's number in its errors

}  // namespace

ResourceManager::~ResourceManager() = default;

OS_ResourceManager::OS_ResourceManager(platform::os::ModuleInstance module) : module_(module) {}

OS_ResourceManager::~OS_ResourceManager() = default;

void OS_ResourceManager::GetBinary(const UTF16String& name, const UTF16String& type,
                                   ByteArray* bytes) const {
    platform::os::ResourceBytes found;
    // The platform call takes the type before the name, the reverse of GetBinary's own order.
    if (module_ == nullptr || !platform::os::FindModuleResource(
                                  module_, type, name, platform::os::kAnyLanguage, &found)) {
        krycore::config::ThrowError(
            krycore::config::kErrorLevelError,
            "$$$/kryui/utility/Error/ResourceNotFound=The resource ^0 of type ^1 is missing.",
            kComponentResources, 1, true, krycore::string::UTF16ToUTF8(name),
            krycore::string::UTF16ToUTF8(type));
    }
    // Reached only when the resource was found, as ThrowError does not return. A null bytes makes
    // the call a mere test for existence.
    if (bytes != nullptr) bytes->assign(found.data, found.data + found.size);
}

}  // namespace kryui::utility
