/*
 * Drives the real main window, CT507CtrlDlg, against a simulated controller on a simulated HID
 * bus, with simulated sensor ports, GPU, pauses, settings and tray. Each test checks what the
 * window sends, shows and stores. Tests act through real window messages and clicks, then pump
 * messages so the window's timers run. ModalCloser, FirmwareUser and BoxAnswerer use thread timers
 * to act from inside modal loops that would otherwise block the test. The MainWindow fixture owns
 * the simulators and creates the window in Open, which then clears received frames and pauses so
 * checks see only what follows. Subfixtures add a boot loader that restarts slowly, and the
 * lights-off-while-asleep option.
 */
#include "support/win32/GdiPlusTestEnvironment.h"
#include "support/win32/WindowTestSupport.h"

#include "StartupSettings.h"
#include "link/ControllerLink.h"
#include "resource.h"
#include "sim/MemorySettingsStore.h"
#include "sim/RecordingPauses.h"
#include "sim/SimGpu.h"
#include "sim/SimHidBus.h"
#include "sim/SimLightingController.h"
#include "sim/SimSensorPorts.h"
#include "sim/SimTraceSink.h"
#include "ui/win32/Button.h"
#include "ui/win32/CustomColorsDriver.h"
#include "win32/AppEnvironment.h"
#include "win32/CAboutDlg.h"
#include "win32/T507CtrlDlg.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <dbt.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

std::wstring WindowText(HWND window)
{
    // Room for the terminator is added, then the string is cut to the count actually copied.
    std::wstring text(static_cast<size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<size_t>(::GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

std::wstring MenuText(HMENU menu, UINT command)
{
    // Menu texts are cut to 63 characters.
    wchar_t text[64] = {};
    ::GetMenuStringW(menu, command, text, 64, MF_BYCOMMAND);
    return text;
}

// The window's zero-delay timers still take the system's minimum timer period to come due.
void Settle()
{
    // Pumping for 120 ms lets those zero-delay timers come due and run.
    PumpMessagesFor(120);
}

// Closes whatever modal loop the test is about to enter (a menu, a dialog) from inside
// that loop, after letting a check run on what it shows.
class ModalCloser {
public:
    // A thread timer without a window has its callback run by any message loop on this thread,
    // including a menu's or a dialog's modal loop. The 200 ms delay lets that loop start first.
    // Only one check is held, so arming again replaces the last one.
    static void Arm(std::function<void()> check)
    {
        check_ = std::move(check);
        ::SetTimer(nullptr, 0, 200, Fire);
    }

private:
    // The timer is killed first so it fires once. check_ is cleared afterwards so a later pump
    // cannot run it again.
    static void CALLBACK Fire(HWND, UINT, UINT_PTR id, DWORD)
    {
        ::KillTimer(nullptr, id);
        if (check_) check_();
        check_ = nullptr;
    }
    static inline std::function<void()> check_;
};

class MainWindow : public ::testing::Test {
protected:
    // Subfixtures pass their own timings to change how the controller behaves, as
    // MainWindowSlowBootLoader does.
    explicit MainWindow(SimControllerTimings timings = {})
        : controller(clock, SimControllerState::Configured(), {}, timings)
    {
        // Attached before any window exists, so the window finds the controller when it opens.
        bus.Attach(controller);
        app.executableDirectory = ProgramFolder();
    }

    ~MainWindow() override
    {
        // The window is destroyed while the simulators it uses still exist. The pump lets its
        // destruction messages run.
        if (window && window->Handle() != nullptr) ::DestroyWindow(window->Handle());
        PumpMessages();
    }

    void Open(const wchar_t* language = L"EN")
    {
        app.languageCode = language;
        app.screenWidth = screen.cx;
        app.screenHeight = screen.cy;
        // Open may be called again only after the previous window has been destroyed, which is
        // what the tests that reopen do.
        window = std::make_unique<CT507CtrlDlg>(app, hardware, settings);
        ASSERT_TRUE(window->Create());
        ::ShowWindow(window->Handle(), SW_SHOW);
        // Lets the startup timers connect to the controller and read it. Frames and pauses are
        // then forgotten, so counts in a test start at zero.
        Settle();
        controller.ForgetReceived();
        pauses.Forget();
    }

    HWND Item(int id) const { return ::GetDlgItem(window->Handle(), id); }

    // A real click: button down and up over the control.
    void Click(int id, int x = 4, int y = 4)
    {
        // Sent straight to the control, so the coordinates are in the control's own client space.
        // The default (4, 4) lies just inside its top-left corner.
        HWND control = Item(id);
        ::SendMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        ::SendMessageW(control, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
        Settle();
    }

    void Command(WORD id)
    {
        ::SendMessageW(window->Handle(), WM_COMMAND, MAKEWPARAM(id, 0), 0);
        Settle();
    }

    // How many get requests of a command the controller received.
    size_t Gets(uint8_t command) const
    {
        const auto frames = controller.ReceivedFrames();
        return static_cast<size_t>(std::count_if(frames.begin(), frames.end(), [&](const SimReceivedFrame& f) {
            // Access 1 marks a get request; Sets below takes access 0, the sets.
            return f.access == 1 && f.command == command;
        }));
    }

    // The system's notice of a HID interface arriving or leaving, as the window gets it.
    void DeviceNotice(UINT event, const std::wstring& path)
    {
        // The structure already holds one name character. The extra room therefore fits the path
        // plus a terminator, which is zero because the vector starts zeroed.
        std::vector<uint8_t> bytes(sizeof(DEV_BROADCAST_DEVICEINTERFACE_W) + path.size() * sizeof(wchar_t));
        auto* notice = reinterpret_cast<DEV_BROADCAST_DEVICEINTERFACE_W*>(bytes.data());
        notice->dbcc_size = static_cast<DWORD>(bytes.size());
        notice->dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
        std::copy(path.begin(), path.end(), notice->dbcc_name);
        ::SendMessageW(window->Handle(), WM_DEVICECHANGE, event, reinterpret_cast<LPARAM>(notice));
    }

    std::wstring ControllerPath() const
    {
        const auto paths = bus.PresentPaths();
        // The first present path, or an empty string when no controller is attached.
        return paths.empty() ? std::wstring() : paths.front();
    }

    // The control must be wrapped by a Button: for any other window, dynamic_cast gives null and
    // the dereference fails.
    Button& ButtonOf(int id) const { return *dynamic_cast<Button*>(Window::FromHandle(Item(id))); }

    // What the window shows of the colour plate, on a grid over its middle.
    std::vector<COLORREF> PlatePixels() const
    {
        std::vector<COLORREF> pixels;
        // Samples a 21 by 21 grid from 60 to 220 in steps of 8, which is 441 pixels.
        for (int y = 60; y <= 220; y += 8) {
            for (int x = 60; x <= 220; x += 8) {
                const Rgb c = WindowPixel(Item(IDC_COLOR_PLATE), x, y);
                pixels.push_back(RGB(c.red, c.green, c.blue));
            }
        }
        return pixels;
    }

    std::vector<std::pair<uint8_t, Bytes>> Sets() const
    {
        std::vector<std::pair<uint8_t, Bytes>> out;
        for (const SimReceivedFrame& f : controller.ReceivedFrames()) {
            // Keeps the sets in the order ReceivedFrames gives them, with their command and
            // payload.
            if (f.access == 0) out.emplace_back(f.command, f.payload);
        }
        return out;
    }

    SimTraceSink trace;
    SimClock clock;
    // Built in the constructor's initialiser from clock, which is declared above it. Declaration
    // order therefore matters for clock, controller and bus.
    SimLightingController controller;
    SimHidBus bus{clock};
    SimSensorPorts ports;
    SimGpu gpu;
    RecordingPauses pauses{&clock};
    MemorySettingsStore settings;
    SIZE screen{1920, 1080};
    UINT dpi = 96;
    // The screen size and the dpi are read through lambdas, so a test that changes screen or dpi
    // later affects every later layout, as the 4K tests do.
    Hardware hardware{bus, ports, gpu, pauses, [this] { return screen; }, [this](HWND) { return dpi; }, {}, {}};
    AppState app;
    std::unique_ptr<CT507CtrlDlg> window;
};

TEST_F(MainWindow, OpensConnectedWithThePanelShown)
{
    Open();
    HWND w = window->Handle();
    EXPECT_EQ(WindowText(w), L"Lumivar utility");
    EXPECT_EQ(window->LinkState(), LinkState::kReady);
    EXPECT_EQ(WindowText(Item(IDC_VERSION)), L"V 1.0.3");
    EXPECT_FALSE(::IsWindowVisible(Item(IDC_STATUS)));
    for (int id : {IDC_FAN_GRAPH, IDC_GPU_GRAPH, IDC_CPU_GRAPH}) EXPECT_FALSE(::IsWindowVisible(Item(id))) << id;
    RECT rect{};
    ::GetClientRect(w, &rect);
    // At a 1920 by 1080 screen the client area is 800 by 600; the 4K test below expects twice
    // that.
    EXPECT_EQ(rect.right, 800);
    EXPECT_EQ(rect.bottom, 600);
    EXPECT_TRUE(::IsWindowEnabled(Item(IDC_MODE_0)));
    EXPECT_EQ(window->Panel().SelectedLocation(), 0);
    EXPECT_EQ(WindowText(Item(IDC_TITLE)), L"LUMIVAR");
    EXPECT_EQ(MenuText(window->PopupMenu(), 12), L"Firmware Update");
    EXPECT_EQ(MenuText(window->PopupMenu(), 13), L"Minimize To Tray");
    EXPECT_EQ(MenuText(window->PopupMenu(), 16), L"Help");
    const auto lines = trace.Lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [](const std::wstring& l) { return l.find(L" : dpi:96\r\n") != std::wstring::npos; }));
}

TEST_F(MainWindow, ModeAndLevelClicksReachTheController)
{
    Open();
    Click(IDC_MODE_1);
    EXPECT_EQ(Sets(), (std::vector<std::pair<uint8_t, Bytes>>{{0x08, {0x00, 0x03, 0x01, 0xBB, 0x80, 0x00, 0x14}}}));
    EXPECT_EQ(controller.Location(0).Mode(), 1);

    controller.ForgetReceived();
    // x = 18 × 2 + 5 = 41 falls in the third segment, which the test's note gives as level 3.
    Click(IDC_LOCATION0_LEVEL, 18 * 2 + 5, 10);  // the third segment: level 3
    const auto sent = Sets();
    // One level click sends three sets; the first carries 0x5F, which is 95, as the brightness the
    // controller then reports.
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].second, (Bytes{0x00, 0x08, 0x5F}));
    EXPECT_EQ(controller.Location(0).Brightness(), 95);
}

