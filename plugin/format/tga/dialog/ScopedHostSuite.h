// An acquired host suite, given back to the basic suite it came from when it goes out of scope.
#pragma once

#include "plugin/format/tga/dialog/HostUiSuite.h"

namespace tga {

class ScopedHostSuite {
  public:
    // `suite` is null until the acquisition has succeeded; a null one is not given back, nor
    // is one to a basic suite that has no entry to take it.
    ScopedHostSuite(const HostBasicSuite* basic, const HostUiSuite* suite)
        : basic_(basic), suite_(suite) {}
    ~ScopedHostSuite() {
        if (suite_ != nullptr && basic_->relinquishSuite != nullptr)
            basic_->relinquishSuite(kUiSuiteName, kUiSuiteVersion);
    }
    ScopedHostSuite(const ScopedHostSuite&) = delete;
    ScopedHostSuite& operator=(const ScopedHostSuite&) = delete;

    const HostUiSuite* operator->() const { return suite_; }

  private:
    const HostBasicSuite* basic_;
    const HostUiSuite* suite_;
};

}  // namespace tga
