// The configuration window's actions, menus, toolbar, tabs and status bar. Positions are in
// pixels at 120 dots per inch, scaled to the screen's resolution.
#include "config/config_window.h"
#include "config/menu_images.h"
#include "dialogs/password_dialogs.h"
#include "dialogs/product.h"
#include "lock/lock_driver.h"
#include "lock/padlock_picture.h"
#include "platform/shortcut.h"
#include "platform/win32/system_win32.h"
#include "store/convert.h"

namespace config {

namespace {

constexpr int kDesignDpi = 120;
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kNavy = RGB(0, 0, 128);
constexpr COLORREF kPurple = RGB(128, 0, 128);

// The screen's resolution does not change while the program runs.
int ScreenDpi()
{
    static const int dpi = [] {
        const platform::WindowDc screen(nullptr);
        return GetDeviceCaps(screen.Get(), LOGPIXELSY);
    }();
    return dpi;
}

// A rectangle of the screen's pixels in the layout's 120-dpi units.
SIZE SizeAt120Dpi(const RECT& r)
{
    return SIZE{MulDiv(r.right - r.left, kDesignDpi, ScreenDpi()), MulDiv(r.bottom - r.top, kDesignDpi, ScreenDpi())};
}

}  // namespace

LOGFONTA ConfigWindow::FontAt(const char* face, int heightAt120Dpi)
{
    LOGFONTA logFont{};
    logFont.lfHeight = MulDiv(heightAt120Dpi, ScreenDpi(), kDesignDpi);
    logFont.lfWeight = FW_NORMAL;
    logFont.lfCharSet = DEFAULT_CHARSET;
    lstrcpynA(logFont.lfFaceName, face, LF_FACESIZE);
    return logFont;
}

int ConfigWindow::Scaled(int pixelsAt120Dpi) const { return MulDiv(pixelsAt120Dpi, ScreenDpi(), kDesignDpi); }

void ConfigWindow::CreateActions()
{
    AddMenuImages(menuImages_);
    // No action runs while a lock runs: a command or shortcut key posted from outside must not
    // open a box or a window under the lock screen.
    auto add = [this](const char* caption, const char* hint, std::uint16_t shortCut, int image,
                      std::function<void()> handler) {
        return &actions_.Add(caption, hint, shortCut, image, [handler = std::move(handler)] {
            if (!lock::LockRunning())
                handler();
        });
    };
    auto open = [](const std::string& target) { return [target] { platform::OpenWithShell(target); }; };

    hideShowAction_ = add("", "Configure", 0, kImageConfigure, [this] { ToggleWindow(true); });
    lockAction_ = add("Vardex", "Vardex", 0, kImageLock, [this] { RequestLock(); });
    standByAction_ = add("Vardex+StandBy", "Vardex+StandBy", 0, kImageLockStandBy, [this] { RequestMonitorStandBy(); });
    reloadAction_ = add("&Cancel Settings", "Cancel Settings", platform::kShortCutF3, kImageCancelSettings,
                               [this] { RunModel(&SettingsModel::ReloadSettings); });
    saveAction_ = add("&Apply Settings", "Save Settings", platform::kShortCutF2, kImageSaveSettings,
                             [this] { SaveSettings(); });
    exitAction_ = add("Exit", "Exit", 0, kImageExit, [this] { ConfirmExit(); });
    homePageAction_ = add("&Home Page", "Home Page", 0, kImageHomePage, open(dialogs::kHomePage));
    productsAction_ = add("&Other Products", "Other Products", 0, kImageOtherProducts, open(dialogs::kProductsPage));
    mailAction_ = add("&EMail to Author", "EMail to Author", 0, kImageEMail,
                         open(std::string("mailto:") + dialogs::kSupportMail + "?subject=Support: " +
                              application_.Title()));
    helpContentsAction_ = add("&Contents", "Contents", platform::kShortCutCtrlF1, kImageHelpContents, [this] { ShowHelpContents(); });
    helpOnHelpAction_ = add("&Help", "Help", platform::kShortCutF1, kImageHelp, [this] { ShowHelpOnHelp(); });
    aboutAction_ = add("&About", "About", 0, kImageAbout, [this] { RequestAbout(); });

    // The form runs an enabled action whose shortcut is pressed (F2, F3, F1, Ctrl+F1).
    SetActions(actions_);
}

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