TEST_F(MainWindow, PresetClickOnThePlateSendsAndStoresTheColour)
{
    Open();
    // The coordinates are in the plate's client space.
    Click(IDC_COLOR_PLATE, 209, 209);  // lower right of the wheel: green
    EXPECT_EQ(Sets(), (std::vector<std::pair<uint8_t, Bytes>>{{0x04, {0x80, 0x00, 0xFF, 0x00, 0x00, 0x00}}}));
    EXPECT_EQ(settings.Value(L"hanlde_0", L"maxG"), L"255");
    EXPECT_EQ(settings.Value(L"hanlde_0", L"maxB"), L"0");
}

TEST_F(MainWindow, CentreClickOpensTheCustomColoursAtTheLocationsBrightness)
{
    Open();
    CustomColorsDriver driver({POINT{550, 250}});  // the right edge of the wheel: red
    // The plate's centre opens the custom colours dialog instead of choosing a preset.
    Click(IDC_COLOR_PLATE, 138, 138);
    Settle();
    // The driver saw the dialog close exactly once, so the click did not leave it open.
    EXPECT_EQ(driver.Closed(), 1);
    EXPECT_EQ(Sets(), (std::vector<std::pair<uint8_t, Bytes>>{{0x04, {0x80, 0xFF, 0x00, 0x00, 0x00, 0x00}}}));
    EXPECT_EQ(settings.Value(L"hanlde_0", L"maxR"), L"255");
}

TEST_F(MainWindow, StoredMinimizeToTrayShowsItsCheckMark)
{
    app.minimiseToTray = true;
    Open();
    EXPECT_EQ(::GetMenuState(window->PopupMenu(), 13, MF_BYCOMMAND) & MF_CHECKED, static_cast<UINT>(MF_CHECKED));
}

TEST_F(MainWindow, AllOffDisablesThePanelAndAllOnBringsItBack)
{
    Open();
    Click(IDC_ALL_OFF);
    EXPECT_FALSE(controller.Location(0).On());
    EXPECT_FALSE(controller.Location(1).On());
    EXPECT_FALSE(::IsWindowEnabled(Item(IDC_MODE_0)));
    Click(IDC_ALL_ON);
    EXPECT_TRUE(controller.Location(0).On());
    EXPECT_TRUE(::IsWindowEnabled(Item(IDC_MODE_0)));
}

TEST_F(MainWindow, DefaultRestoresStaticBlue)
{
    Open();
    Click(IDC_MODE_6);
    Click(IDC_DEFAULT);
    EXPECT_EQ(controller.Location(0).Mode(), 0);
    EXPECT_EQ(controller.Location(1).Blue(), 255);
    EXPECT_EQ(settings.Value(L"hanlde_1", L"maxB"), L"255");
}

