// The options step before a save: options-start checks the image mode, makes sure the info
// record exists, presets the depth and runs the options dialog, whose choice lands in the
// record that the writer reads.
#pragma once

#include <cstdint>

#include "plugin/format/tga/TargaGlobals.h"
#include "plugin/format/tga/host/HostSuites.h"

namespace tga {

// A host with this signature keeps the depth in the record itself and is told the depth chosen
// through its callback.
inline constexpr uint32_t kHostSignatureZvkc = FourCharCode("ZVKC");
inline constexpr int32_t kHostRequestDepthChosen = 1;  // hostCallback: a 64-bit depth

// Leaves its outcome in globals->result; never clears a code already there.
void OptionsStart(TargaGlobals* globals);
// True when the user confirmed the dialog and the choice is stored in the record; false when it
// was cancelled or failed. No exception leaves it.
bool RunOptionsDialog(TargaGlobals* globals);

}  // namespace tga
