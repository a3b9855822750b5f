// Messages of the common controls that carry a pointer reach another process's control only
// with memory of that process: these helpers lend it for one call.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

// A block of the other process's memory, freed with the object.
class RemoteBuffer {
public:
    RemoteBuffer(HANDLE process, std::size_t size);
    ~RemoteBuffer();
    RemoteBuffer(const RemoteBuffer&) = delete;
    RemoteBuffer& operator=(const RemoteBuffer&) = delete;

    bool Valid() const { return address_ != nullptr; }
    LPARAM Address() const { return reinterpret_cast<LPARAM>(address_); }
    bool Write(const void* data, std::size_t size);
    bool Read(void* data, std::size_t size) const;

private:
    HANDLE process_;
    void* address_;
};

// SendMessageTimeout that gives up on a hung receiver; 0 when it did.
LRESULT SendWithTimeout(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The process that owns the window, opened for the helpers below; closed by the caller.
HANDLE OpenWindowProcess(HWND window);

// A status bar panel's text (SB_GETTEXTA).
std::string StatusPanelText(HWND statusBar, int panel);
// A tab's rectangle in the tab control's client coordinates (TCM_GETITEMRECT).
RECT TabItemRect(HWND tabControl, int index);
// The text of a tooltip control's first tool (TTM_ENUMTOOLSA): what a balloon says.
std::string TooltipText(HWND tooltip);
// The command ids of the toolbar's buttons, dividers left out, left to right (TB_GETBUTTON).
std::vector<int> ToolbarButtonIds(HWND toolBar);