TEST_F(MainWindow, MinimizeToTrayIsStoredAtOnceAndUsedByTheMinButton)
{
    Open();
    Command(CT507CtrlDlg::kMinToTrayCommand);
    EXPECT_EQ(settings.Value(kSettingsSection, kMinToTrayKey), L"1");
    EXPECT_TRUE(app.minimiseToTray);
    EXPECT_EQ(::GetMenuState(window->PopupMenu(), 13, MF_BYCOMMAND) & MF_CHECKED, static_cast<UINT>(MF_CHECKED));

    Click(IDC_MIN);
    EXPECT_FALSE(::IsWindowVisible(window->Handle()));
    EXPECT_TRUE(window->TrayIconShown());
    // The tests below send this message and icon id directly to play clicks on the tray icon.
    EXPECT_EQ(window->TrayRecord().uCallbackMessage, static_cast<UINT>(WM_USER + 5));
    EXPECT_EQ(window->TrayRecord().uID, 128u);
    EXPECT_EQ(std::wstring(window->TrayRecord().szTip), L"Lumivar utility");

    // Icon id 127 is not the window's icon, so the double click is answered with 1 and the window
    // stays hidden.
    EXPECT_EQ(::SendMessageW(window->Handle(), WM_USER + 5, 127, WM_LBUTTONDBLCLK), 1);  // another icon
    EXPECT_FALSE(::IsWindowVisible(window->Handle()));
    ::SendMessageW(window->Handle(), WM_USER + 5, 128, WM_LBUTTONDBLCLK);
    // Pumps so any work the restore posts gets done before the checks.
    PumpMessages();
    EXPECT_TRUE(::IsWindowVisible(window->Handle()));
    EXPECT_FALSE(window->TrayIconShown());

    Command(CT507CtrlDlg::kMinToTrayCommand);
    EXPECT_EQ(settings.Value(kSettingsSection, kMinToTrayKey), L"0");
    Click(IDC_MIN);
    // With the option off again, the minimise button minimises to the taskbar and no icon is
    // added.
    EXPECT_TRUE(::IsIconic(window->Handle()));
    EXPECT_FALSE(window->TrayIconShown());
}

// A shell whose tray takes or refuses the icon, and which can restart.
struct TrayShell {
    // Decides whether NIM_ADD succeeds. Every other action reports success.
    bool accepts = true;
    int adds = 0;
    int deletes = 0;
    bool Notify(DWORD action)
    {
        if (action == NIM_DELETE) ++deletes;
        if (action != NIM_ADD) return true;
        ++adds;
        return accepts;
    }
};

TEST_F(MainWindow, UncheckingMinimizeToTrayWhileInTheTrayShowsTheWindow)
{
    app.minimiseToTray = true;
    Open();
    Click(IDC_MIN);
    ASSERT_FALSE(::IsWindowVisible(window->Handle()));
    Command(CT507CtrlDlg::kMinToTrayCommand);
    EXPECT_TRUE(::IsWindowVisible(window->Handle()));
    EXPECT_FALSE(::IsIconic(window->Handle()));
    EXPECT_FALSE(window->TrayIconShown());
    EXPECT_EQ(settings.Value(kSettingsSection, kMinToTrayKey), L"0");
}

TEST_F(MainWindow, WithoutATrayIconMinimisingLeavesTheWindowOnTheTaskbar)
{
    TrayShell shell;
    shell.accepts = false;
    // Set before Open, so the window uses this shell from the start.
    hardware.trayIcon = [&](DWORD action, NOTIFYICONDATAW&) { return shell.Notify(action); };
    app.minimiseToTray = true;
    Open();
    Click(IDC_MIN);
    // One add was tried and refused, so the window stays minimised on the taskbar instead of
    // disappearing.
    EXPECT_EQ(shell.adds, 1);
    EXPECT_FALSE(window->TrayIconShown());
    EXPECT_TRUE(::IsWindowVisible(window->Handle()));
    EXPECT_TRUE(::IsIconic(window->Handle()));
}

TEST_F(MainWindow, TrayIconComesBackWhenTheTaskbarIsCreatedAgain)
{
    TrayShell shell;
    hardware.trayIcon = [&](DWORD action, NOTIFYICONDATAW&) { return shell.Notify(action); };
    app.minimiseToTray = true;
    Open();
    // A registered message has the same value for the same name, so this is the message the window
    // listens for when the taskbar is created again.
    const UINT taskbarCreated = ::RegisterWindowMessageW(L"TaskbarCreated");
    ::SendMessageW(window->Handle(), taskbarCreated, 0, 0);
    // With no icon shown, a taskbar restart adds nothing.
    EXPECT_EQ(shell.adds, 0);   // no icon before, none now

    Click(IDC_MIN);
    ASSERT_EQ(shell.adds, 1);
    ::SendMessageW(window->Handle(), taskbarCreated, 0, 0);
    // The shown icon is added again after the restart, and the window stays hidden.
    EXPECT_EQ(shell.adds, 2);
    EXPECT_TRUE(window->TrayIconShown());
    EXPECT_FALSE(::IsWindowVisible(window->Handle()));

    // A tray that will not take the icon back: the window shows instead of staying lost.
    shell.accepts = false;
    ::SendMessageW(window->Handle(), taskbarCreated, 0, 0);
    EXPECT_FALSE(window->TrayIconShown());
    EXPECT_TRUE(::IsWindowVisible(window->Handle()));
}

TEST_F(MainWindow, SecondStartBringsTheWindowOutOfTheTray)
{
    // The name under which the running copy is looked for. Calling with another name must leave
    // the window where it is.
    app.applicationName = L"T507CtrlUnderTest";
    app.minimiseToTray = true;
    Open();
    Click(IDC_MIN);
    ASSERT_FALSE(::IsWindowVisible(window->Handle()));
    ActivateRunningCopy(L"AnotherProgram");
    PumpMessages();
    EXPECT_FALSE(::IsWindowVisible(window->Handle()));
    ActivateRunningCopy(app.applicationName);
    PumpMessages();
    EXPECT_TRUE(::IsWindowVisible(window->Handle()));
    EXPECT_FALSE(window->TrayIconShown());
}

TEST_F(MainWindow, TrayMenuAddsOpenAndExitAndTheSettingButtonRemovesThem)
{
    Open();
    // Armed before the right click, because the menu's modal loop starts inside SendMessageW and
    // only the timer can end it.
    ModalCloser::Arm([] { ::EndMenu(); });
    ::SendMessageW(window->Handle(), WM_USER + 5, 128, WM_RBUTTONDOWN);
    PumpMessages();
    // The four items of the gear menu plus Open and Exit make six.
    EXPECT_EQ(::GetMenuItemCount(window->PopupMenu()), 6);
    EXPECT_EQ(MenuText(window->PopupMenu(), 14), L"Open");
    EXPECT_EQ(MenuText(window->PopupMenu(), 15), L"Exit");

    // The setting button opens the same menu; Open and Exit are gone afterwards, leaving four
    // items.
    ModalCloser::Arm([] { ::EndMenu(); });
    Click(IDC_SETTING);
    EXPECT_EQ(::GetMenuItemCount(window->PopupMenu()), 4);
}