    trayPopup_ = std::make_unique<ui::Menu>(ui::Menu::Kind::Popup, &menuImages_);
    trayPopup_->AddAction(*lockAction_);
    trayPopup_->AddAction(*standByAction_);
    trayPopup_->AddSeparator();
    trayPopup_->AddAction(*hideShowAction_, "Configure");
}

void ConfigWindow::CreateControls()
{
    SetFont(font_);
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
    const char* labels[] = {"Modified:", "", "Password:", "", "TimeLimit:", "", "User:", ""};
    const int widths[] = {60, 50, 70, 50, 70, 50, 40, 50};
    // All but the last panel fit their texts, with an average character's room on either side.
    ui::Canvas formCanvas(Handle());
    formCanvas.SetFont(GetFont());
    const int average = dialogs::AverageCharWidth(formCanvas).width;
    for (int panel = 0; panel < 8; ++panel) {
        statusBar_->SetPanelText(panel, labels[panel]);
        statusBar_->SetPanelWidth(panel, widths[panel]);
        statusBar_->SetPanelBevel(panel, panel % 2 == 1);
        if (panel < 7)
            statusBar_->FitPanelToText(panel, 2 * average);
    }

    pages_ = &Add<ui::PageControl>();
    const SIZE client = ClientSize();
    const int top = toolBar_->Height();
    pages_->SetBounds(0, top, client.cx, client.cy - top - statusBar_->Height());
    for (const char* caption : {"General", "ScrollText", "LogFile", "Admin"})
        pages_->AddPage(caption);
    pages_->OnChange = [this] { log_->PageShown(pages_->ActivePage() == LogFilePage); };

    const RECT page = pages_->PageRect();
    CreateGeneralPage(page);
    CreateScrollTextPage(page);
    CreateLogFilePage(page);
    CreateAdminPage(page);
    pages_->SetTabVisible(AdminPage, false);
    pages_->SetActivePage(GeneralPage);
}

void ConfigWindow::PlaceOnPage(Page page, ui::Control& control, const RECT& pageRect, int left, int top, int width,
                            int height)
{
    control.SetBounds(pageRect.left + Scaled(left), pageRect.top + Scaled(top), Scaled(width), Scaled(height));
    pages_->AddToPage(page, control);
}

void ConfigWindow::BindCheckBox(ui::CheckBox& box, bool Settings::*field)
{
    box.OnClick = [this, &box, field] {
        model_->Record().*field = box.Checked();
        Modified();
    };
}

