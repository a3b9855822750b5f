// The configuration window's actions, menus, toolbar, tabs and status bar. Positions are in
// pixels at 120 dots per inch, scaled to the screen's resolution.
#include "config/main_form.h"
#include "config/menu_images.h"
#include "dialogs/product.h"
#include "lock/padlock_picture.h"
#include "platform/win32/system_win32.h"

namespace config {

namespace {

// The resolution for which the layout's numbers are correct as written. On a 96-dpi screen a
// length of 100 becomes 80 pixels, and at 120 dpi it stays 100.
constexpr int kDesignDpi = 120;
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kNavy = RGB(0, 0, 128);
constexpr COLORREF kPurple = RGB(128, 0, 128);

// The screen's resolution does not change while the program runs.
int ScreenDpi()
{
    // The lambda runs on the first call only and later calls return the stored number, so the
    // screen's device context is fetched once. A context from GetDC must go back through
    // ReleaseDC, with the same null window, after the last use of it.
    static const int dpi = [] {
        HDC screen = GetDC(nullptr);
        const int result = GetDeviceCaps(screen, LOGPIXELSY);
        ReleaseDC(nullptr, screen);
        return result;
    }();
    return dpi;
}

// A rectangle of the screen's pixels in the layout's 120-dpi units.
SIZE SizeAt120Dpi(const RECT& r)
{
    // The inverse of Scaled, for sizes that come from the window in pixels but go back through
    // PlaceOnPage. At 96 dpi, 496 pixels give 620 units. MulDiv rounds to the nearest integer, so
    // a round trip can be a pixel off.
    return SIZE{MulDiv(r.right - r.left, kDesignDpi, ScreenDpi()), MulDiv(r.bottom - r.top, kDesignDpi, ScreenDpi())};
}

}  // namespace

// The height stays positive, which GDI takes as the height of the whole character cell; a negative
// one would mean the height of the characters without internal leading. The remaining fields are
// zero, so GDI picks its defaults for them.
LOGFONTA TMainForm::FontAt(const char* face, int heightAt120Dpi)
{
    LOGFONTA logFont{};
    logFont.lfHeight = MulDiv(heightAt120Dpi, ScreenDpi(), kDesignDpi);
    logFont.lfWeight = FW_NORMAL;
    logFont.lfCharSet = DEFAULT_CHARSET;
    // Copies at most LF_FACESIZE - 1 characters and always ends the name with a zero, so a longer
    // face name is cut.
    lstrcpynA(logFont.lfFaceName, face, LF_FACESIZE);
    return logFont;
}

// MulDiv multiplies in 64 bits and rounds to the nearest integer: at 96 dpi, Scaled(375) is 300
// and Scaled(26), exactly 20.8, is 21.
int TMainForm::Scaled(int pixelsAt120Dpi) const { return MulDiv(pixelsAt120Dpi, ScreenDpi(), kDesignDpi); }

// Must run before CreateMenus and CreateControls, which dereference the action pointers that are
// null until set here. The pictures go into the list first, and each action then refers to its
// picture by number.
void TMainForm::CreateActions()
{
    AddMenuImages(menuImages_);
    // Returns the address of the action held in actions_. The form keeps these addresses in its
    // members, so an action must stay where it is while further ones are added.
    auto add = [this](const char* caption, const char* hint, std::uint16_t shortCut, int image,
                      std::function<void()> handler) {
        return &actions_.Add(caption, hint, shortCut, image, std::move(handler));
    };
    // The target is captured by value because the handler runs long after this function has
    // returned, when the temporary mailto string built below is gone.
    auto open = [](const std::string& target) { return [target] { platform::OpenWithShell(target); }; };

    // The caption is empty, so a menu that shows this action has to supply its own text, as the
    // tray menu does. The handler passes true for hasSender, marking a call that comes from the
    // action.
    ActionHideShow = add("", "Configure", 0, kImageConfigure, [this] { ActionHideShowExecute(true); });
    ActionSetVardex = add("Vardex", "Vardex", 0, kImageLock, [this] { ActionSetVardexExecute(); });
    ActionSetVardexStandBy = add("Vardex+StandBy", "Vardex+StandBy", 0, kImageLockStandBy, [this] { ActionSetVardexStandByExecute(); });
    // Shortcuts are virtual key codes: 114 is F3 here, and 113 and 112 below are F2 and F1.
    ActionReLoadSettings = add("&Cancel Settings", "Cancel Settings", 114, kImageCancelSettings,
                               [this] { RunModel(&SettingsModel::ActionReLoadSettingsExecute); });
    ActionSaveSettings = add("&Apply Settings", "Save Settings", 113, kImageSaveSettings,
                             [this] { RunModel(&SettingsModel::ActionSaveSettingsExecute); });
    ActionExit = add("Exit", "Exit", 0, kImageExit, [this] { ActionExitExecute(); });
    ActionWebHome = add("&Home Page", "Home Page", 0, kImageHomePage, open(dialogs::kHomePage));
    ActionWebProducts = add("&Other Products", "Other Products", 0, kImageOtherProducts, open(dialogs::kProductsPage));
    // The address is put together once, now, so the subject carries the title the application has
    // at this moment.
    ActionWebEMail = add("&EMail to Author", "EMail to Author", 0, kImageEMail,
                         open(std::string("mailto:") + dialogs::kSupportMail + "?subject=Support: " +
                              application_.Title()));
    // 16496 is 16384 + 112, the Ctrl flag added to the code of F1.
    ActionHlpContents = add("&Contents", "Contents", 16496, kImageHelpContents, [this] { ActionHlpContentsExecute(); });
    ActionHlpHelp = add("&Help", "Help", 112, kImageHelp, [this] { ActionHlpHelpExecute(); });
    ActionAbout = add("&About", "About", 0, kImageAbout, [this] { ActionAboutExecute(); });

    // The form runs an enabled action whose shortcut is pressed (F2, F3, F1, Ctrl+F1).
    SetActions(actions_);
}

// Menu items refer to the same action objects as the toolbar buttons, so one handler serves both.
// The menus are held in members because the window goes on using the bar after this function
// returns.
void TMainForm::CreateMenus()
{
    mainMenu_ = std::make_unique<ui::Menu>(ui::Menu::Kind::Bar, &menuImages_);
    ui::Menu& file = mainMenu_->AddSubMenu("&File");
    file.AddAction(*ActionReLoadSettings);
    // The second argument replaces the action's own caption, "&Apply Settings", in this item
    // alone.
    file.AddAction(*ActionSaveSettings, "&Save Settings");
    file.AddSeparator();
    file.AddAction(*ActionExit);
    ui::Menu& web = mainMenu_->AddSubMenu("&Web");
    web.AddAction(*ActionWebHome);
    web.AddAction(*ActionWebProducts);
    web.AddSeparator();
    web.AddAction(*ActionWebEMail);
    ui::Menu& help = mainMenu_->AddSubMenu("&Help");
    help.AddAction(*ActionHlpContents);
    help.AddAction(*ActionHlpHelp);
    help.AddSeparator();
    help.AddAction(*ActionAbout);
    SetMenu(*mainMenu_);

    trayPopup_ = std::make_unique<ui::Menu>(ui::Menu::Kind::Popup, &menuImages_);
    trayPopup_->AddAction(*ActionSetVardex);
    trayPopup_->AddAction(*ActionSetVardexStandBy);
    trayPopup_->AddSeparator();
    trayPopup_->AddAction(*ActionHideShow, "Configure");
}

// The order matters: the client size is set first, then the two bars are made, and the page
// control takes the space they leave. The pages are filled last, since their controls are placed
// relative to the finished page rectangle.
void TMainForm::CreateControls()
{
    SetFont(font_);
    SetClientSize(Scaled(632), Scaled(375));
    CenterOnScreen();

    ToolBar = &Add<ui::ToolBar>(menuImages_);
    for (ui::Action* action : {ActionReLoadSettings, ActionSaveSettings, ActionExit})
        ToolBar->AddButton(*action);
    ToolBar->AddDivider();
    for (ui::Action* action : {ActionWebHome, ActionWebProducts, ActionWebEMail})
        ToolBar->AddButton(*action);
    ToolBar->AddDivider();
    for (ui::Action* action : {ActionHlpContents, ActionHlpHelp, ActionAbout})
        ToolBar->AddButton(*action);
    ToolBar->AddDivider();

    StatusBar = &Add<ui::StatusBar>();
    StatusBar->SetPanelCount(8);
    const char* labels[] = {"Modified:", "", "Password:", "", "TimeLimit:", "", "User:", ""};
    const int widths[] = {60, 50, 70, 50, 70, 50, 40, 50};
    // Panels come in pairs, a flat label and a bevelled value after it: panel 0 reads "Modified:"
    // and panel 1 is its value, and so on to panels 6 and 7.
    for (int panel = 0; panel < 8; ++panel) {
        StatusBar->SetPanelText(panel, labels[panel]);
        StatusBar->SetPanelWidth(panel, widths[panel]);
        StatusBar->SetPanelBevel(panel, panel % 2 == 1);
    }

    PageControl = &Add<ui::PageControl>();
    const SIZE client = ClientSize();
    const int top = ToolBar->Height();
    PageControl->SetBounds(0, top, client.cx, client.cy - top - StatusBar->Height());
    // The captions must stay in the order of the Page enumeration, whose values are used as page
    // numbers when controls are placed and when the active page is compared.
    for (const char* caption : {"General", "ScrollText", "LogFile", "Admin"})
        PageControl->AddPage(caption);
    // Passes true when the log page has become the active one and false for the others. The
    // handler dereferences log_, so the log must exist before the first page change.
    PageControl->OnChange = [this] { log_->PageControlChange(PageControl->ActivePage() == LogFilePage); };

    // Read after SetBounds, because the rectangle follows from the size of the page control.
    const RECT page = PageControl->PageRect();
    CreateGeneralPage(page);
    CreateScrollTextPage(page);
    CreateLogFilePage(page);
    CreateAdminPage(page);
    // The page is hidden only after it is built, so the pointers to its controls are valid whether
    // or not the tab can be seen.
    PageControl->SetTabVisible(AdminPage, false);
    PageControl->SetActivePage(GeneralPage);
}

// Only the four layout numbers are scaled; pageRect is in pixels already. At 96 dpi, a page
// starting at pixel 4 puts a control with left 20 at 4 + 16 = 20. AddToPage then ties the control
// to its page.
void TMainForm::PlaceOnPage(Page page, ui::Control& control, const RECT& pageRect, int left, int top, int width,
                            int height)
{
    control.SetBounds(pageRect.left + Scaled(left), pageRect.top + Scaled(top), Scaled(width), Scaled(height));
    PageControl->AddToPage(page, control);
}

// The member pointer is applied to the model's record at the time of the click, so no address
// inside the record is kept. The box is captured by reference and must live as long as its
// handler. The record is written before Modified runs, so Modified finds the new value.
void TMainForm::BindCheckBox(ui::CheckBox& box, bool Settings::*field)
{
    box.OnClick = [this, &box, field] {
        model_->Record().*field = box.Checked();
        Modified();
    };
}

// Group boxes are only frames here: the controls inside them are placed from the corner of the
// page, not of the box. The timeout field at 210, 82 thus falls within the box that spans 8 to 308
// across and 62 to 212 down.
void TMainForm::CreateGeneralPage(const RECT& r)
{
    PlaceOnPage(GeneralPage, Add<ui::GroupBox>(" Primary Options "), r, 8, 4, 300, 52);
    PwdBitBtn = &Add<ui::Button>(ui::ButtonKind::Cancel, "Set Password");
    PlaceOnPage(GeneralPage, *PwdBitBtn, r, 24, 22, 130, 26);
    // The model gets the button's current caption and which of the two password buttons was
    // pressed. ShowRecord follows so that the controls show whatever the model changed.
    PwdBitBtn->OnClick = [this] {
        model_->PwdBitBtnClick(PasswordButton::Own, PwdBitBtn->Text());
        ShowRecord();
    };

    PlaceOnPage(GeneralPage, Add<ui::GroupBox>(" Monitor Power Options "), r, 8, 62, 300, 150);
    PlaceOnPage(GeneralPage, Add<ui::Label>("Monitor Power TimeOut, secs:"), r, 20, 86, 180, 16);
    TimeOutEdit = &Add<ui::SpinEdit>(15, 65535, 15);
    PlaceOnPage(GeneralPage, *TimeOutEdit, r, 210, 82, 84, 22);
    // Five digits hold the whole range, and the lock converts the text to a number.
    SetWindowLongPtrA(TimeOutEdit->Handle(), GWL_STYLE, GetWindowLongPtrA(TimeOutEdit->Handle(), GWL_STYLE) | ES_NUMBER);
    // Limits what the user types or pastes; text set by the program is not cut by it.
    SendMessageA(TimeOutEdit->Handle(), EM_LIMITTEXT, 5, 0);
    TimeOutEdit->OnChange = [this] {
        model_->Record().timeOutText = TimeOutEdit->Text();
        Modified();
    };
    PowerModeGroup =
        &Add<ui::RadioGroup>(" Monitor Power Mode ", std::vector<std::string>{"None", "Blank Screen", "Suspend", "StandBy"});
    PlaceOnPage(GeneralPage, *PowerModeGroup, r, 20, 108, 276, 98);
    // The record stores the position of the choice, so the order of the captions above is part of
    // the setting's meaning. The same holds for lockStyle below.
    PowerModeGroup->OnClick = [this] {
        model_->Record().powerMode = PowerModeGroup->ItemIndex();
        Modified();
    };

    Image = &Add<ui::Image>();
    Image->SetColor(RGB(0, 0, 0));
    Image->SetPicture(lock::PadlockPicture());
    PlaceOnPage(GeneralPage, *Image, r, 320, 8, 150, 100);

    LockStyleGroup =
        &Add<ui::RadioGroup>(" Vardex style for PC ", std::vector<std::string>{"Vardex Screen", "Screen Saver"});
    PlaceOnPage(GeneralPage, *LockStyleGroup, r, 320, 120, 300, 64);
    LockStyleGroup->OnClick = [this] {
        model_->Record().lockStyle = LockStyleGroup->ItemIndex();
        Modified();
    };

    PlaceOnPage(GeneralPage, Add<ui::GroupBox>(" Miscellaneous Options "), r, 8, 218, 612, 52);
    StartUpCheckBox = &Add<ui::CheckBox>("Lock PC on Windows StartUp");
    PlaceOnPage(GeneralPage, *StartUpCheckBox, r, 20, 240, 280, 20);
    BindCheckBox(*StartUpCheckBox, &Settings::startUp);
    ShutDownCheckBox = &Add<ui::CheckBox>("Shut Down in Vardex Screen");
    PlaceOnPage(GeneralPage, *ShutDownCheckBox, r, 320, 240, 280, 20);
    BindCheckBox(*ShutDownCheckBox, &Settings::shutDown);
}

void TMainForm::CreateScrollTextPage(const RECT& r)
{
    ScrollTextMemo = &Add<ui::Memo>(ui::Memo::Alignment::Center);
    ScrollTextMemo->SetFont(memoFont_);
    ScrollTextMemo->SetFontColor(kBlue);
    const SIZE page = SizeAt120Dpi(r);
    // The page size is in layout units here because PlaceOnPage scales it again. The 16 taken off
    // leaves a margin of 8 on each side.
    PlaceOnPage(ScrollTextPage, *ScrollTextMemo, r, 8, 8, page.cx - 16, page.cy - 16);
    ScrollTextMemo->OnChange = [this] {
        model_->Record().scrollText = ScrollTextMemo->Lines();
        Modified();
    };
}

void TMainForm::CreateLogFilePage(const RECT& r)
{
    LogFileMemo = &Add<ui::Memo>(ui::Memo::Alignment::Left, true);
    LogFileMemo->SetFontColor(kNavy);
    LogFileMemo->SetColor(GetSysColor(COLOR_WINDOW));
    const SIZE page = SizeAt120Dpi(r);
    // The memo ends at page.cy - 44, which leaves a gap of 6 above the button that starts at
    // page.cy - 38. The check box beside the button is 4 lower and 8 shorter, so their centres
    // line up.
    PlaceOnPage(LogFilePage, *LogFileMemo, r, 8, 8, page.cx - 16, page.cy - 52);
    BtnClearLog = &Add<ui::Button>(ui::ButtonKind::OK, "Clear");
    PlaceOnPage(LogFilePage, *BtnClearLog, r, 8, page.cy - 38, 90, 28);
    // Acts on the log directly; unlike the check box below, it does not touch the record or call
    // Modified.
    BtnClearLog->OnClick = [this] { log_->BtnClearLogClick(); };
    LogFileCheckBox = &Add<ui::CheckBox>("Enable LogFile");
    PlaceOnPage(LogFilePage, *LogFileCheckBox, r, 120, page.cy - 34, 200, 20);
    BindCheckBox(*LogFileCheckBox, &Settings::logFile);
}

void TMainForm::CreateAdminPage(const RECT& r)
{
    PlaceOnPage(AdminPage, Add<ui::GroupBox>(" User Profile Settings "), r, 8, 4, 400, 186);
    PlaceOnPage(AdminPage, Add<ui::Label>("Select an User Profile:"), r, 20, 28, 200, 16);
    UsersComboBox = &Add<ui::ComboBox>();
    // For a Win32 drop-down box the height includes the opened list, so 200 does not mean that the
    // closed box reaches the controls below it.
    PlaceOnPage(AdminPage, *UsersComboBox, r, 20, 48, 200, 200);
    // The choice is stored first because the model's handler takes no arguments and has to find it
    // in the record.
    UsersComboBox->OnChange = [this] {
        model_->Record().usersComboText = UsersComboBox->Text();
        RunModel(&SettingsModel::OnUserProfileChange);
    };
    PwdABitBtn = &Add<ui::Button>(ui::ButtonKind::Cancel, "Set Password");
    PlaceOnPage(AdminPage, *PwdABitBtn, r, 240, 46, 150, 28);
    PwdABitBtn->OnClick = [this] {
        model_->PwdBitBtnClick(PasswordButton::AdminPage, PwdABitBtn->Text());
        ShowRecord();
    };

    PlaceOnPage(AdminPage, Add<ui::GroupBox>(" Time Restriction for Selected User Profile "), r, 20, 84, 376, 96);
    PlaceOnPage(AdminPage, Add<ui::Label>("Start/Stop Working Time:"), r, 32, 108, 200, 16);
    LDateTimePicker = &Add<ui::TimePicker>();
    PlaceOnPage(AdminPage, *LDateTimePicker, r, 32, 130, 110, 24);
    RDateTimePicker = &Add<ui::TimePicker>();
    PlaceOnPage(AdminPage, *RDateTimePicker, r, 150, 130, 110, 24);
    TimeLimitCheckBox = &Add<ui::CheckBox>("Enable Time Restriction");
    PlaceOnPage(AdminPage, *TimeLimitCheckBox, r, 32, 158, 300, 20);
    // One handler serves both pickers and the check box. It copies all three values each time, so
    // the model sees the start, the stop and the switch as they stand together, whichever of them
    // changed. The copying has to come before RunModel.
    auto restrictionChanged = [this] {
        Settings& s = model_->Record();
        s.leftPicker = LDateTimePicker->DateTime();
        s.rightPicker = RDateTimePicker->DateTime();
        s.timeLimitChecked = TimeLimitCheckBox->Checked();
        RunModel(&SettingsModel::OnTimeRestrictionChange);
    };
    LDateTimePicker->OnChange = restrictionChanged;
    RDateTimePicker->OnChange = restrictionChanged;
    TimeLimitCheckBox->OnClick = restrictionChanged;

    PlaceOnPage(AdminPage, Add<ui::GroupBox>(" System Options "), r, 416, 4, 204, 186);
    AdminCheckBox = &Add<ui::CheckBox>("I am Admin only");
    PlaceOnPage(AdminPage, *AdminCheckBox, r, 428, 30, 186, 20);
    BindCheckBox(*AdminCheckBox, &Settings::adminChecked);
    BootKeysCheckBox = &Add<ui::CheckBox>("Disable Boot Keys");
    PlaceOnPage(AdminPage, *BootKeysCheckBox, r, 428, 60, 186, 20);
    BindCheckBox(*BootKeysCheckBox, &Settings::bootKeysChecked);
    BootMenuCheckBox = &Add<ui::CheckBox>("Enable Boot Menu");
    PlaceOnPage(AdminPage, *BootMenuCheckBox, r, 428, 90, 186, 20);
    BindCheckBox(*BootMenuCheckBox, &Settings::bootMenuChecked);
    UserValidationCheckBox = &Add<ui::CheckBox>("User Must Be Validated");
    UserValidationCheckBox->SetFontColor(kPurple);
    PlaceOnPage(AdminPage, *UserValidationCheckBox, r, 428, 120, 186, 20);
    BindCheckBox(*UserValidationCheckBox, &Settings::userValidationChecked);

    PlaceOnPage(AdminPage, Add<ui::Label>("Vardex Hot-Key:"), r, 20, 206, 120, 16);
    VardexHotKey = &Add<ui::HotKeyField>();
    PlaceOnPage(AdminPage, *VardexHotKey, r, 140, 202, 160, 24);
    // Runs when the field is left, not at each key, so a combination still being entered is not
    // applied.
    VardexHotKey->OnExit = [this] { SetVardexHotKey(true); };
}

}  // namespace config