TEST_F(MainWindow, HelpOpensFromTheMenuAndFromTheSystemMenu)
{
    Open();
    for (const bool fromSystemMenu : {false, true}) {
        std::wstring helpText, link;
        bool linkFits = false;
        // Runs inside the help dialog's modal loop: it reads the texts, measures the link, then
        // posts IDOK so the call below returns.
        ModalCloser::Arm([&] {
            HWND help = ::FindWindowW(nullptr, L"Help");
            helpText = WindowText(::GetDlgItem(help, IDC_HELP_TEXT));
            HWND linkWindow = ::GetDlgItem(help, IDC_WEBSITE_LINK);
            link = WindowText(linkWindow);
            // The whole address fits in the link.
            RECT box{};
            ::GetClientRect(linkWindow, &box);
            HDC dc = ::GetDC(linkWindow);
            // Measures with the link's own font, so the width matches what the link draws.
            HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(linkWindow, WM_GETFONT, 0, 0)));
            SIZE text{};
            ::GetTextExtentPoint32W(dc, kMakerWebsiteShown, static_cast<int>(wcslen(kMakerWebsiteShown)), &text);
            ::SelectObject(dc, old);
            ::ReleaseDC(linkWindow, dc);
            // The address fits when its width is no more than the link's client width.
            linkFits = text.cx <= box.right;
            ::PostMessageW(help, WM_COMMAND, IDOK, 0);
        });
        // 16 is the same command as the menu's Help item, here sent through the system menu
        // instead.
        if (fromSystemMenu) ::SendMessageW(window->Handle(), WM_SYSCOMMAND, 16, 0);
        else Command(CT507CtrlDlg::kHelpCommand);
        EXPECT_EQ(helpText, CAboutDlg::HelpText()) << fromSystemMenu;
        // The link reads as the maker's address.
        EXPECT_EQ(link, std::wstring(L"<a href=\"") + kMakerWebsite + L"\">" + kMakerWebsiteShown + L"</a>");
        // The shown address must appear within the full one.
        EXPECT_NE(std::wstring(kMakerWebsite).find(kMakerWebsiteShown), std::wstring::npos);
        EXPECT_TRUE(linkFits);
    }
    const std::wstring text = CAboutDlg::HelpText();
    EXPECT_EQ(text.substr(text.size() - 2), L"\u2019.");  // no line break after the last paragraph
    // Five newlines in the whole help text.
    EXPECT_EQ(std::count(text.begin(), text.end(), L'\n'), 5);
}

TEST_F(MainWindow, DisplayChangeTo4KLaysTheWindowOutAgainWithTheGraphs)
{
    Open();
    RECT status{};
    ::GetWindowRect(Item(IDC_STATUS), &status);
    ::MapWindowPoints(nullptr, window->Handle(), reinterpret_cast<POINT*>(&status), 2);
    // The screen is changed before the message because the window reads the size through the
    // fixture's lambda.
    screen = SIZE{3840, 2160};
    ::SendMessageW(window->Handle(), WM_DISPLAYCHANGE, 32, MAKELPARAM(3840, 2160));
    Settle();
    RECT rect{};
    ::GetClientRect(window->Handle(), &rect);
    EXPECT_EQ(rect.right, 1600);
    EXPECT_EQ(rect.bottom, 1200);
    for (int id : {IDC_FAN_GRAPH, IDC_GPU_GRAPH, IDC_CPU_GRAPH}) EXPECT_TRUE(::IsWindowVisible(Item(id))) << id;
    ::GetWindowRect(Item(IDC_FAN_GRAPH), &rect);
    // Each graph is 464 pixels wide in the 4K layout.
    EXPECT_EQ(rect.right - rect.left, 464);
    EXPECT_EQ(window->Panel().SelectedLocation(), 0);
    EXPECT_TRUE(::IsWindowEnabled(Item(IDC_MODE_0)));
    // The status text moved with the layout.
    RECT status4K{};
    ::GetWindowRect(Item(IDC_STATUS), &status4K);
    ::MapWindowPoints(nullptr, window->Handle(), reinterpret_cast<POINT*>(&status4K), 2);
    // The layout doubles from 800 by 600 to 1600 by 1200, so the status text's position and width
    // double too.
    EXPECT_EQ(status4K.left, status.left * 2);
    EXPECT_EQ(status4K.top, status.top * 2);
    EXPECT_EQ(status4K.right - status4K.left, (status.right - status.left) * 2);
}

TEST_F(MainWindow, ChineseTexts)
{
    Open(L"ZH");
    EXPECT_EQ(WindowText(Item(IDC_TITLE)), L"\u989C\u8272\u76D8");
    EXPECT_EQ(WindowText(Item(IDC_MODE_NAME_0)), L"\u5E38\u4EAE");
    EXPECT_EQ(MenuText(window->PopupMenu(), 12), L"\u56FA\u4EF6\u66F4\u65B0");
    EXPECT_EQ(MenuText(window->PopupMenu(), 17), L"\u7761\u7720\u65F6\u5173\u95ED\u706F\u5149");
}

TEST_F(MainWindow, OtherLanguagesReadEnglishAndKeepTheirCode)
{
    Open(L"EN");
    const std::vector<COLORREF> englishPlate = PlatePixels();
    ::DestroyWindow(window->Handle());
    Open(L"ZH");
    // The plate's pictures differ between English and Chinese, so this sample must differ.
    EXPECT_NE(PlatePixels(), englishPlate);   // the plate's pictures differ by language
    ::DestroyWindow(window->Handle());

    Open(L"DE");
    // German falls back to the English texts while the app keeps "DE" as its code.
    EXPECT_EQ(app.languageCode, L"DE");
    EXPECT_EQ(WindowText(Item(IDC_TITLE)), L"LUMIVAR");
    EXPECT_EQ(WindowText(Item(IDC_LOCATION_HEADING)), L"LOCATION");
    EXPECT_EQ(WindowText(Item(IDC_MODE_NAME_1)), L"BREATHE");
    EXPECT_EQ(WindowText(Item(IDC_STATUS)), L"Device not found!");
    EXPECT_EQ(PlatePixels(), englishPlate);
    RECT heading{};
    ::GetWindowRect(Item(IDC_LOCATION_HEADING), &heading);
    ::MapWindowPoints(nullptr, window->Handle(), reinterpret_cast<POINT*>(&heading), 2);
    EXPECT_EQ(heading.left, 99);
    EXPECT_EQ(MenuText(window->PopupMenu(), 12), L"Firmware Update");
    EXPECT_EQ(MenuText(window->PopupMenu(), 13), L"Minimize To Tray");
    EXPECT_EQ(MenuText(window->PopupMenu(), 16), L"Help");
    EXPECT_EQ(MenuText(window->PopupMenu(), 17), L"Lights Off While Asleep");

    // The tray menu's items come once, however often it opens.
    for (int i = 0; i < 2; ++i) {
        ModalCloser::Arm([] { ::EndMenu(); });
        ::SendMessageW(window->Handle(), WM_USER + 5, 128, WM_RBUTTONDOWN);
        PumpMessages();
    }
    EXPECT_EQ(::GetMenuItemCount(window->PopupMenu()), 6);
    EXPECT_EQ(MenuText(window->PopupMenu(), 14), L"Open");
    EXPECT_EQ(MenuText(window->PopupMenu(), 15), L"Exit");
}

