// Reads the resources of a loaded module, given its instance handle.
#pragma once

#include "platform/kry/KryApi.h"
#include "platform/kry/KryCore.h"
#include "platform/os/ModuleResources.h"

namespace kryui::utility {

using krycore::ByteArray;
using krycore::string::UTF16String;

class KRY_API ResourceManager {
  public:
    virtual ~ResourceManager();
    ResourceManager(const ResourceManager&) = delete;
    ResourceManager& operator=(const ResourceManager&) = delete;

    // Replaces the contents of `bytes` with the resource's bytes. Names and types match
    // without regard to case. Raises krycore::config::Error when there is no such resource,
    // leaving `bytes` as it was.
    virtual void GetBinary(const UTF16String& name, const UTF16String& type,
                           ByteArray* bytes) const = 0;

  protected:
    ResourceManager() = default;
};

// The resources of one module, in any language (the neutral one first).
class KRY_API OS_ResourceManager : public ResourceManager {
  public:
    explicit OS_ResourceManager(platform::os::ModuleInstance module);
    ~OS_ResourceManager() override;

    void GetBinary(const UTF16String& name, const UTF16String& type,
                   ByteArray* bytes) const override;

  private:
    platform::os::ModuleInstance module_;
};

}  // namespace kryui::utility