void ConfigWindow::CreateGeneralPage(const RECT& r)
{
    PlaceOnPage(GeneralPage, Add<ui::GroupBox>(" Primary Options "), r, 8, 4, 300, 52);
    passwordButton_ = &Add<ui::Button>(ui::ButtonKind::Cancel, "Set Password");
    PlaceOnPage(GeneralPage, *passwordButton_, r, 24, 22, 130, 26);
    passwordButton_->OnClick = [this] {
        model_->ChangePassword(PasswordButton::Own, passwordButton_->Text());
        ShowRecord();
    };

    PlaceOnPage(GeneralPage, Add<ui::GroupBox>(" Monitor Power Options "), r, 8, 62, 300, 150);
    PlaceOnPage(GeneralPage, Add<ui::Label>("Monitor Power TimeOut, secs:"), r, 20, 86, 180, 16);
    timeOutEdit_ = &Add<ui::SpinEdit>(15, 65535, 15);
    PlaceOnPage(GeneralPage, *timeOutEdit_, r, 210, 82, 84, 22);
    // Five digits hold the whole range, and the lock converts the text to a number.
    timeOutEdit_->SetDigitsOnly(true);
    timeOutEdit_->SetMaxLength(5);
    timeOutEdit_->OnChange = [this] {
        model_->Record().timeOutText = timeOutEdit_->Text();
        Modified();
    };
    // Typed values are held to the range when the field is left (and at the save).
    timeOutEdit_->OnExit = [this] {
        Settings& s = model_->Record();
        try {
            s.timeOutText = TimeOutInRange(s.timeOutText);
        } catch (const EConvertError&) {
            return;  // the save reports it
        }
        if (timeOutEdit_->Text() != s.timeOutText) {
            timeOutEdit_->SetText(s.timeOutText);
            Modified();
        }
    };
    powerModeGroup_ =
        &Add<ui::RadioGroup>(" Monitor Power Mode ", std::vector<std::string>{"None", "Blank Screen", "Suspend", "StandBy"});
    PlaceOnPage(GeneralPage, *powerModeGroup_, r, 20, 108, 276, 98);
    powerModeGroup_->OnClick = [this] {
        model_->Record().powerMode = powerModeGroup_->ItemIndex();
        Modified();
    };

    picture_ = &Add<ui::Image>();
    picture_->SetColor(RGB(0, 0, 0));
    picture_->SetPicture(lock::PadlockPicture());
    PlaceOnPage(GeneralPage, *picture_, r, 320, 4, 150, 150);

    lockStyleGroup_ =
        &Add<ui::RadioGroup>(" Vardex style for PC ", std::vector<std::string>{"Vardex Screen", "Screen Saver"});
    PlaceOnPage(GeneralPage, *lockStyleGroup_, r, 320, 158, 300, 56);
    lockStyleGroup_->OnClick = [this] {
        model_->Record().lockStyle = lockStyleGroup_->ItemIndex();
        Modified();
    };

    PlaceOnPage(GeneralPage, Add<ui::GroupBox>(" Miscellaneous Options "), r, 8, 218, 612, 52);
    startUpCheck_ = &Add<ui::CheckBox>("Lock PC on Windows StartUp");
    PlaceOnPage(GeneralPage, *startUpCheck_, r, 20, 240, 280, 20);
    BindCheckBox(*startUpCheck_, &Settings::startUp);
    shutDownCheck_ = &Add<ui::CheckBox>("Shut Down in Vardex Screen");
    PlaceOnPage(GeneralPage, *shutDownCheck_, r, 320, 240, 280, 20);
    BindCheckBox(*shutDownCheck_, &Settings::shutDown);
}

void ConfigWindow::CreateScrollTextPage(const RECT& r)
{
    scrollTextMemo_ = &Add<ui::Memo>(ui::Memo::Alignment::Center);
    scrollTextMemo_->SetFont(memoFont_);
    scrollTextMemo_->SetFontColor(kBlue);
    const SIZE page = SizeAt120Dpi(r);
    PlaceOnPage(ScrollTextPage, *scrollTextMemo_, r, 8, 8, page.cx - 16, page.cy - 16);
    scrollTextMemo_->OnChange = [this] {
        const std::vector<std::string> lines = scrollTextMemo_->Lines();
        model_->Record().scrollText = StorableLines(lines);
        // A pasted control character of code 3 or 4 never stays in the memo: it would end
        // the list block in the file early.
        if (model_->Record().scrollText != lines)
            scrollTextMemo_->SetLines(model_->Record().scrollText);
        Modified();
    };
}

void ConfigWindow::CreateLogFilePage(const RECT& r)
{
    logMemo_ = &Add<ui::Memo>(ui::Memo::Alignment::Left, true);
    logMemo_->SetFontColor(kNavy);
    logMemo_->SetColor(GetSysColor(COLOR_WINDOW));
    const SIZE page = SizeAt120Dpi(r);
    PlaceOnPage(LogFilePage, *logMemo_, r, 8, 8, page.cx - 16, page.cy - 52);
    clearLogButton_ = &Add<ui::Button>(ui::ButtonKind::OK, "Clear");
    PlaceOnPage(LogFilePage, *clearLogButton_, r, 8, page.cy - 38, 90, 28);
    clearLogButton_->OnClick = [this] { log_->ClearLog(); };
    logCheck_ = &Add<ui::CheckBox>("Enable LogFile");
    PlaceOnPage(LogFilePage, *logCheck_, r, 120, page.cy - 34, 200, 20);
    BindCheckBox(*logCheck_, &Settings::logFile);
}