TEST_F(MainWindow, DisabledButtonsLookDisabledAtEitherSize)
{
    Open();
    // With all lights off the mode buttons are disabled, at both sizes checked below.
    Click(IDC_ALL_OFF);   // all off: the mode buttons are disabled
    for (const bool fourK : {false, true}) {
        if (fourK) {
            screen = SIZE{3840, 2160};
            ::SendMessageW(window->Handle(), WM_DISPLAYCHANGE, 32, MAKELPARAM(3840, 2160));
            Settle();
        }
        Button& mode = ButtonOf(IDC_MODE_2);
        ASSERT_FALSE(::IsWindowEnabled(mode.Handle()));
        // A disabled button keeps its normal state but draws its disabled surface.
        EXPECT_EQ(mode.State(), Button::kNormal);
        EXPECT_EQ(mode.CurrentSurface(), Button::Surface::kDisabled) << fourK;
        RECT client{};
        ::GetClientRect(mode.Handle(), &client);
        // The disabled bitmap is as wide as the button, so it belongs to the current size.
        ASSERT_EQ(BitmapSize(mode.SurfaceBitmap(Button::Surface::kDisabled)).cx, client.right);
        if (!fourK) continue;
        // In 4K the disabled look is the 4K picture in grey, over the whole button.
        for (int y = 1; y < client.bottom; y += 3) {
            for (int x = 1; x < client.right; x += 3) {
                const Rgb normal = BitmapPixel(mode.SurfaceBitmap(Button::Surface::kNormal), x, y);
                // The grey expected from the normal picture uses weights 0.3, 0.59 and 0.11,
                // rounded: pure red 255 gives 77. A difference of up to 3 is allowed.
                const int grey = static_cast<int>(0.3 * normal.red + 0.59 * normal.green + 0.11 * normal.blue + 0.5);
                ASSERT_TRUE(NearColor(BitmapPixel(mode.SurfaceBitmap(Button::Surface::kDisabled), x, y),
                                      {grey, grey, grey}, 3))
                    << x << "," << y;
            }
        }
    }
}

TEST_F(MainWindow, WithoutControllerTheStatusReadsDeviceNotFound)
{
    // Removed before Open, so the start finds no controller.
    controller.Remove();
    Open();
    EXPECT_EQ(window->LinkState(), LinkState::kNoDevice);
    EXPECT_TRUE(::IsWindowVisible(Item(IDC_STATUS)));
    EXPECT_EQ(WindowText(Item(IDC_STATUS)), L"Device not found!");
    EXPECT_EQ(WindowText(Item(IDC_VERSION)), L"");
    Click(IDC_MODE_1);
    // Without a controller, a click sends nothing at all.
    EXPECT_TRUE(controller.ReceivedFrames().empty());
}

TEST_F(MainWindow, FirmwareUpdateWithoutControllerDoesNothing)
{
    controller.Remove();
    Open();
    Command(CT507CtrlDlg::kFirmwareCommand);  // no file dialog comes up to block this call
    EXPECT_EQ(window->LinkState(), LinkState::kNoDevice);
    EXPECT_TRUE(controller.ReceivedFrames().empty());
}

// Plays the user of a firmware update from the menu: picks the file in the open-file
// dialog, agrees to the warning and to the outcome, and lets the simulated time pass
// meanwhile so the controller can restart.
class FirmwareUser {
public:
    // cancelHalfWay: clicks Cancel in the update dialog once its bar has passed half-way
    // and says yes when asked.
    FirmwareUser(std::wstring file, SimClock& clock, bool cancelHalfWay = false)
        : file_(std::move(file)), clock_(clock), cancelHalfWay_(cancelHalfWay)
    {
        // Only one FirmwareUser may exist at a time. The static pointer lets the windowless timer
        // callback reach it, every 50 ms.
        current_ = this;
        timer_ = ::SetTimer(nullptr, 0, 50, Tick);
    }
    ~FirmwareUser()
    {
        ::KillTimer(nullptr, timer_);
        current_ = nullptr;
    }

    std::vector<std::wstring> notices;  // texts of the "Notice" boxes, in order

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
    {
        FirmwareUser* self = current_;
        if (self == nullptr) return;
        // Each tick moves the simulated clock on by 500 ms, so the controller can restart and the
        // update can progress while modal loops run.
        self->clock_.Advance(500);
        if (self->cancelHalfWay_ && !self->cancelled_) self->CancelWhenHalfWay();
        HWND box = nullptr;
        ::EnumThreadWindows(
            ::GetCurrentThreadId(),
            [](HWND window, LPARAM result) -> BOOL {
                wchar_t className[16] = {};
                ::GetClassNameW(window, className, 16);
                const std::wstring caption = WindowText(window);
                // Only visible dialog-class windows with one of the two captions are answered.
                if (std::wstring(className) != L"#32770" || !::IsWindowVisible(window)) return TRUE;
                if (caption != L"Notice" && caption != L"Please select a firmware") return TRUE;
                *reinterpret_cast<HWND*>(result) = window;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&box));
        if (box == nullptr) return;
        if (WindowText(box) == L"Notice") {
            // Keeps the box's message in order of appearance.
            self->notices.push_back(WindowText(::GetDlgItem(box, 0xFFFF)));
            // Boxes with a Yes button get Yes. Boxes without one fall through to OK below.
            if (HWND yes = ::GetDlgItem(box, IDYES)) {
                ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDYES, BN_CLICKED), reinterpret_cast<LPARAM>(yes));
                return;
            }
        } else if (!::SetDlgItemTextW(box, 0x047C, self->file_.c_str())) {
            ::SetDlgItemTextW(box, 0x0480, self->file_.c_str());
        }
        ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(box, IDOK)));
    }

    void CancelWhenHalfWay()
    {
        HWND dialog = nullptr;
        ::EnumThreadWindows(
            ::GetCurrentThreadId(),
            [](HWND window, LPARAM result) -> BOOL {
                // The update dialog is recognised by its IDC_PROGRESS child.
                if (::GetDlgItem(window, IDC_PROGRESS) == nullptr || !::IsWindowVisible(window)) return TRUE;
                *reinterpret_cast<HWND*>(result) = window;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&dialog));
        // Cancels once the bar reaches 50, and only once, because cancelled_ stops later ticks.
        if (dialog == nullptr || ::SendDlgItemMessageW(dialog, IDC_PROGRESS, PBM_GETPOS, 0, 0) < 50) return;
        cancelled_ = true;
        ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(dialog, IDCANCEL)));
    }

    static inline FirmwareUser* current_ = nullptr;
    std::wstring file_;
    SimClock& clock_;
    bool cancelHalfWay_ = false;
    bool cancelled_ = false;
    UINT_PTR timer_ = 0;
};

