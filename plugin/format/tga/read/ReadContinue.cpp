#include "plugin/format/tga/read/Read.h"

namespace tga {

// Reading arrives with its own change; until then the selector leaves result as it is.
void ReadContinue(TargaGlobals*) {}

}  // namespace tga