void ConfigWindow::CreateAdminPage(const RECT& r)
{
    PlaceOnPage(AdminPage, Add<ui::GroupBox>(" User Profile Settings "), r, 8, 4, 400, 186);
    PlaceOnPage(AdminPage, Add<ui::Label>("Select an User Profile:"), r, 20, 28, 200, 16);
    profileCombo_ = &Add<ui::ComboBox>();
    PlaceOnPage(AdminPage, *profileCombo_, r, 20, 48, 200, 200);
    profileCombo_->OnChange = [this] {
        model_->Record().selectedProfile = profileCombo_->Text();
        RunModel(&SettingsModel::SelectProfile);
    };
    profilePasswordButton_ = &Add<ui::Button>(ui::ButtonKind::Cancel, "Set Password");
    PlaceOnPage(AdminPage, *profilePasswordButton_, r, 240, 46, 150, 28);
    profilePasswordButton_->OnClick = [this] {
        model_->ChangePassword(PasswordButton::AdminPage, profilePasswordButton_->Text());
        ShowRecord();
    };

    PlaceOnPage(AdminPage, Add<ui::GroupBox>(" Time Restriction for Selected User Profile "), r, 20, 84, 376, 96);
    PlaceOnPage(AdminPage, Add<ui::Label>("Start/Stop Working Time:"), r, 32, 108, 200, 16);
    hoursStartPicker_ = &Add<ui::TimePicker>();
    PlaceOnPage(AdminPage, *hoursStartPicker_, r, 32, 130, 110, 24);
    hoursStopPicker_ = &Add<ui::TimePicker>();
    PlaceOnPage(AdminPage, *hoursStopPicker_, r, 150, 130, 110, 24);
    timeLimitCheck_ = &Add<ui::CheckBox>("Enable Time Restriction");
    PlaceOnPage(AdminPage, *timeLimitCheck_, r, 32, 158, 300, 20);
    auto restrictionChanged = [this] {
        Settings& s = model_->Record();
        s.hoursStart = hoursStartPicker_->DateTime();
        s.hoursStop = hoursStopPicker_->DateTime();
        s.timeLimit = timeLimitCheck_->Checked();
        RunModel(&SettingsModel::TimeRestrictionChanged);
    };
    hoursStartPicker_->OnChange = restrictionChanged;
    hoursStopPicker_->OnChange = restrictionChanged;
    timeLimitCheck_->OnClick = restrictionChanged;

    PlaceOnPage(AdminPage, Add<ui::GroupBox>(" System Options "), r, 416, 4, 204, 186);
    adminOnlyCheck_ = &Add<ui::CheckBox>("I am Admin only");
    PlaceOnPage(AdminPage, *adminOnlyCheck_, r, 428, 30, 186, 20);
    BindCheckBox(*adminOnlyCheck_, &Settings::adminOnly);
    bootKeysCheck_ = &Add<ui::CheckBox>("Disable Boot Keys");
    PlaceOnPage(AdminPage, *bootKeysCheck_, r, 428, 60, 186, 20);
    BindCheckBox(*bootKeysCheck_, &Settings::bootKeysDisabled);
    bootMenuCheck_ = &Add<ui::CheckBox>("Enable Boot Menu");
    PlaceOnPage(AdminPage, *bootMenuCheck_, r, 428, 90, 186, 20);
    BindCheckBox(*bootMenuCheck_, &Settings::bootMenu);
    userValidationCheck_ = &Add<ui::CheckBox>("User Must Be Validated");
    userValidationCheck_->SetFontColor(kPurple);
    PlaceOnPage(AdminPage, *userValidationCheck_, r, 428, 120, 186, 20);
    BindCheckBox(*userValidationCheck_, &Settings::userValidation);

    PlaceOnPage(AdminPage, Add<ui::Label>("Vardex Hot-Key:"), r, 20, 206, 120, 16);
    hotKeyField_ = &Add<ui::HotKeyField>();
    PlaceOnPage(AdminPage, *hotKeyField_, r, 140, 202, 160, 24);
    hotKeyField_->OnExit = [this] { RegisterLockHotKey(true); };
}

}  // namespace config