TEST_F(MainWindow, FirmwareUpdateFromTheMenuEndsWithTheNewVersionShown)
{
    TemporaryFolder folder;
    const std::wstring image = folder.Path() + L"firmware.bin";
    {
        std::ofstream out(std::filesystem::path(image), std::ios::binary);
        // 300 filler bytes, then the version tag, the version text and a terminating zero, from
        // which the simulated controller takes its new version.
        std::string bytes(300, '\x5A');
        bytes += std::string(SimLightingController::kImageVersionTag) + "2.1.0";
        bytes.push_back('\0');
        out << bytes;
    }
    Open();
    {
        FirmwareUser user(image, clock);
        Command(CT507CtrlDlg::kFirmwareCommand);  // returns when the update dialog has closed
        // Two boxes are expected: the warning before the update and the outcome after it.
        ASSERT_EQ(user.notices.size(), 2u);
        EXPECT_EQ(user.notices[0], L"Please don't shutdown computer when update firmware.");
        EXPECT_EQ(user.notices[1], L"Succeed to upgrade FW!");
    }
    Settle();  // timer 1: the main window finds, reads and shows the controller again
    EXPECT_EQ(window->LinkState(), LinkState::kReady);
    EXPECT_EQ(WindowText(Item(IDC_VERSION)), L"V 2.1.0");
    EXPECT_EQ(controller.UpgradeCount(), 1);
}

TEST_F(MainWindow, UpdateCancelledHalfWayLeavesTheControllerInItsBootLoaderAndSaysSo)
{
    TemporaryFolder folder;
    const std::wstring image = folder.Path() + L"firmware.bin";
    {
        std::ofstream out(std::filesystem::path(image), std::ios::binary);
        // 186000 bytes with no version tag, long enough for the bar to be seen past half-way
        // before the update finishes.
        out << std::string(62 * 3000, '\x5A');
    }
    Open();
    {
        FirmwareUser user(image, clock, true);
        Command(CT507CtrlDlg::kFirmwareCommand);
        ASSERT_EQ(user.notices.size(), 2u);
        // The second box is the confirmation of the cancel, which the user answers with Yes.
        EXPECT_EQ(user.notices[1], L"The device won't work until an update completes. Cancel?");
    }
    controller.ForgetReceived();
    Settle();  // timer 1 finds the controller in its boot loader and leaves it there
    EXPECT_EQ(window->LinkState(), LinkState::kReady);
    EXPECT_TRUE(::IsWindowVisible(Item(IDC_STATUS)));
    EXPECT_EQ(WindowText(Item(IDC_STATUS)), L"Firmware update needed!");
    EXPECT_EQ(WindowText(Item(IDC_VERSION)), L"");
    for (const SimReceivedFrame& frame : controller.ReceivedFrames()) EXPECT_NE(frame.command, 0xFF);
    EXPECT_TRUE(controller.InUpgradeCode());
}

// A boot loader that takes seconds to come back after a restart.
class MainWindowSlowBootLoader : public MainWindow {
protected:
    static SimControllerTimings SlowRestart()
    {
        SimControllerTimings timings;
        // The boot loader takes 5000 ms to return after a restart.
        timings.restartMs = 5000;
        return timings;
    }
    MainWindowSlowBootLoader() : MainWindow(SlowRestart()) {}

    static void WriteImage(const std::wstring& path, const std::string& version)
    {
        std::ofstream out(std::filesystem::path(path), std::ios::binary);
        std::string bytes(3000, '\x5A');
        bytes += std::string(SimLightingController::kImageVersionTag) + version;
        bytes.push_back('\0');
        out << bytes;
    }
};

// The program is started again after an update failed once the firmware was erased:
// its connection step restarts the controller, which comes back late and in its boot
// loader. Found again on its arrival it is left there, and the update goes through.
TEST_F(MainWindowSlowBootLoader, RestartedProgramUpdatesAControllerLeftInItsBootLoader)
{
    TemporaryFolder folder;
    const std::wstring image = folder.Path() + L"firmware.bin";
    WriteImage(image, "3.0.1");
    Open();
    // Corrupts the next block, so the update fails after the firmware has been erased.
    controller.CorruptNextBlock();
    {
        FirmwareUser user(image, clock);
        Command(CT507CtrlDlg::kFirmwareCommand);
        ASSERT_EQ(user.notices.size(), 2u);
        ASSERT_EQ(user.notices[1], L"Failed to upgrade FW!");
    }
    Settle();
    ASSERT_TRUE(controller.InUpgradeCode());
    ASSERT_FALSE(controller.ApplicationValid());

    // The program ends and starts again.
    ::DestroyWindow(window->Handle());
    PumpMessages();
    // Dropping the object makes Open build a new window, as a fresh start of the program would.
    window.reset();
    Open();   // restarts the controller once; it is not back in time
    EXPECT_EQ(window->LinkState(), LinkState::kNoDevice);
    EXPECT_EQ(WindowText(Item(IDC_STATUS)), L"Device not found!");

    // 6000 ms passes the 5000 ms restart, so the controller is back in its boot loader.
    clock.Advance(6000);
    ASSERT_TRUE(controller.InUpgradeCode());
    for (int i = 0; i < 2; ++i) DeviceNotice(DBT_DEVICEARRIVAL, ControllerPath());
    // Gives the reconnection triggered by the arrival notices time to run.
    PumpMessagesFor(500);
    EXPECT_EQ(window->LinkState(), LinkState::kReady);
    EXPECT_EQ(WindowText(Item(IDC_STATUS)), L"Firmware update needed!");
    for (const SimReceivedFrame& frame : controller.ReceivedFrames()) EXPECT_NE(frame.command, 0xFF);

    {
        FirmwareUser user(image, clock);
        Command(CT507CtrlDlg::kFirmwareCommand);
        ASSERT_EQ(user.notices.size(), 2u);
        EXPECT_EQ(user.notices[1], L"Succeed to upgrade FW!");
    }
    Settle();
    EXPECT_EQ(WindowText(Item(IDC_VERSION)), L"V 3.0.1");
    EXPECT_FALSE(controller.InUpgradeCode());
}

TEST_F(MainWindow, DisplayScaleDividesTheFontSizes)
{
    // 144 against 96 dpi gives the scale 1.5.
    dpi = 144;
    Open();
    EXPECT_FLOAT_EQ(window->DisplayScale(), 1.5f);
}

// --- following the controller

TEST_F(MainWindow, WatchesHidInterfacesWhileItLives)
{
    Open();
    EXPECT_TRUE(window->WatchesHidInterfaces());
    ::DestroyWindow(window->Handle());
    PumpMessages();
    EXPECT_FALSE(window->WatchesHidInterfaces());
}

