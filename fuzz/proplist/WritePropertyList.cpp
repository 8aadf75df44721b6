// Writes the plug-in's property list, as its resources carry it, to the file named by its one
// argument: the fuzz target's starting input. The resources are this program's own copy of the
// plug-in's, compiled from the same .rc file and found as the host finds a module's.
#include <dlfcn.h>

#include <cstdio>

#include "platform/os/ModuleResources.h"

namespace {

void InThisProgram() {}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT\n", argv[0]);
        return 2;
    }
    Dl_info self{};
    platform::os::ResourceBytes found;
    if (dladdr(reinterpret_cast<const void*>(&InThisProgram), &self) == 0 ||
        !platform::os::FindModuleResource(self.dli_fbase, u"PIPL", u"#16000",
                                          platform::os::kAnyLanguage, &found)) {
        std::fprintf(stderr, "%s: no property list among this program's resources\n", argv[0]);
        return 1;
    }
    FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr || std::fwrite(found.data, 1, found.size, out) != found.size ||
        std::fclose(out) != 0) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
