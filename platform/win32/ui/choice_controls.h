// Check boxes, group boxes, radio groups and drop-down lists. Values set by the program fire
// no event: only the user's clicks and choices do.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/win32/ui/controls.h"

namespace ui {

class CheckBox : public Control {
public:
    CheckBox(Form& parent, const std::string& caption);

    bool Checked() const;
    void SetChecked(bool checked);

    // The user clicked it (or pressed Space on it): the box has already changed.
    std::function<void()> OnClick;

private:
    void Command(WORD code, int id) override;
};

// A framed caption around other controls; it takes no input.
class GroupBox : public Control {
public:
    GroupBox(Form& parent, const std::string& caption);

private:
    int StackLayer() const override { return 1; }
};

class RadioButton;

// A group box with one radio button per item, in one column filling the box.
class RadioGroup : public Control {
public:
    RadioGroup(Form& parent, const std::string& caption, const std::vector<std::string>& items);

    // -1: none chosen.
    int SelectedIndex() const;
    void SetSelectedIndex(int index);
    int ItemCount() const { return static_cast<int>(buttons_.size()); }
    RadioButton& Button(int index) const { return *buttons_.at(index); }

    // The buttons fill the box below its caption; they show, hide and are enabled with it.
    void SetBounds(int left, int top, int width, int height) override;
    void SetEnabled(bool enabled) override;

    // The user chose another item.
    std::function<void()> OnClick;

private:
    friend class RadioButton;
    void ShowWindows(bool shown) override;
    int StackLayer() const override { return 1; }
    void ButtonClicked(RadioButton& button);

    std::vector<RadioButton*> buttons_;  // owned by the form
};

class RadioButton : public Control {
public:
    RadioButton(Form& parent, RadioGroup& group, const std::string& caption, bool first);
    bool Checked() const;
    void SetChecked(bool checked);

private:
    void Command(WORD code, int id) override;

    RadioGroup& group_;
};

// A drop-down list: the user picks one of the items, typing is not possible.
class ComboBox : public Control {
public:
    explicit ComboBox(Form& parent);

    // The closed box's height follows its font; the list drops below it, this many items high.
    void SetBounds(int left, int top, int width, int height) override;
    void SetDropDownCount(int count) { dropDownCount_ = count; }

    void SetItems(const std::vector<std::string>& items);
    std::vector<std::string> Items() const;
    // -1: nothing chosen.
    int SelectedIndex() const;
    void SetSelectedIndex(int index);
    // The chosen item's text, "" for none; setting a text chooses the first item equal to it
    // (letter case counts), or nothing.
    std::string Text() const;
    void SetText(const std::string& text) override;

    // The user chose an item.
    std::function<void()> OnChange;

private:
    void Command(WORD code, int id) override;

    int dropDownCount_ = 8;
};

}  // namespace ui