TEST_F(MainWindow, RemovalAndReturnUnderANewPathAreFollowed)
{
    Open();
    PumpMessagesFor(600);
    // Six hundred ms idle without a single frame: the window does not poll.
    EXPECT_TRUE(controller.ReceivedFrames().empty());   // no polling while idle
    const std::wstring first = ControllerPath();

    // The path of another device, which the window must ignore.
    DeviceNotice(DBT_DEVICEREMOVECOMPLETE, L"\\\\?\\hid#vid_046d&pid_c52b#7&1a2b&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}");
    EXPECT_EQ(window->LinkState(), LinkState::kReady);   // another device: nothing to do

    controller.Remove();
    DeviceNotice(DBT_DEVICEREMOVECOMPLETE, first);
    EXPECT_EQ(window->LinkState(), LinkState::kNoDevice);
    EXPECT_TRUE(::IsWindowVisible(Item(IDC_STATUS)));
    EXPECT_EQ(WindowText(Item(IDC_STATUS)), L"Device not found!");
    EXPECT_EQ(WindowText(Item(IDC_VERSION)), L"");

    controller.Return();
    const std::wstring second = ControllerPath();
    ASSERT_NE(second, first);
    // Three arrival notices must lead to exactly one connection, shown by a single get of command
    // 0x00.
    for (int i = 0; i < 3; ++i) DeviceNotice(DBT_DEVICEARRIVAL, second);   // one per interface and more
    PumpMessagesFor(500);
    EXPECT_EQ(Gets(0x00), 1u);   // connected and read once for the burst
    EXPECT_EQ(window->LinkState(), LinkState::kReady);
    EXPECT_FALSE(::IsWindowVisible(Item(IDC_STATUS)));
    EXPECT_EQ(WindowText(Item(IDC_VERSION)), L"V 1.0.3");

    controller.ForgetReceived();
    Click(IDC_MODE_1);
    EXPECT_EQ(controller.Location(0).Mode(), 1);   // through the new handle
}

TEST_F(MainWindow, ResumeFromSleepReconnectsOnce)
{
    Open();
    // The controller leaves and returns without any notice. The two resume messages then lead to
    // one reconnection.
    controller.Remove();   // gone and back while the machine slept, with no notice
    controller.Return();
    ::SendMessageW(window->Handle(), WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, 0);
    ::SendMessageW(window->Handle(), WM_POWERBROADCAST, PBT_APMRESUMESUSPEND, 0);
    PumpMessagesFor(500);
    EXPECT_EQ(Gets(0x00), 1u);
    EXPECT_EQ(window->LinkState(), LinkState::kReady);
    EXPECT_EQ(WindowText(Item(IDC_VERSION)), L"V 1.0.3");
    controller.ForgetReceived();
    Click(IDC_MODE_4);
    EXPECT_EQ(controller.Location(0).Mode(), 4);
}

TEST_F(MainWindow, RequestThatFindsTheControllerGoneReconnects)
{
    Open();
    controller.Remove();
    controller.Return();
    // The request on the old handle fails and sets off a reconnection.
    Click(IDC_MODE_1);   // fails on the dead handle
    EXPECT_NE(controller.Location(0).Mode(), 1);
    PumpMessagesFor(500);
    EXPECT_EQ(Gets(0x00), 1u);
    EXPECT_EQ(window->LinkState(), LinkState::kReady);
    EXPECT_FALSE(::IsWindowVisible(Item(IDC_STATUS)));
    controller.ForgetReceived();
    Click(IDC_MODE_1);
    EXPECT_EQ(controller.Location(0).Mode(), 1);

    // Gone for good: the reconnection finds nothing and says so.
    controller.Remove();
    Click(IDC_MODE_2);
    PumpMessagesFor(500);
    EXPECT_EQ(window->LinkState(), LinkState::kNoDevice);
    EXPECT_TRUE(::IsWindowVisible(Item(IDC_STATUS)));
}

TEST_F(MainWindow, NoticesDuringAFirmwareUpdateAreLeftToItsDialog)
{
    Open();
    // While the link state says a firmware dialog runs, device notices must send nothing and
    // change nothing.
    window->SetLinkState(LinkState::kFirmwareDialog);
    controller.Remove();
    DeviceNotice(DBT_DEVICEREMOVECOMPLETE, L"\\\\?\\hid#vid_04d9&pid_8008#1&2&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}");
    controller.Return();
    DeviceNotice(DBT_DEVICEARRIVAL, ControllerPath());
    PumpMessagesFor(500);
    EXPECT_EQ(window->LinkState(), LinkState::kFirmwareDialog);
    EXPECT_TRUE(controller.ReceivedFrames().empty());
    EXPECT_FALSE(::IsWindowVisible(Item(IDC_STATUS)));
}

// Answers the message boxes this thread shows while it lives, keeping their texts.
class BoxAnswerer {
public:
    // Every 50 ms, answers each visible box titled "Error" with OK. The texts are static, so each
    // test clears them first.
    BoxAnswerer() { timer_ = ::SetTimer(nullptr, 0, 50, Look); }
    ~BoxAnswerer() { ::KillTimer(nullptr, timer_); }
    static inline std::vector<std::wstring> texts;

private:
    static void CALLBACK Look(HWND, UINT, UINT_PTR, DWORD)
    {
        ::EnumThreadWindows(
            ::GetCurrentThreadId(),
            [](HWND window, LPARAM) -> BOOL {
                // Returning TRUE keeps the enumeration going, so every open error box is answered.
                if (!::IsWindowVisible(window) || WindowText(window) != L"Error") return TRUE;
                texts.push_back(WindowText(::GetDlgItem(window, 0xFFFF)));   // the box's message
                ::PostMessageW(window, WM_COMMAND, IDOK, 0);
                return TRUE;
            },
            0);
    }
    UINT_PTR timer_ = 0;
};

TEST_F(MainWindow, PortAccessAndTheGpuLibraryOpenOnlyWhenTheSensorsStart)
{
    ports.SetStartFails(true);
    gpu.SetDriverMissing(true);
    BoxAnswerer::texts.clear();
    BoxAnswerer answerer;
    Open();
    PumpMessagesFor(300);
    EXPECT_TRUE(BoxAnswerer::texts.empty());   // a start shows no box about the sensors

    ::SendMessageW(window->Handle(), WM_TIMER, CT507CtrlDlg::kSensorTimer, 0);   // what would start them
    PumpMessagesFor(300);
    EXPECT_EQ(BoxAnswerer::texts, (std::vector<std::wstring>{L"Error InitializeOls()!!", L"NVAPI Initialize Error!"}));
}

// --- lights that sleep with the PC

class SleepingLights : public MainWindow {
protected:
    // The owner's evening: the logo breathing, the edge strip switched off.
    void OpenWithTheOption(bool on = true)
    {
        // Set before Open, as the stored setting would be at startup.
        app.lightsOffWhileAsleep = on;
        Open();
        Click(IDC_MODE_1);
        // Location 1 is switched off through the panel, so the window knows it is dark by choice.
        window->Panel().SelectLocation(1);
        window->Panel().SwitchSelected(false);
        window->Panel().Apply();
        Settle();
        ASSERT_TRUE(controller.Location(0).On());
        ASSERT_FALSE(controller.Location(1).On());
        // The controller's records once settled; the sleep tests compare against them after the
        // wake.
        before = Records();
        controller.ForgetReceived();
    }

    std::vector<SimLocationRecord> Records() const { return {controller.Location(0), controller.Location(1)}; }
    bool AllDark() const { return !controller.Location(0).On() && !controller.Location(1).On(); }

    void Power(WPARAM event) { ::SendMessageW(window->Handle(), WM_POWERBROADCAST, event, 0); }

