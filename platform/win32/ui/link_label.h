// A label that works as a link: the hand pointer over it, and a click runs OnClick. Its look
// (colour, underlined font) is set like any label's.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "platform/win32/ui/controls.h"

namespace ui {

class LinkLabel : public Label {
public:
    LinkLabel(Form& parent, const std::string& caption);
    ~LinkLabel() override;

    std::function<void()> OnClick;
    // As a mouse click.
    void Click();

private:
    static LRESULT CALLBACK CursorProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                       DWORD_PTR data);
    void Command(WORD code, int id) override;
};

}  // namespace ui
