// The configuration window's actions, menus, toolbar, tabs and status bar. Positions are in
// pixels at 120 dots per inch, scaled to the window's DPI.
#include "config/config_window.h"
#include "config/menu_images.h"
#include "dialogs/password_dialogs.h"
#include "dialogs/product.h"
#include "lock/lock_driver.h"
#include "lock/padlock_picture.h"
#include "platform/shortcut.h"
#include "platform/win32/system_win32.h"
#include "platform/win32/wide_text.h"
#include "store/convert.h"

namespace config {

namespace {

// Every position in this file is written for this density. Scaled multiplies by layoutDpi_ / 120
// to get pixels, and LayOut uses the inverse to measure the page in the same units.
constexpr int kDesignDpi = 120;
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kNavy = RGB(0, 0, 128);
constexpr COLORREF kPurple = RGB(128, 0, 128);
const char kUserValidationTip[] =
    "Windows 95, 98 and Me only: their network logon setting. Windows 7 to 11 have no such setting; Windows' own "
    "sign-in already requires the account's password.";

}  // namespace

// The height scales with its sign kept. A negative lfHeight asks Windows for the height of the
// characters rather than of the whole cell, so -13 becomes -10 at 96 dpi and -16 at 144 dpi.
LOGFONTW ConfigWindow::FontAt(const char* face, int heightAt120Dpi, int dpi)
{
    LOGFONTW logFont{};
    logFont.lfHeight = MulDiv(heightAt120Dpi, dpi, kDesignDpi);
    logFont.lfWeight = FW_NORMAL;
    logFont.lfCharSet = DEFAULT_CHARSET;
    // Copies at most LF_FACESIZE - 1 characters and always ends the name with a zero, so a longer
    // face name is cut short instead of running past the array.
    lstrcpynW(logFont.lfFaceName, platform::Wide(face).c_str(), LF_FACESIZE);
    return logFont;
}

// Rounds to the nearest pixel: 632 gives 506 at 96 dpi and stays 632 at 120. layoutDpi_ must be
// set first; while it is 0 every result is 0.
int ConfigWindow::Scaled(int pixelsAt120Dpi) const { return MulDiv(pixelsAt120Dpi, layoutDpi_, kDesignDpi); }

// Fills the command table and keeps a pointer to each action. CreateMenus and CreateControls
// dereference these pointers, which are null until now, so this has to run before both.
void ConfigWindow::CreateActions()
{
    AddMenuImages(menuImages_);
    // No action runs while a lock runs: a command or shortcut key posted from outside must not
    // open a box or a window under the lock screen.
    auto add = [this](const char* caption, const char* hint, std::uint16_t shortCut, int image,
                      std::function<void()> handler) {
        // LockRunning is asked at each run, not when the action is made. A command that arrives
        // during a lock is dropped, not kept for later.
        return &actions_.Add(caption, hint, shortCut, image, [handler = std::move(handler)] {
            if (!lock::LockRunning())
                handler();
        });
    };
    // The returned handler holds its own copy of the target. The mail target is a temporary
    // string, and a captured reference would dangle by the time the action runs.
    auto open = [](const std::string& target) { return [target] { platform::OpenWithShell(target); }; };

    // The caption is empty here; the tray menu adds this action under a text of its own,
    // "Configure".
    hideShowAction_ = add("", "Configure", 0, kImageConfigure, [this] { ToggleWindow(WindowChange::Toggle); });
    lockAction_ = add("Vardex", "Vardex", 0, kImageLock, [this] { RequestLock(); });
    standByAction_ = add("Vardex+StandBy", "Vardex+StandBy", 0, kImageLockStandBy, [this] { RequestMonitorStandBy(); });
    reloadAction_ = add("&Cancel Settings", "Cancel Settings", platform::kShortCutF3, kImageCancelSettings,
                        [this] { RunModel(&SettingsModel::ReloadSettings); });
    saveAction_ =
        add("&Apply Settings", "Save Settings", platform::kShortCutF2, kImageSaveSettings, [this] { SaveSettings(); });
    exitAction_ = add("Exit", "Exit", 0, kImageExit, [this] { ConfirmExit(); });
    homePageAction_ = add("&Home Page", "Home Page", 0, kImageHomePage, open(dialogs::kHomePage));
    productsAction_ = add("&Other Products", "Other Products", 0, kImageOtherProducts, open(dialogs::kProductsPage));
    // The title is read once, when the action is made, and becomes a fixed part of the mail's
    // subject.
    mailAction_ =
        add("&EMail to Author", "EMail to Author", 0, kImageEMail,
            open(std::string("mailto:") + dialogs::kSupportMail + "?subject=Support: " + application_.Title()));
    helpContentsAction_ =
        add("&Contents", "Contents", platform::kShortCutCtrlF1, kImageHelpContents, [this] { ShowHelpContents(); });
    helpOnHelpAction_ = add("&Help", "Help", platform::kShortCutF1, kImageHelp, [this] { ShowHelpOnHelp(); });
    aboutAction_ = add("&About", "About", 0, kImageAbout, [this] { RequestAbout(); });

    // The form runs an enabled action whose shortcut is pressed (F2, F3, F1, Ctrl+F1).
    SetActions(actions_);
}

// Both menus refer to the actions and images rather than owning them, so a menu item and a toolbar
// button share one action. The menus are declared after actions_ and menuImages_ in the class and
// are therefore destroyed before them.
void ConfigWindow::CreateMenus()
{
    mainMenu_ = std::make_unique<ui::Menu>(ui::Menu::Kind::Bar, &menuImages_);
    ui::Menu& file = mainMenu_->AddSubMenu("&File");
    file.AddAction(*reloadAction_);
    file.AddAction(*saveAction_, "&Save Settings");
    file.AddSeparator();
    file.AddAction(*exitAction_);
    ui::Menu& web = mainMenu_->AddSubMenu("&Web");
    web.AddAction(*homePageAction_);
    web.AddAction(*productsAction_);
    web.AddSeparator();
    web.AddAction(*mailAction_);
    ui::Menu& help = mainMenu_->AddSubMenu("&Help");
    help.AddAction(*helpContentsAction_);
    help.AddAction(*helpOnHelpAction_);
    help.AddSeparator();
    help.AddAction(*aboutAction_);
    SetMenu(*mainMenu_);

    // Kept apart from the window's menu bar: it is not passed to SetMenu.
    trayPopup_ = std::make_unique<ui::Menu>(ui::Menu::Kind::Popup, &menuImages_);
    trayPopup_->AddAction(*lockAction_);
    trayPopup_->AddAction(*standByAction_);
    trayPopup_->AddSeparator();
    trayPopup_->AddAction(*hideShowAction_, "Configure");
}

// Builds the window's contents in an order that matters. The actions and both fonts must exist
// already, the tab control must exist before the pages are filled, and LayOut comes after every
// control has recorded its place.
void ConfigWindow::CreateControls()
{
    // Needed before the first call of Scaled, or the client size on the next lines would come out
    // as 0 by 0. Centring follows the sizing because it depends on the final size.
    layoutDpi_ = Dpi();
    SetFont(*font_);
    SetClientSize(Scaled(632), Scaled(375));
    CenterOnScreen();

    toolBar_ = &Add<ui::ToolBar>(menuImages_);
    for (ui::Action* action : {reloadAction_, saveAction_, exitAction_})
        toolBar_->AddButton(*action);
    toolBar_->AddDivider();
    for (ui::Action* action : {homePageAction_, productsAction_, mailAction_})
        toolBar_->AddButton(*action);
    toolBar_->AddDivider();
    for (ui::Action* action : {helpContentsAction_, helpOnHelpAction_, aboutAction_})
        toolBar_->AddButton(*action);
    toolBar_->AddDivider();

    statusBar_ = &Add<ui::StatusBar>();
    statusBar_->SetPanelCount(8);
    // Labels stand in the even panels and their values in the odd ones after them, which start
    // empty and alone get the bevel. Code that fills in a value has to use the odd index, such as
    // 3 for the password.
    const char* labels[] = {"Modified:", "", "Password:", "", "TimeLimit:", "", "User:", ""};
    // Starting widths only for the first seven panels: LayOut, called below, fits those to their
    // texts through FitStatusBar.
    const int widths[] = {60, 50, 70, 50, 70, 50, 40, 50};
    for (int panel = 0; panel < 8; ++panel) {
        statusBar_->SetPanelText(panel, labels[panel]);
        statusBar_->SetPanelWidth(panel, widths[panel]);
        statusBar_->SetPanelBevel(panel, panel % 2 == 1);
    }

    pages_ = &Add<ui::TabControl>();
    for (const char* caption : {"General", "ScrollText", "LogFile", "Admin"})
        pages_->AddPage(caption);
    // Runs at each change of tab, so that the administrator's controls are enabled or disabled to
    // match the page now in front, and the log learns whether its page is the one shown. log_ must
    // exist by the first change.
    pages_->OnChange = [this] {
        EnableAdminPage();
        log_->PageShown(pages_->ActivePage() == LogFilePage);
    };

    CreateGeneralPage();
    CreateScrollTextPage();
    CreateLogFilePage();
    CreateAdminPage();
    LayOut();
    // Hides the tab but not the need for its controls: they are already made and placed, so code
    // that fills them from the record finds valid pointers even while the tab is hidden.
    pages_->SetTabVisible(AdminPage, false);
    pages_->SetActivePage(GeneralPage);

    // Assigned last, because ChangeDpi lays out the bars, the tabs and all the placed controls,
    // which must exist by then. The old DPI is ignored: each layout starts from the 120 dpi
    // numbers, so rounding does not build up over several moves.
    OnDpiChanged = [this](int, int newDpi) { ChangeDpi(newDpi); };
}

void ConfigWindow::FitStatusBar()
{
    // All but the last panel fit their texts, with an average character's room on either side.
    ui::Dc formDc(Handle());
    // A fresh device context carries the system's default font; without this the average width
    // would be measured in a font the window does not use.
    formDc.SetFont(GetFont());
    const int average = dialogs::AverageCharWidth(formDc).width;
    // Seven is the panel count set in CreateControls less one; the two must change together.
    for (int panel = 0; panel < 7; ++panel)
        statusBar_->FitPanelToText(panel, 2 * average);
}

// Turns the recorded places into pixels. The page is first measured back into 120 dpi units, where
// negative values are resolved, and the result is scaled. On a page of 480 by 240 pixels at 96
// dpi, which is 600 by 300 units, the Clear button's top of -38 becomes 262 and lands 210 pixels
// down.
void ConfigWindow::LayOut()
{
    FitStatusBar();

    const SIZE client = ClientSize();
    const int top = toolBar_->Height();
    // The tabs take the height left between the two bars. PageRect is read only afterwards, since
    // it depends on these bounds.
    pages_->SetBounds(0, top, client.cx, client.cy - top - statusBar_->Height());
    const RECT r = pages_->PageRect();
    const SIZE page{MulDiv(r.right - r.left, kDesignDpi, layoutDpi_), MulDiv(r.bottom - r.top, kDesignDpi, layoutDpi_)};
    for (const Placement& p : placements_) {
        // Only top, width and height may be given from the far edge; left is used as it stands.
        const int placedTop = p.top < 0 ? page.cy + p.top : p.top;
        const int width = p.width < 0 ? page.cx + p.width : p.width;
        const int height = p.height < 0 ? page.cy + p.height : p.height;
        p.control->SetBounds(r.left + Scaled(p.left), r.top + Scaled(placedTop), Scaled(width), Scaled(height));
    }
}

// Needs the controls in place already. layoutDpi_ is set first because both the client size and
// LayOut scale by it.
void ConfigWindow::ChangeDpi(int dpi)
{
    layoutDpi_ = dpi;
    auto font = std::make_unique<ui::Font>(FontAt("MS Sans Serif", -13, dpi));
    auto scrollTextFont = std::make_unique<ui::Font>(FontAt("MS Sans Serif", -17, dpi));
    // The controls are switched to the new fonts while the old ones still exist. The moves below
    // destroy the old fonts, and doing that first would leave controls drawing with deleted
    // handles.
    ReplaceFont(*font_, *font);
    ReplaceFont(*scrollTextFont_, *scrollTextFont);
    font_ = std::move(font);
    scrollTextFont_ = std::move(scrollTextFont);
    // Where the system put it, as large as the layout is at this DPI: the same size at the same
    // DPI, whatever monitors it went through.
    SetClientSize(Scaled(632), Scaled(375));
    LayOut();
    // Erases the background too, so nothing stays visible where controls lay before the move.
    InvalidateRect(Handle(), nullptr, TRUE);
}

// Records the place without moving the control; that happens in LayOut. The control must outlive
// placements_, which keeps a bare pointer to it. A control added to a page by another way would
// not follow a change of DPI.
void ConfigWindow::PlaceOnPage(Page page, ui::Control& control, int left, int top, int width, int height)
{
    placements_.push_back({&control, left, top, width, height});
    pages_->AddToPage(page, control);
}

// One handler serves each yes/no setting: the member pointer says which field of the record the
// box writes.
void ConfigWindow::BindCheckBox(ui::CheckBox& box, bool Settings::*field, Page page)
{
    box.OnClick = [this, &box, field, page] {
        // A click that reaches an administrator's box while that page is not in front is refused,
        // and ShowRecord puts the box back to the stored value. Boxes on other pages skip this
        // test.
        if (page == AdminPage && !AdminPageOpen()) {
            ShowRecord();
            return;
        }
        model_->Record().*field = box.Checked();
        Modified();
    };
}

void ConfigWindow::CreateGeneralPage()
{
    // Places are relative to the page, not to the group box drawn around them. The button at 24,
    // 22 lies inside this box because the box spans 8 to 308 across and 4 to 56 down.
    PlaceOnPage(GeneralPage, Add<ui::GroupBox>(" Primary Options "), 8, 4, 300, 52);
    passwordButton_ = &Add<ui::Button>(ui::ButtonKind::Cancel, "Set Password");
    PlaceOnPage(GeneralPage, *passwordButton_, 24, 22, 130, 26);
    passwordButton_->OnClick = [this] {
        model_->ChangePassword(PasswordButton::Own, passwordButton_->Text());
        ShowRecord();
    };

    PlaceOnPage(GeneralPage, Add<ui::GroupBox>(" Monitor Power Options "), 8, 62, 300, 150);
    PlaceOnPage(GeneralPage, Add<ui::Label>("Monitor Power TimeOut, secs:"), 20, 86, 192, 16);
    timeOutEdit_ = &Add<ui::UpDownEdit>(15, 65535, 15);
    PlaceOnPage(GeneralPage, *timeOutEdit_, 214, 82, 80, 22);
    // Five digits hold the whole range, and the lock converts the text to a number.
    timeOutEdit_->SetDigitsOnly(true);
    timeOutEdit_->SetMaxLength(5);
    timeOutEdit_->OnChange = [this] {
        // The text goes into the record as typed, even when out of range. On the way to 300 the
        // field holds 3, which must not be corrected to the minimum of 15 yet.
        model_->Record().timeOutText = timeOutEdit_->Text();
        Modified();
    };
    // Typed values are held to the range when the field is left (and at the save).
    timeOutEdit_->OnExit = [this] {
        Settings& s = model_->Record();
        try {
            // If this throws, the assignment does not take place and the record keeps the typed
            // text.
            s.timeOutText = TimeOutInRange(s.timeOutText);
        } catch (const store::ConversionError&) {
            return;  // the save reports it
        }
        // Writes back only what the range changed, so leaving the field with a valid value does
        // not mark the settings modified.
        if (timeOutEdit_->Text() != s.timeOutText) {
            timeOutEdit_->SetText(s.timeOutText);
            Modified();
        }
    };
    // The index is what the record stores: 0 None, 1 Blank Screen, 2 Suspend, 3 StandBy.
    // Reordering the captions would change the meaning of stored values.
    powerModeGroup_ = &Add<ui::RadioGroup>(" Monitor Power Mode ",
                                           std::vector<std::string>{"None", "Blank Screen", "Suspend", "StandBy"});
    PlaceOnPage(GeneralPage, *powerModeGroup_, 20, 108, 276, 98);
    powerModeGroup_->OnClick = [this] {
        model_->Record().powerMode = powerModeGroup_->SelectedIndex();
        Modified();
    };

    picture_ = &Add<ui::Image>();
    picture_->SetColor(RGB(0, 0, 0));
    picture_->SetPicture(lock::PadlockPicture());
    PlaceOnPage(GeneralPage, *picture_, 320, 4, 150, 150);

    // Stored by index as well: 0 is the program's own screen, 1 the screen saver.
    lockStyleGroup_ =
        &Add<ui::RadioGroup>(" Vardex style for PC ", std::vector<std::string>{"Vardex Screen", "Screen Saver"});
    PlaceOnPage(GeneralPage, *lockStyleGroup_, 320, 158, 300, 56);
    lockStyleGroup_->OnClick = [this] {
        model_->Record().lockStyle = lockStyleGroup_->SelectedIndex();
        Modified();
    };

    PlaceOnPage(GeneralPage, Add<ui::GroupBox>(" Miscellaneous Options "), 8, 218, 612, 52);
    startUpCheck_ = &Add<ui::CheckBox>("Lock PC on Windows StartUp");
    PlaceOnPage(GeneralPage, *startUpCheck_, 20, 240, 280, 20);
    BindCheckBox(*startUpCheck_, &Settings::startUp, GeneralPage);
    shutDownCheck_ = &Add<ui::CheckBox>("Shut Down in Vardex Screen");
    PlaceOnPage(GeneralPage, *shutDownCheck_, 320, 240, 280, 20);
    BindCheckBox(*shutDownCheck_, &Settings::shutDown, GeneralPage);
}

void ConfigWindow::CreateScrollTextPage()
{
    scrollTextEdit_ = &Add<ui::MultiLineEdit>(ui::MultiLineEdit::Alignment::Center);
    scrollTextEdit_->SetFont(*scrollTextFont_);
    scrollTextEdit_->SetFontColor(kBlue);
    // With a left and top of 8, a width and height of -16 leave the same margin of 8 on the far
    // sides.
    PlaceOnPage(ScrollTextPage, *scrollTextEdit_, 8, 8, -16, -16);
    scrollTextEdit_->OnChange = [this] {
        const std::vector<std::string> lines = scrollTextEdit_->Lines();
        model_->Record().scrollText = StorableLines(lines);
        // A pasted control character of code 3 or 4 never stays in the field: it would end
        // the list block in the file early.
        if (model_->Record().scrollText != lines)
            scrollTextEdit_->SetLines(model_->Record().scrollText);
        Modified();
    };
}

void ConfigWindow::CreateLogFilePage()
{
    logEdit_ = &Add<ui::MultiLineEdit>(ui::MultiLineEdit::Alignment::Left, ui::MultiLineEdit::Access::ReadOnly);
    logEdit_->SetFontColor(kNavy);
    // Windows paints a read-only edit in the grey of dialogs by default; this gives it the
    // background of an ordinary text field.
    logEdit_->SetColor(GetSysColor(COLOR_WINDOW));
    // On a page 300 high the text ends at 256, which leaves room for the row below it: the button
    // runs from 262 to 290 and the check box from 266 to 286, both centred on 276.
    PlaceOnPage(LogFilePage, *logEdit_, 8, 8, -16, -52);
    clearLogButton_ = &Add<ui::Button>(ui::ButtonKind::OK, "Clear");
    PlaceOnPage(LogFilePage, *clearLogButton_, 8, -38, 90, 28);
    clearLogButton_->OnClick = [this] { log_->ClearLog(); };
    logCheck_ = &Add<ui::CheckBox>("Enable LogFile");
    PlaceOnPage(LogFilePage, *logCheck_, 120, -34, 200, 20);
    BindCheckBox(*logCheck_, &Settings::logFile, LogFilePage);
}

// Every handler on this page that can change a setting first asks AdminPageOpen, and a new one
// must do the same. The day list has no such test because it only chooses which day is displayed.
void ConfigWindow::CreateAdminPage()
{
    PlaceOnPage(AdminPage, Add<ui::GroupBox>(" User Profile Settings "), 8, 4, 400, 186);
    PlaceOnPage(AdminPage, Add<ui::Label>("Select an User Profile:"), 20, 28, 200, 16);
    profileCombo_ = &Add<ui::ComboBox>();
    // The height of 200 includes the opened list, as Win32 counts it for a drop-down combo box.
    PlaceOnPage(AdminPage, *profileCombo_, 20, 48, 200, 200);
    profileCombo_->OnChange = [this] {
        if (!AdminPageOpen()) {
            ShowRecord();
            return;
        }
        const Settings& s = model_->Record();
        const int index = profileCombo_->SelectedIndex();
        // The sign is tested before the cast: -1, for no selection, would turn into a huge
        // unsigned number.
        const bool listed = index >= 0 && static_cast<std::size_t>(index) < s.profileSections.size();
        model_->Record().selectedProfile = listed ? s.profileSections[static_cast<std::size_t>(index)] : "";
        // The model works from selectedProfile in the record, so the name has to be stored first.
        RunModel(&SettingsModel::SelectProfile);
    };
    profilePasswordButton_ = &Add<ui::Button>(ui::ButtonKind::Cancel, "Set Password");
    PlaceOnPage(AdminPage, *profilePasswordButton_, 240, 46, 150, 28);
    profilePasswordButton_->OnClick = [this] {
        if (!AdminPageOpen())
            return;
        model_->ChangePassword(PasswordButton::AdminPage, profilePasswordButton_->Text());
        ShowRecord();
    };

    PlaceOnPage(AdminPage, Add<ui::GroupBox>(" Time Restriction for Selected User Profile "), 20, 84, 376, 96);
    PlaceOnPage(AdminPage, Add<ui::Label>("Start/Stop Working Time:"), 32, 108, 200, 16);
    dayCombo_ = &Add<ui::ComboBox>();
    PlaceOnPage(AdminPage, *dayCombo_, 240, 104, 146, 200);
    // The order fixes the day numbers: the handlers take one off the index, giving -1 for "Every
    // day", 0 for Monday and 6 for Sunday, which index the week and the allowance.
    dayCombo_->SetItems({"Every day", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"});
    // Selected before OnChange is assigned, so ShowRecord cannot run from here while the pickers
    // below are still null.
    dayCombo_->SetSelectedIndex(0);
    dayCombo_->OnChange = [this] { ShowRecord(); };
    hoursStartPicker_ = &Add<ui::TimePicker>();
    PlaceOnPage(AdminPage, *hoursStartPicker_, 32, 130, 110, 24);
    hoursStopPicker_ = &Add<ui::TimePicker>();
    PlaceOnPage(AdminPage, *hoursStopPicker_, 150, 130, 110, 24);
    // 1440 is the number of minutes in a day, hence the limit of four digits.
    allowanceEdit_ = &Add<ui::UpDownEdit>(0, 1440, 0);
    PlaceOnPage(AdminPage, *allowanceEdit_, 272, 130, 56, 24);
    allowanceEdit_->SetDigitsOnly(true);
    allowanceEdit_->SetMaxLength(4);
    allowanceEdit_->SetToolTip("Minutes of use a day; 0 for no limit");
    PlaceOnPage(AdminPage, Add<ui::Label>("min/day"), 332, 134, 56, 16);
    timeLimitCheck_ = &Add<ui::CheckBox>("Enable Time Restriction");
    PlaceOnPage(AdminPage, *timeLimitCheck_, 32, 158, 180, 20);
    noUseCheck_ = &Add<ui::CheckBox>("No use that day");
    PlaceOnPage(AdminPage, *noUseCheck_, 220, 158, 166, 20);
    // Shared by both pickers and both check boxes. Whichever changed, all the values for the
    // chosen day are read again from the controls.
    auto restrictionChanged = [this] {
        if (!AdminPageOpen()) {
            ShowRecord();
            return;
        }
        Settings& s = model_->Record();
        const int day = dayCombo_->SelectedIndex() - 1;
        if (day < 0) {
            s.hoursStart = hoursStartPicker_->DateTime();
            s.hoursStop = hoursStopPicker_->DateTime();
        } else {
            // A day edited here has its own window from now on.
            DayHours& own = s.selectedWeek[static_cast<std::size_t>(day)];
            own.own = true;
            own.noUse = noUseCheck_->Checked();
            // A day's window keeps the time of day alone, while the everyday window above takes
            // the picker's whole date and time.
            own.start = TimeOfDay(hoursStartPicker_->DateTime());
            own.stop = TimeOfDay(hoursStopPicker_->DateTime());
        }
        // Set for either choice of day: the switch belongs to the profile, not to a single day.
        s.timeLimit = timeLimitCheck_->Checked();
        RunModel(&SettingsModel::TimeRestrictionChanged);
    };
    hoursStartPicker_->OnChange = restrictionChanged;
    hoursStopPicker_->OnChange = restrictionChanged;
    timeLimitCheck_->OnClick = restrictionChanged;
    noUseCheck_->OnClick = restrictionChanged;
    allowanceEdit_->OnChange = [this] {
        if (!AdminPageOpen())
            return;
        // The field holds a single number, so the first entry of the parsed allowance is enough.
        const int minutes = ParseAllowance(allowanceEdit_->Text())[0];
        Settings& s = model_->Record();
        const int day = dayCombo_->SelectedIndex() - 1;
        // Worked out on a copy so it can be compared with the record. With "Friday" chosen and 90
        // typed, only entry 4 becomes 90; with "Every day", all entries do.
        Allowance wanted = s.selectedAllowance;
        if (day < 0)
            wanted.fill(minutes);
        else
            wanted[static_cast<std::size_t>(day)] = minutes;
        // Shown from the record: nothing changed.
        if (wanted == s.selectedAllowance)
            return;
        s.selectedAllowance = wanted;
        RunModel(&SettingsModel::TimeRestrictionChanged);
    };

    PlaceOnPage(AdminPage, Add<ui::GroupBox>(" System Options "), 416, 4, 204, 186);
    adminOnlyCheck_ = &Add<ui::CheckBox>("I am Admin only");
    PlaceOnPage(AdminPage, *adminOnlyCheck_, 428, 30, 186, 20);
    BindCheckBox(*adminOnlyCheck_, &Settings::adminOnly, AdminPage);
    bootKeysCheck_ = &Add<ui::CheckBox>("Disable Boot Keys");
    PlaceOnPage(AdminPage, *bootKeysCheck_, 428, 60, 186, 20);
    BindCheckBox(*bootKeysCheck_, &Settings::bootKeysDisabled, AdminPage);
    bootMenuCheck_ = &Add<ui::CheckBox>("Enable Boot Menu");
    PlaceOnPage(AdminPage, *bootMenuCheck_, 428, 90, 186, 20);
    BindCheckBox(*bootMenuCheck_, &Settings::bootMenu, AdminPage);
    userValidationCheck_ = &Add<ui::CheckBox>("User Must Be Validated");
    userValidationCheck_->SetFontColor(kPurple);
    PlaceOnPage(AdminPage, *userValidationCheck_, 428, 120, 186, 20);
    BindCheckBox(*userValidationCheck_, &Settings::userValidation, AdminPage);
    userValidationCheck_->SetToolTip(kUserValidationTip);

    PlaceOnPage(AdminPage, Add<ui::Label>("Vardex Hot-Key:"), 20, 206, 120, 16);
    hotKeyField_ = &Add<ui::HotKeyField>();
    PlaceOnPage(AdminPage, *hotKeyField_, 140, 202, 160, 24);
    // The hot key is registered when the field is left, not at each key press, so a combination
    // still being entered is not claimed.
    hotKeyField_->OnExit = [this] {
        if (AdminPageOpen())
            RegisterLockHotKey(HotKeySource::Edited);
        else
            ShowRecord();
    };
}

}  // namespace config
