// The standard controls the forms use, as children of a Form that owns them.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>

#include "platform/win32/handles.h"
#include "platform/win32/ui/form.h"
#include "platform/win32/ui/graphics.h"
#include "platform/win32/ui/window.h"

namespace ui {

class Control : public Window {
public:
    ~Control() override;

    Form& Parent() const { return parent_; }
    int Id() const { return id_; }

    // In the form's client coordinates.
    virtual void SetBounds(int left, int top, int width, int height);
    void SetPosition(int left, int top);
    RECT BoundsRect() const;
    int Width() const;
    int Height() const;

    std::string Text() const;
    virtual void SetText(const std::string& text);
    void SetFocus();
    bool Enabled() const;
    virtual void SetEnabled(bool enabled);
    // The control's own visibility; it shows only while the page or group holding it shows
    // too.
    virtual void SetVisible(bool visible);
    bool Visible() const { return visible_; }

    // The control's own font instead of the form's; it must outlive the control.
    virtual void SetFont(const Font& font);
    const Font& GetFont() const { return *font_; }
    // The colours of the text and the background; unset, the system's colours apply.
    void SetFontColor(COLORREF color);
    void SetColor(COLORREF color);
    std::optional<COLORREF> FontColor() const { return fontColor_; }
    std::optional<COLORREF> Color() const { return color_; }
    // A brush of Color(), while it is set.
    HBRUSH ColorBrush() const { return brush_.Get(); }
    // A tooltip over the control that shows while it is greyed too: the tool is the form's
    // area under the control, as a disabled window's mouse messages go to its parent, and the
    // form relays its mouse messages to it.
    void SetToolTip(const std::string& text);
    HWND ToolTip() const { return toolTip_; }

protected:
    // A child window of a system class, visible, in the form's font.
    Control(Form& parent, const char* className, DWORD style, DWORD exStyle, const std::string& text, int id);
    // A child window of a class of ours: its messages come to HandleMessage.
    struct OwnClass {
        const char* name;
        HBRUSH background;
    };
    Control(Form& parent, OwnClass windowClass, DWORD style);
    void ChangeId(int id);
    // Whether the control is on screen as far as the toolkit decides: its own visibility and
    // its container's.
    bool Shown() const { return visible_ && containerShown_; }
    // Shows or hides the windows that make up the control; composite controls add theirs.
    virtual void ShowWindows(bool shown);
    // For a container (tab control, radio group) about a control it holds.
    static void SetContainerShown(Control& control, bool shown);
    // The keyboard focus came to this control.
    void FocusArrived();

private:
    friend class Form;
    // WM_COMMAND and WM_NOTIFY from the control's window, and owner drawing, passed back by
    // the form: the control's own handler decides what they mean. id is the command's: the
    // control's own, or one of its parts' (a toolbar's button).
    virtual void Command(WORD, int) {}
    virtual void Notify(NMHDR&) {}
    virtual void DrawItem(const DRAWITEMSTRUCT&) {}
    // The form's client area changed size (bars that align themselves follow it).
    virtual void ParentResized() {}
    // Where the form stacks the control: 0 with the others in creation order, above 1 (group
    // boxes), above 2 (tab controls), so that controls lying on them are drawn and clicked.
    virtual int StackLayer() const { return 0; }

    Form& parent_;
    int id_;
    const Font* font_;
    std::optional<COLORREF> fontColor_;
    std::optional<COLORREF> color_;
    platform::OwnedBrush brush_;
    HWND toolTip_ = nullptr;
    void PlaceToolTip();
    bool visible_ = true;
    bool containerShown_ = true;
};

// A one-line text in its font. With auto-size (the default) it is as wide as its text;
// without, it keeps its width. Either way it is one line of its font high.
class Label : public Control {
public:
    enum class Alignment { Left, Center };

    Label(Form& parent, const std::string& caption);
    void SetText(const std::string& text) override;
    void SetFont(const Font& font) override;
    void SetAutoSize(bool autoSize);
    void SetAlignment(Alignment alignment);

private:
    void FitToText();

    bool autoSize_ = true;
};

// A single-line edit field, optionally masked.
class Edit : public Control {
public:
    // passwordChar 0: the text shows as it is.
    Edit(Form& parent, const std::string& text, char passwordChar = 0);

    // Text put in by the program clears the modified flag: only the user's changes count.
    void SetText(const std::string& text) override;
    // Set by the user's typing, deleting and pasting; restoring the old text keeps it set.
    bool Modified() const;
    void SetModified(bool modified);

    void SetMaxLength(int length);
    int MaxLength() const;
    char PasswordChar() const;
    void SetPasswordChar(char passwordChar);
    void SelectAll();

    // The height an edit has unless told otherwise: the font's height and the borders.
    static int DefaultHeight(const Font& font);

private:
    void Command(WORD code, int id) override;
};

// A push button. The OK and Cancel kinds carry their glyph (a check mark, a cross), their
// role (default button for Enter, cancel button for Esc) and the dialog result they set.
enum class ButtonKind { Custom, OK, Cancel };

class Button : public Control {
public:
    Button(Form& parent, ButtonKind kind, const std::string& caption);

    ButtonKind Kind() const { return kind_; }
    bool IsDefault() const { return default_; }
    void SetDefault(bool isDefault);
    bool IsCancel() const { return cancel_; }
    // Esc presses the cancel button. The dialog manager finds it by the id IDCANCEL, so a
    // button that stops being it gives that id up.
    void SetCancel(bool isCancel);
    // What a press gives the form; None: nothing.
    DialogResult GetDialogResult() const { return dialogResult_; }
    void SetDialogResult(DialogResult result) { dialogResult_ = result; }

    std::function<void()> OnClick;
    // As a mouse click: OnClick, then the button's dialog result goes to the form.
    void Click();

private:
    void Command(WORD code, int id) override;
    void DrawItem(const DRAWITEMSTRUCT& item) override;
    void DrawGlyph(HDC dc, int left, int top, int size) const;

    ButtonKind kind_;
    bool default_;
    bool cancel_;
    DialogResult dialogResult_;
};

}  // namespace ui
