// The controls that a layout script creates, each a node of the dialog's tree. Clicking one
// does what the user's click does; a supplier that shows the dialog calls these.
#pragma once

#include <cstdint>
#include <string>

#include "platform/kry/KryApi.h"
#include "platform/kry/UI_Node.h"

namespace kryui::controls {

using krycore::string::UTF16String;
using ui::UI_Node;

class KRY_API UI_Button : public UI_Node {
  public:
    UI_Button(std::string name, UTF16String text);
    // Ends the modal run of the enclosing dialog when this is its OK or Cancel button;
    // otherwise nothing happens.
    void Click();

  protected:
    ~UI_Button() override;
};

// The selected button's position among the group's radio buttons, from 0; -1 when none is.
class KRY_API UI_RadioGroup : public UI_Node {
  public:
    explicit UI_RadioGroup(std::string name);

    // An index with no radio button at it (beyond the buttons the group holds, or negative)
    // selects none, and GetIndex then reports -1.
    void SetIndex(int64_t index);
    int64_t GetIndex() const { return index_; }
    int64_t GetButtonCount() const;

  protected:
    ~UI_RadioGroup() override;

  private:
    int64_t index_ = -1;
};

class KRY_API UI_RadioButton : public UI_Node {
  public:
    UI_RadioButton(std::string name, UTF16String text);
    // Selects this button in its group; does nothing outside a group.
    void Click();
    // Its position in its group, or -1 outside a group.
    int64_t GetPosition() const;
    bool IsSelected() const;

  protected:
    ~UI_RadioButton() override;
};

// Any value can be stored and read back; only 1 shows a tick.
enum CheckboxValue : int32_t {
    kCheckboxOff = 0,
    kCheckboxOn = 1,
    kCheckboxMixed = 2,
};

class KRY_API UI_Checkbox : public UI_Node {
  public:
    UI_Checkbox(std::string name, UTF16String text);

    void SetValue(CheckboxValue value) { value_ = value; }
    CheckboxValue GetValue() const { return value_; }
    // Ticks a box that is not ticked, clears one that is.
    void Click();

  protected:
    ~UI_Checkbox() override;

  private:
    CheckboxValue value_ = kCheckboxOff;
};

}  // namespace kryui::controls
