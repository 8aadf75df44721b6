/*
 * Fetches the dialog's layout script from the loaded plug-in module through the resource manager
 * and compares it byte for byte with the expected text. The second test asks for resources that
 * cannot be found and expects an Error with the caller's array unchanged. Both tests are tables of
 * cases, and SCOPED_TRACE names the row in which a check fails.
 */
#include "platform/kry/OS_ResourceManager.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/kry/ScopedPtr.h"
#include "platform/kry/ThrowError.h"
#include "tests/kry/OptionsScript.h"
#include "tests/support/LoadedPlugin.h"

namespace {

using krycore::ByteArray;
using krycore::utility::ScopedPtr;
using kryui::utility::OS_ResourceManager;
using kryui::utility::ResourceManager;

// The plug-in's instance handle, as the host's loader reports it.
platform::os::ModuleInstance PluginInstance() {
    return tgatest::LoadedPlugin().instance();
}

TEST(OS_ResourceManager, ReadsTheLayoutScriptOfTheLoadedPlugin) {
    ScopedPtr<ResourceManager> resources(new OS_ResourceManager(PluginInstance()));
    struct Case {
        const char* reason;
        std::u16string name;
        std::u16string type;
    } cases[] = {
        {"as stored", u"TGA_DIALOG_SCRIPT", u"TXT"},
        {"case does not matter", u"tga_dialog_script", u"txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        // The array starts with three bytes, so the comparison also shows that GetBinary replaces
        // old contents and does not append to them.
        ByteArray bytes{1, 2, 3};
        resources->GetBinary(c.name, c.type, &bytes);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), krytest::kOptionsScript);
    }
}

TEST(OS_ResourceManager, AMissingResourceRaisesAndLeavesTheBytes) {
    struct Case {
        const char* reason;
        platform::os::ModuleInstance module;
        std::u16string name;
        std::u16string type;
    } cases[] = {
        {"unknown name", PluginInstance(), u"NO_SUCH_SCRIPT", u"TXT"},
        {"unknown type", PluginInstance(), u"TGA_DIALOG_SCRIPT", u"BIN"},
        {"no module", nullptr, u"TGA_DIALOG_SCRIPT", u"TXT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        // Built outside the try block: even with a null module the constructor must succeed, and
        // the error has to come from GetBinary.
        OS_ResourceManager resources(c.module);
        ByteArray bytes{7};
        try {
            resources.GetBinary(c.name, c.type, &bytes);
            // ADD_FAILURE does not leave the test as FAIL would, so the byte check below and the
            // remaining rows still run.
            ADD_FAILURE() << "no error raised";
        } catch (const krycore::config::Error& error) {
            EXPECT_EQ(std::string(error.what()).find("^"), std::string::npos) << error.what();
        }
        EXPECT_EQ(bytes, ByteArray{7});
    }
}

}  // namespace