    // The display's state as RegisterPowerSettingNotification reports it: 0 off, 1 on.
    void Display(DWORD state)
    {
        static const GUID consoleDisplayState = {0x6fe69556, 0x704a, 0x47a0,
                                                 {0x8f, 0x24, 0xc2, 0x8d, 0x93, 0x6f, 0xda, 0x47}};
        // The structure already holds one data byte, so adding a DWORD's size leaves room for the
        // whole state.
        std::vector<uint8_t> bytes(sizeof(POWERBROADCAST_SETTING) + sizeof(DWORD));
        auto* setting = reinterpret_cast<POWERBROADCAST_SETTING*>(bytes.data());
        setting->PowerSetting = consoleDisplayState;
        setting->DataLength = sizeof(DWORD);
        std::memcpy(setting->Data, &state, sizeof state);
        ::SendMessageW(window->Handle(), WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE, reinterpret_cast<LPARAM>(bytes.data()));
    }

    // Whether location 1, dark by the owner's choice, was ever switched on.
    bool Location1SwitchedOn() const
    {
        for (const auto& [command, payload] : Sets()) {
            // Counts a matching set anywhere among the received frames, whatever came after it.
            if (command == 0x03 && payload.size() == 3 && payload[2] == 1 && (payload[0] & 1) != 0) return true;
        }
        return false;
    }

    std::vector<SimLocationRecord> before;
};

TEST_F(SleepingLights, AnOptionOfTheGearAndTrayMenusStoredBesideMinimizeToTray)
{
    Open();
    EXPECT_EQ(MenuText(window->PopupMenu(), 17), L"Lights Off While Asleep");
    EXPECT_EQ(::GetMenuState(window->PopupMenu(), 17, MF_BYCOMMAND) & MF_CHECKED, 0u);   // off at first
    Command(CT507CtrlDlg::kLightsOffAsleepCommand);
    EXPECT_TRUE(app.lightsOffWhileAsleep);
    EXPECT_EQ(settings.Value(kSettingsSection, kLightsOffAsleepKey), L"1");
    EXPECT_EQ(::GetMenuState(window->PopupMenu(), 17, MF_BYCOMMAND) & MF_CHECKED, static_cast<UINT>(MF_CHECKED));
    Command(CT507CtrlDlg::kLightsOffAsleepCommand);
    EXPECT_EQ(settings.Value(kSettingsSection, kLightsOffAsleepKey), L"0");

    // The tray menu is the same menu with Open and Exit after it.
    ModalCloser::Arm([] { ::EndMenu(); });
    ::SendMessageW(window->Handle(), WM_USER + 5, 128, WM_RBUTTONDOWN);
    PumpMessages();
    // The option sits at index 2 of the tray menu.
    EXPECT_EQ(::GetMenuItemID(window->PopupMenu(), 2), 17u);

    ::DestroyWindow(window->Handle());
    PumpMessages();
    window.reset();
    settings.Write(kSettingsSection, kLightsOffAsleepKey, L"1");
    // Reads the flag the way the program's start does.
    app.lightsOffWhileAsleep = ReadSettingsFlag(settings, kLightsOffAsleepKey);
    Open();
    EXPECT_EQ(::GetMenuState(window->PopupMenu(), 17, MF_BYCOMMAND) & MF_CHECKED, static_cast<UINT>(MF_CHECKED));
}

TEST_F(SleepingLights, DarkInSleepAndAsBeforeAfterTheResumesReconnection)
{
    OpenWithTheOption();
    Power(PBT_APMSUSPEND);
    EXPECT_TRUE(AllDark());
    auto dark = before;
    // Clearing bit 7 of byte 6 of location 0's record must be the only difference: everything else
    // about the look is kept.
    dark[0].record[6] &= 0x7F;
    EXPECT_EQ(Records(), dark);   // the look is kept underneath

    controller.Remove();   // re-enumerated while the machine slept
    controller.Return();
    Power(PBT_APMRESUMEAUTOMATIC);
    Power(PBT_APMRESUMESUSPEND);
    // Nothing is restored by the resume messages alone.
    EXPECT_TRUE(AllDark());       // nothing before the reconnection
    PumpMessagesFor(500);
    EXPECT_EQ(Gets(0x00), 1u);    // one reconnection for the burst
    EXPECT_EQ(Records(), before);
    EXPECT_FALSE(Location1SwitchedOn());
    EXPECT_FALSE(window->Sleep().Asleep());
    // Location 1 is still off, so the mode buttons stay disabled.
    EXPECT_FALSE(::IsWindowEnabled(Item(IDC_MODE_0)));   // not every light is on, as before
}

TEST_F(SleepingLights, DisplayOffAndOnWithASleepInBetweenEndAsBefore)
{
    OpenWithTheOption();
    Display(0);
    EXPECT_TRUE(AllDark());
    controller.ForgetReceived();
    Power(PBT_APMSUSPEND);        // the second notice of the burst keeps the first memory
    EXPECT_TRUE(Sets().empty());
    Display(1);                   // the resume and the display come back together
    Power(PBT_APMRESUMEAUTOMATIC);
    PumpMessagesFor(500);
    EXPECT_EQ(Gets(0x00), 1u);
    EXPECT_EQ(Records(), before);

    controller.ForgetReceived();
    Display(1);                   // awake: nothing to do (as at registration)
    // A display state of 2 leaves the lights as they are.
    Display(2);                   // dimmed: the lights stay
    PumpMessagesFor(500);
    EXPECT_TRUE(controller.ReceivedFrames().empty());
}

TEST_F(SleepingLights, SleepBeforeTheRestoreRanKeepsTheLightsOffUntilTheNextResume)
{
    OpenWithTheOption();
    Power(PBT_APMSUSPEND);
    Power(PBT_APMRESUMESUSPEND);   // the restore waits for the reconnection...
    Power(PBT_APMSUSPEND);         // ...and the PC sleeps again first
    PumpMessagesFor(500);
    EXPECT_TRUE(AllDark());
    EXPECT_TRUE(window->Sleep().Asleep());

    Power(PBT_APMRESUMESUSPEND);
    PumpMessagesFor(500);
    EXPECT_EQ(Records(), before);
}

TEST_F(SleepingLights, NothingSentWithTheOptionOffDuringAnUpdateOrWithoutAController)
{
    OpenWithTheOption(false);
    Power(PBT_APMSUSPEND);
    Display(0);
    EXPECT_TRUE(controller.ReceivedFrames().empty());

    Command(CT507CtrlDlg::kLightsOffAsleepCommand);
    // During a firmware update, sleep sends nothing and the sleep state stays awake.
    window->SetLinkState(LinkState::kFirmwareDialog);   // a firmware update runs
    Power(PBT_APMSUSPEND);
    EXPECT_TRUE(controller.ReceivedFrames().empty());
    EXPECT_FALSE(window->Sleep().Asleep());

    window->SetLinkState(LinkState::kReady);
    controller.Remove();
    DeviceNotice(DBT_DEVICEREMOVECOMPLETE, L"\\\\?\\hid#vid_04d9&pid_8008#1&2&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}");
    ASSERT_EQ(window->LinkState(), LinkState::kNoDevice);
    Power(PBT_APMSUSPEND);
    // Without a controller, sleep is not entered at all.
    EXPECT_FALSE(window->Sleep().Asleep());
}

}  // namespace
