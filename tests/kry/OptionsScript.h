// The layout script of the options dialog, as the plug-in ships it: tab-indented, CR LF line
// ends, no terminating zero.
#pragma once

#include <string>

namespace krytest {

inline std::string WithCrLf(const std::string& text) {
    std::string converted;
    for (char c : text) {
        if (c == '\n') converted += '\r';
        converted += c;
    }
    return converted;
}

inline const std::string kOptionsScript = WithCrLf(R"(layout kryvela_dialog
{
	view kry_dialog(name: "$$$/QZ/Dialogs/TgaOptions=Targa Options", identifier: 'TgaOptions', placement: place_column)
	{
		kry_groupbox(name: "$$$/QZ/Dialogs/TgaOptions/Resolution=Resolution", headerType: 'static_text', placement: place_column, horizontal: align_fill)
		{
			kry_radio_button_group(identifier: 'resolution', showBorder: 'false')
			{
				kry_radio_button(name: "$$$/QZ/Dialogs/TgaOptions/TwentyFourBpp=24 bits/pixel");
				kry_radio_button(name: "$$$/QZ/Dialogs/TgaOptions/ThirtyTwoBpp=32 bits/pixel");
			}
		}
		kry_checkbox(name: "$$$/QZ/Dialogs/TgaOptions/RLE=RLE Compression", identifier: 'rle');
		kry_ok_cancel_row();
	}
}
)");

}  // namespace krytest
