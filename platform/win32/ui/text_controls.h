// Multi-line text and the number field with up and down arrows. Text set by the program fires
// no event: only the user's editing does.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/win32/ui/controls.h"

namespace ui {

class MultiLineEdit : public Control {
public:
    enum class Alignment { Left, Center };
    enum class Access { Editable, ReadOnly };

    // With a vertical scroll bar; Enter starts a new line.
    MultiLineEdit(Form& parent, Alignment alignment = Alignment::Left, Access access = Access::Editable);

    // The lines as a multi-line edit takes them: a line ends at CR LF, a lone CR or a lone LF;
    // no empty last line for a text that ends with a line break.
    std::vector<std::string> Lines() const;
    // Joined by CR LF; drawing suspended meanwhile, so a long log shows at once.
    void SetLines(const std::vector<std::string>& lines);
    bool ReadOnly() const;
    // As SetLines: the program's text fires no OnChange.
    void SetText(const std::string& text) override;

    // The user changed the text.
    std::function<void()> OnChange;

private:
    void Command(WORD code, int id) override;

    bool settingText_ = false;
};

// An edit for whole numbers with up and down arrows beside it, which step the value within
// its range; typing is not limited to the range (the text is what counts).
class UpDownEdit : public Control {
public:
    UpDownEdit(Form& parent, std::int32_t minValue, std::int32_t maxValue, std::int32_t value);
    ~UpDownEdit() override;

    void SetText(const std::string& text) override;
    // The arrows take the right end of the bounds; they show, hide and are enabled with it.
    void SetBounds(int left, int top, int width, int height) override;
    void SetEnabled(bool enabled) override;
    HWND UpDownHandle() const { return upDown_; }

    // Typing takes digits only (pasting is not held to them).
    void SetDigitsOnly(bool digitsOnly);
    bool DigitsOnly() const;
    // The most characters the user can type or paste.
    void SetMaxLength(int length);
    int MaxLength() const;

    // The user typed, or stepped the value with the arrows.
    std::function<void()> OnChange;
    // The field lost the keyboard focus.
    std::function<void()> OnExit;

private:
    void Command(WORD code, int id) override;
    void ShowWindows(bool shown) override;

    HWND upDown_;
    bool settingText_ = false;
};

}  // namespace ui
