#include "plugin/format/tga/dialog/Options.h"

namespace tga {

// The options dialog arrives with its own change; until then the selector leaves result as it is.
void OptionsStart(TargaGlobals*) {}

}  // namespace tga
