/*
 * Drives the firmware-update command end to end on the user-interface thread, against a simulated
 * lighting controller, HID bus and clock. It checks what the dialog showed, which frames the
 * controller received and how the link was handed back. ScriptedPrompts stands in for the file
 * dialog and message boxes, and takes a snapshot of the dialog through ViewOf whenever a box opens
 * over it. ClockTicker advances simulated time from a thread timer, so the dialog's own modal loop
 * keeps the controller's restart and each test's per-tick hook moving. Later tests drive the real
 * system prompts by answering their dialogs from a timer, and check the worker-thread wrapper.
 */
#include "firmware/FirmwareStack.h"

#include "firmware/win32/FirmwareCommand.h"
#include "firmware/win32/FirmwarePrompts.h"
#include "firmware/win32/Win32TaskThreads.h"
#include "resource.h"
#include "sim/SimRequestWindows.h"

#include <commctrl.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace firmwaretest;

// Reads at most 511 characters plus the terminator, so longer texts come back cut short. A failed
// read leaves the zeroed buffer, so the result is then empty.
std::wstring TextOf(HWND window)
{
    wchar_t text[512] = {};
    ::GetWindowTextW(window, text, 512);
    return text;
}

// Tests only the control's own WS_VISIBLE style bit, not whether its parents are shown, so a
// visible child of a hidden dialog still counts as visible.
bool Visible(HWND window) { return (::GetWindowLongPtrW(window, GWL_STYLE) & WS_VISIBLE) != 0; }

// What the dialog showed when a message box came up over it.
struct DialogView {
    std::wstring status, fileName, fileSize, percent;
    bool statusVisible = false, progressVisible = false;
    // -1 and CLR_INVALID stay when ViewOf cannot read a value. For example, titleBrush keeps
    // CLR_INVALID when the dialog returns no brush for the title.
    int progressPosition = -1;
    COLORREF titleBrush = CLR_INVALID, titleText = CLR_INVALID, titleBack = CLR_INVALID;
    // True when the status static gets the very same brush handle as the title; the flow test
    // expects this not to happen.
    bool otherStaticUsesTitleBrush = false;
};

// One captured prompt: its text, caption and MB_ flags. The dialog snapshot is filled only when
// the owner was the firmware dialog.
struct Box {
    std::wstring text, caption;
    UINT type = 0;
    bool overFirmwareDialog = false;
    DialogView view;
};

DialogView ViewOf(HWND dialog)
{
    DialogView view;
    view.status = TextOf(::GetDlgItem(dialog, IDC_STATUS));
    view.fileName = TextOf(::GetDlgItem(dialog, IDC_FILE_NAME));
    view.fileSize = TextOf(::GetDlgItem(dialog, IDC_FILE_SIZE));
    view.percent = TextOf(::GetDlgItem(dialog, IDC_PERCENT));
    view.statusVisible = Visible(::GetDlgItem(dialog, IDC_STATUS));
    view.progressVisible = Visible(::GetDlgItem(dialog, IDC_PROGRESS)) && Visible(::GetDlgItem(dialog, IDC_PERCENT));
    view.progressPosition = static_cast<int>(::SendDlgItemMessageW(dialog, IDC_PROGRESS, PBM_GETPOS, 0, 0));

    // Sends WM_CTLCOLORSTATIC synchronously with a memory DC, as the system does when painting the
    // title static. Afterwards the colours the dialog procedure set on the DC, and the brush it
    // returned, can be read back.
    HDC dc = ::CreateCompatibleDC(nullptr);
    HWND title = ::GetDlgItem(dialog, IDC_DIALOG_TITLE);
    auto brush = reinterpret_cast<HBRUSH>(
        ::SendMessageW(dialog, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(title)));
    LOGBRUSH logBrush{};
    // GetObjectW returns the number of bytes it copied. A handle that yields anything other than a
    // full LOGBRUSH leaves titleBrush at CLR_INVALID.
    if (brush != nullptr && ::GetObjectW(brush, sizeof logBrush, &logBrush) == sizeof logBrush) {
        view.titleBrush = logBrush.lbColor;
    }
    // Read straight after the title's message, before the status static's message below can change
    // the same DC again.
    view.titleText = ::GetTextColor(dc);
    view.titleBack = ::GetBkColor(dc);
    auto other = reinterpret_cast<HBRUSH>(::SendMessageW(dialog, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                                         reinterpret_cast<LPARAM>(::GetDlgItem(dialog, IDC_STATUS))));
    // Compares handles, not colours: two distinct brushes of equal colour still count as
    // different.
    view.otherStaticUsesTitleBrush = other == brush;
    ::DeleteDC(dc);
    return view;
}

// Answers the firmware command's questions and keeps what each box said.
class ScriptedPrompts final : public FirmwarePrompts {
public:
    // Path handed back by ChooseFile. Each test sets this and the answers below before calling
    // RunCommand.
    std::wstring file;
    bool chooseFile = true;
    int warningAnswer = IDOK;
    int cancelAnswer = IDYES;
    // Every title the file dialog was opened with, in order, including calls that were answered
    // with false.
    std::vector<std::wstring> titles;
    std::vector<Box> boxes;

    bool ChooseFile(HWND, const std::wstring& title, std::wstring& path) override
    {
        titles.push_back(title);
        // Returning false stands for the user cancelling the file dialog; path is left untouched.
        if (!chooseFile) return false;
        path = file;
        return true;
    }
    int Show(HWND owner, const std::wstring& text, const std::wstring& caption, UINT type) override
    {
        Box box{text, caption, type, false, {}};
        wchar_t className[32] = {};
        // A box counts as over the firmware dialog only when its owner is a window with a
        // progress-bar child. Null owners and other windows leave view at its defaults.
        if (owner != nullptr && ::GetClassNameW(owner, className, 32) > 0 && ::GetDlgItem(owner, IDC_PROGRESS)) {
            box.overFirmwareDialog = true;
            box.view = ViewOf(owner);
        }
        boxes.push_back(box);
        // Masks the button-group bits (MB_TYPEMASK). MB_YESNO | MB_ICONWARNING masks to MB_YESNO
        // and returns cancelAnswer, MB_OKCANCEL returns warningAnswer, and anything else, such as
        // MB_OK | MB_ICONERROR, returns IDOK.
        if ((type & 0x0F) == MB_YESNO) return cancelAnswer;
        return (type & 0x0F) == MB_OKCANCEL ? warningAnswer : IDOK;
    }
};

// The visible dialog of this thread whose template holds the progress bar, or null.
HWND FindFirmwareDialog()
{
    // EnumThreadWindows walks only the top-level windows of the calling thread, so a dialog is
    // found only if it was created on the test thread. The callback returns FALSE at the first
    // visible match to end the walk.
    HWND found = nullptr;
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
        [](HWND window, LPARAM result) -> BOOL {
            if (::GetDlgItem(window, IDC_PROGRESS) != nullptr && ::IsWindowVisible(window)) {
                *reinterpret_cast<HWND*>(result) = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// Moves the simulated time on from the user-interface thread's own loops (the dialog's
// modal loop), so the controller's restart passes while the dialog waits, and gives the
// test a say at every tick.
class ClockTicker {
public:
    ClockTicker(SimClock& clock, std::function<void(int)> onTick) : clock_(clock), onTick_(std::move(onTick))
    {
        // A timer procedure receives no user pointer, so the live ticker is kept in a static. Only
        // one ticker may exist at a time; a second one would take over the callbacks.
        current_ = this;
        // A thread timer with no window. Its WM_TIMER is dispatched by whatever loop the thread is
        // running, including the dialog's modal loop and message boxes, about every 5 ms of real
        // time.
        timer_ = ::SetTimer(nullptr, 0, 5, &ClockTicker::Tick);
    }
    ~ClockTicker()
    {
        ::KillTimer(nullptr, timer_);
        // Cleared after KillTimer, so a WM_TIMER that is already queued finds no ticker and does
        // nothing.
        current_ = nullptr;
    }

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
    {
        if (current_ == nullptr) return;
        // Each tick moves simulated time on by 100 ms, whatever real time has passed; 20 ticks
        // make 2 seconds of controller time.
        current_->clock_.Advance(100);
        // Ticks are numbered from 1.
        if (current_->onTick_) current_->onTick_(++current_->ticks_);
    }

    static inline ClockTicker* current_ = nullptr;
    SimClock& clock_;
    std::function<void(int)> onTick_;
    UINT_PTR timer_ = 0;
    int ticks_ = 0;
};

class FirmwareDialogTest : public ::testing::Test {
protected:
    FirmwareDialogTest()
    {
        // The controller is attached before Setup. The table has one entry, hence the count of 1.
        bus.Attach(controller);
        manager.Setup(&mainWindow, table, 1);
    }

    // Dereferences without a check, so it is only valid after Setup.
    ControllerLink& Link() { return *manager.Controller(); }

    // A failing ASSERT returns from this helper only. The calling test goes on, and its later
    // expectations fail instead.
    void Connect()
    {
        manager.RefreshNames();
        ASSERT_EQ(manager.Connect(0), 1);
        // Reset so that ReadDeviceInfo refills Info from the controller.
        Link().Info().Reset();
        ASSERT_EQ(Link().ReadDeviceInfo(), 1);
    }

    // The firmware command from the menu, with the simulated time moving on.
    FirmwareOutcome RunCommand(const std::wstring& language, std::function<void(int)> onTick = {})
    {
        // Destroyed when RunCommand returns, so the clock stops advancing and the hook stops being
        // called once the command ends.
        ClockTicker ticker(clock, std::move(onTick));
        // Each link-state change is recorded so ExpectHandedBack can check their order; fast
        // supplies short dialog timings.
        return RunFirmwareCommand(nullptr, manager, mainWindow, language,
                                  [this](LinkState state) { linkStates.push_back(state); }, pauses, &prompts, fast);
    }

    // What the main window's connection step does afterwards: connect, restart a
    // controller left in its upgrade code, read the version.
    std::string ReconnectLikeTheMainWindow()
    {
        // Three tries, each first moving the clock on by 2 s so a restarting controller can
        // reappear. For example, a controller found in its upgrade code on try one is restarted
        // and dropped, and try two reads its version after the restart.
        for (int attempt = 0; attempt < 3; ++attempt) {
            clock.Advance(2000);
            manager.RefreshNames();
            if (manager.Connect(0) != 1) continue;
            Link().Info().Reset();
            if (Link().ReadDeviceInfo() != 1) continue;
            if (Link().Info().InUpgradeMode()) {
                Link().Restart();
                manager.Disconnect();
                continue;
            }
            // Distinct sentinel strings tell "connected but gave no version" apart from "never
            // connected in three tries".
            if (Link().ReadVersion() != 1) return "<no version>";
            return Link().Info().VersionText();
        }
        return "<not found>";
    }

    std::vector<uint8_t> Commands() const
    {
        std::vector<uint8_t> commands;
        // Collected from every frame the controller received since it was created or since its
        // last ForgetReceived.
        for (const SimReceivedFrame& frame : controller.ReceivedFrames()) commands.push_back(frame.command);
        return commands;
    }
    size_t CountOf(uint8_t command) const
    {
        const std::vector<uint8_t> commands = Commands();
        return static_cast<size_t>(std::count(commands.begin(), commands.end(), command));
    }

    // The common end of every run of the dialog: the link is the main window's again
    // and the connection was dropped and paused over.
    void ExpectHandedBack()
    {
        // Exactly these three states in this order. A run that never reached the dialog leaves the
        // vector empty instead.
        EXPECT_EQ(linkStates, (std::vector<LinkState>{LinkState::kFirmwareDialog, LinkState::kBetweenUpdateAndReconnect,
                                                    LinkState::kReady}));
        EXPECT_EQ(Link().Window(), &mainWindow);
        EXPECT_EQ(manager.IsConnected(), 0);
        ASSERT_FALSE(pauses.Recorded().empty());
        // The last recorded pause must be the 200 taken between the update and the reconnect.
        EXPECT_EQ(pauses.Recorded().back(), 200u);
        EXPECT_EQ(FindFirmwareDialog(), nullptr);
    }

    // Members are built in declaration order. clock comes before controller, bus and pauses, which
    // take it, and bus and pauses come before manager; reordering would hand them unconstructed
    // objects.
    SimTraceSink trace;
    SimClock clock;
    SimLightingController controller{clock};
    SimHidBus bus{clock};
    DirectRequestWindow mainWindow;
    DeviceEntry table[1] = {{0x04D9, 0x8008, 0}};
    RecordingPauses pauses{&clock};
    DeviceManager manager{bus, pauses};
    ScriptedPrompts prompts;
    FirmwareDlgTimings fast{10, 30, 10};
    std::vector<LinkState> linkStates;
};

// --- the whole update, in each language

struct LanguageCase {
    const wchar_t* code;
    const wchar_t* selectTitle;
    const wchar_t* warning;
    const wchar_t* notice;
    const wchar_t* succeeded;
    const wchar_t* bytes;
    const wchar_t* reconnect;
};

class FirmwareUpdateFlow : public FirmwareDialogTest, public ::testing::WithParamInterface<LanguageCase> {};

TEST_P(FirmwareUpdateFlow, FromTheMenuToTheReconnectedControllerWithItsNewVersion)
{
    const LanguageCase& c = GetParam();
    TemporaryFile file("fw-65536.bin");
    const Bytes image = Image(65536, "2.0.0");
    file.Write(image);
    prompts.file = file.Path();
    Connect();

    std::vector<int> positions;   // of the progress bar, while it is shown
    bool overwritten = false;
    // The hook runs on every tick and records the bar's position only while the dialog's progress
    // bar is shown.
    const FirmwareOutcome result = RunCommand(c.code, [&](int) {
        HWND dialog = FindFirmwareDialog();
        if (dialog != nullptr && Visible(::GetDlgItem(dialog, IDC_PROGRESS))) {
            const int position = static_cast<int>(::SendDlgItemMessageW(dialog, IDC_PROGRESS, PBM_GETPOS, 0, 0));
            positions.push_back(position);
            // Overwrites the file once, at the first tick that sees a partly filled bar, with a
            // 100-byte image of another version. WrittenImage must still equal the original.
            if (!overwritten && position > 0 && position < 100) {
                // The image was read whole before anything was sent: what happens to the
                // file now changes nothing the controller receives.
                file.Write(Image(100, "6.6.6"));
                overwritten = true;
            }
        }
    });
    EXPECT_EQ(result, FirmwareOutcome::kUpdated);
    EXPECT_TRUE(overwritten);

    // The bar moved on while the blocks went.
    EXPECT_TRUE(std::any_of(positions.begin(), positions.end(), [](int p) { return p > 0 && p < 100; }));
    // Non-decreasing: the bar may show the same position on several ticks but never goes back.
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    // Exactly one title means the file dialog was opened once, in the case's language.
    ASSERT_EQ(prompts.titles, std::vector<std::wstring>{c.selectTitle});
    ASSERT_EQ(prompts.boxes.size(), 2u);
    EXPECT_EQ(prompts.boxes[0].text, c.warning);
    EXPECT_EQ(prompts.boxes[0].caption, c.notice);
    EXPECT_EQ(prompts.boxes[0].type, static_cast<UINT>(MB_OKCANCEL));
    const Box& outcome = prompts.boxes[1];
    EXPECT_TRUE(outcome.overFirmwareDialog);
    EXPECT_EQ(outcome.text, c.succeeded);
    EXPECT_EQ(outcome.caption, c.notice);
    EXPECT_EQ(outcome.type, static_cast<UINT>(MB_OK));
    EXPECT_EQ(outcome.view.fileName, L"fw-65536.bin");
    // The size is shown as a decimal byte count followed by the language's unit word.
    EXPECT_EQ(outcome.view.fileSize, std::wstring(L"65536 ") + c.bytes);
    // Success is told once the controller is back and answers with its new firmware.
    EXPECT_FALSE(outcome.view.progressVisible);
    EXPECT_TRUE(outcome.view.statusVisible);
    EXPECT_EQ(outcome.view.status, c.reconnect);
    EXPECT_EQ(outcome.view.progressPosition, 100);
    EXPECT_EQ(outcome.view.percent, L"100%");
    // The title static is painted with its own brush and DC colours: brush and background are both
    // this colour, and the text is white.
    EXPECT_EQ(outcome.view.titleBrush, RGB(151, 163, 211));
    EXPECT_EQ(outcome.view.titleBack, RGB(151, 163, 211));
    EXPECT_EQ(outcome.view.titleText, RGB(255, 255, 255));
    EXPECT_FALSE(outcome.view.otherStaticUsesTitleBrush);
    ExpectHandedBack();

    // One 0x02 frame is expected. Each 0x83 frame carries 62 bytes, so the count rounds up: 65536
    // = 62 × 1057 + 2, which gives (65536 + 61) / 62 = 1058 frames.
    EXPECT_EQ(CountOf(0x02), 1u);
    EXPECT_EQ(CountOf(0x83), (65536u + 61) / 62);
    EXPECT_EQ(controller.WrittenImage(), image);
    EXPECT_EQ(ReconnectLikeTheMainWindow(), "2.0.0");

    // The dialog traced the requests it ran, the worker's blocks among them.
    size_t dialogLines = 0, blockLines = 0;
    for (const std::wstring& line : trace.Lines()) {
        // Only lines whose source location names the dialog's file are counted.
        if (line.find(L"FirmwareDlg.cpp(") == std::wstring::npos) continue;
        ++dialogLines;
        // A block line must name command 83 and a TRUE result, and the number of such lines must
        // match the block frames received.
        if (line.find(L"CMD: [83]") != std::wstring::npos && line.find(L"RESULT: [TRUE]") != std::wstring::npos) {
            ++blockLines;
        }
    }
    EXPECT_EQ(blockLines, CountOf(0x83));
    EXPECT_GE(dialogLines, blockLines + 4);   // 02, 82, 84, FF besides the blocks
}

INSTANTIATE_TEST_SUITE_P(
    Languages, FirmwareUpdateFlow,
    ::testing::Values(LanguageCase{L"EN", L"Please select a firmware",
                                   L"Please don't shutdown computer when update firmware.", L"Notice",
                                   L"Succeed to upgrade FW!", L"Bytes", L"Reconnect device..."},
                      LanguageCase{L"ZH", L"请选择一个固件", L"请谨慎操作! 固件更新时不要关闭计算机.", L"注意",
                                   L"固件更新成功!", L"字节", L"重新连接设备..."},
                      // Any other language reads the English texts.
                      LanguageCase{L"FR", L"Please select a firmware",
                                   L"Please don't shutdown computer when update firmware.", L"Notice",
                                   L"Succeed to upgrade FW!", L"Bytes", L"Reconnect device..."}),
    [](const ::testing::TestParamInfo<LanguageCase>& info) {
        // Test names must be plain identifiers. The two ASCII letters of the code are narrowed one
        // by one, so L"ZH" becomes "ZH".
        return std::string(info.param.code, info.param.code + 2);
    });

// --- failures shown by the dialog

TEST_F(FirmwareDialogTest, ControllerBackInItsNormalFirmwareFailsAtTheCheck)
{
    TemporaryFile file("fw.bin");
    file.Write(Image(1000, "2.0.0"));
    prompts.file = file.Path();
    Connect();
    ASSERT_NE(FirmwareOutcome::kNotRun, RunCommand(L"EN", [this](int) {
        // Comes back at once, but without having entered its upgrade code.
        if (!controller.Present() && !controller.InUpgradeCode()) {
            controller.Remove();
            controller.Return();
        }
    }));
    ASSERT_EQ(prompts.boxes.size(), 2u);
    EXPECT_EQ(prompts.boxes[1].text, L"Failed to get information from device!");
    EXPECT_EQ(prompts.boxes[1].view.status, L"Failed to get information from device!");
    EXPECT_TRUE(prompts.boxes[1].view.statusVisible);
    EXPECT_FALSE(prompts.boxes[1].view.progressVisible);
    EXPECT_EQ(CountOf(0x82), 0u);
    ExpectHandedBack();
    EXPECT_EQ(ReconnectLikeTheMainWindow(), "1.0.3");
}

TEST_F(FirmwareDialogTest, UpgradeCodeWithoutRoomForBlockDataFailsAtTheCheck)
{
    TemporaryFile file("fw.bin");
    file.Write(Image(1000, "2.0.0"));
    prompts.file = file.Path();
    Connect();
    bool shrunk = false;
    ASSERT_NE(FirmwareOutcome::kNotRun, RunCommand(L"EN", [&](int) {
        // On the first tick that finds the controller absent, its state gets a payload limit of 2
        // before it comes back.
        if (!shrunk && !controller.Present()) {
            SimControllerState state = controller.State();
            state.maxPayload = 2;
            controller.SetState(state);
            shrunk = true;
        }
    }));
    ASSERT_EQ(prompts.boxes.size(), 2u);
    EXPECT_EQ(prompts.boxes[1].text, L"Failed to get information from device!");
    EXPECT_EQ(CountOf(0x82), 0u);
    EXPECT_EQ(CountOf(0x83), 0u);
    ExpectHandedBack();
    EXPECT_EQ(ReconnectLikeTheMainWindow(), "1.0.3");   // restarted out of its upgrade code
}

TEST_F(FirmwareDialogTest, ControllerThatNeverReturnsFailsAfterTheLastTry)
{
    TemporaryFile file("fw.bin");
    file.Write(Image(1000, "2.0.0"));
    prompts.file = file.Path();
    Connect();
    // Real milliseconds are measured, since the dialog retries on real timings while the ticker
    // advances simulated time.
    const DWORD start = ::GetTickCount();
    ASSERT_NE(FirmwareOutcome::kNotRun, RunCommand(L"EN", [this](int) {
        // Removed every time it is seen missing, so it never comes back during the run.
        if (!controller.Present()) controller.Remove();   // gone for good
    }));
    // Lower bound of 30 periods of the reconnect timing, less 20 ms of slack for timer
    // granularity.
    EXPECT_GE(::GetTickCount() - start, 30u * fast.reconnectPeriodMs - 20);
    ASSERT_EQ(prompts.boxes.size(), 2u);
    EXPECT_EQ(prompts.boxes[1].text, L"Failed to reconnect device...");
    EXPECT_EQ(prompts.boxes[1].view.status, L"Failed to reconnect device...");
    // The file it was about is still named.
    EXPECT_EQ(prompts.boxes[1].view.fileName, L"fw.bin");
    EXPECT_EQ(prompts.boxes[1].view.fileSize, std::to_wstring(Image(1000, "2.0.0").size()) + L" Bytes");
    ExpectHandedBack();
    // Putting the controller back afterwards shows the main window can still reconnect to it.
    controller.Return();
    EXPECT_EQ(ReconnectLikeTheMainWindow(), "1.0.3");
}

// --- files refused before the controller is touched

struct RefusedFileCase {
    const char* name;
    const wchar_t* language;
    int kind;   // 0 missing, 1 empty, 2 too large, 3 held by another program
    const wchar_t* text;
    const wchar_t* caption;
};

class RefusedFileTest : public FirmwareDialogTest, public ::testing::WithParamInterface<RefusedFileCase> {};

TEST_P(RefusedFileTest, IsToldAndNothingIsSent)
{
    const RefusedFileCase& c = GetParam();
    TemporaryFile file("fw.bin");
    // Kind 0 writes nothing to the file.
    if (c.kind == 1) file.Write({});
    if (c.kind == 2) file.Write(Bytes(FirmwareImage::kMaxBytes + 1, 0x5A));
    if (c.kind == 3) file.Write(Image(1000, "2.0.0"));
    prompts.file = file.Path();
    Connect();
    // Drops the frames sent during Connect, so the emptiness check below sees only what the
    // command sent.
    controller.ForgetReceived();
    HANDLE held = INVALID_HANDLE_VALUE;
    if (c.kind == 3) {
        // This handle holds write access but shares only reading, so Windows refuses any later
        // open that does not itself share writing.
        held = ::CreateFileW(file.Path().c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                             OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
    }
    EXPECT_EQ(RunCommand(c.language), FirmwareOutcome::kNotRun);
    // Closed only after the run, so the file stays held for the whole command.
    if (held != INVALID_HANDLE_VALUE) ::CloseHandle(held);

    ASSERT_EQ(prompts.boxes.size(), 1u);   // the refusal, before the warning
    EXPECT_EQ(prompts.boxes[0].text, c.text);
    EXPECT_EQ(prompts.boxes[0].caption, c.caption);
    EXPECT_EQ(prompts.boxes[0].type, static_cast<UINT>(MB_OK | MB_ICONERROR));
    EXPECT_TRUE(controller.ReceivedFrames().empty());
    EXPECT_TRUE(linkStates.empty());
    // The connection stays up and the controller stays in normal firmware: nothing was handed over
    // to the dialog.
    EXPECT_EQ(manager.IsConnected(), 1);
    EXPECT_FALSE(controller.InUpgradeCode());
}

INSTANTIATE_TEST_SUITE_P(
    Files, RefusedFileTest,
    ::testing::Values(RefusedFileCase{"Missing_EN", L"EN", 0, L"Can not read the firmware file!", L"Notice"},
                      RefusedFileCase{"Missing_ZH", L"ZH", 0, L"无法读取固件文件!", L"注意"},
                      RefusedFileCase{"Empty_EN", L"EN", 1, L"The firmware file is empty!", L"Notice"},
                      RefusedFileCase{"Empty_ZH", L"ZH", 1, L"固件文件是空的!", L"注意"},
                      RefusedFileCase{"TooLarge_EN", L"EN", 2, L"The firmware file is larger than 1 MB!", L"Notice"},
                      RefusedFileCase{"TooLarge_ZH", L"ZH", 2, L"固件文件超过 1 MB!", L"注意"},
                      RefusedFileCase{"HeldElsewhere_EN", L"EN", 3, L"Can not read the firmware file!", L"Notice"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- a download the boot loader refuses, or a controller that never runs it

struct BootLoaderCase {
    const char* name;
    const wchar_t* language;
    // Fault applied to the simulated controller once it is in its upgrade code. restartSent tells
    // whether one 0xFF frame is expected.
    void (*inject)(SimLightingController&);
    bool restartSent;
    const wchar_t* text;
};

class BootLoaderFailureTest : public FirmwareDialogTest, public ::testing::WithParamInterface<BootLoaderCase> {};

TEST_P(BootLoaderFailureTest, EndsInFailureAndTheProgramKnowsTheControllerIsHalfWritten)
{
    const BootLoaderCase& c = GetParam();
    TemporaryFile file("fw.bin");
    file.Write(Image(6200, "2.0.0"));
    prompts.file = file.Path();
    Connect();
    bool injected = false;
    EXPECT_EQ(RunCommand(c.language,
                         [&](int) {
                             // Injected once, at the first tick that finds the controller in its
                             // upgrade code, before the blocks of the 6200-byte image have gone
                             // out.
                             if (!injected && controller.InUpgradeCode()) {
                                 c.inject(controller);
                                 injected = true;
                             }
                         }),
              FirmwareOutcome::kIncomplete);
    ASSERT_EQ(prompts.boxes.size(), 2u);
    EXPECT_EQ(prompts.boxes[1].text, c.text);
    EXPECT_EQ(prompts.boxes[1].view.status, c.text);
    EXPECT_EQ(CountOf(0xFF), c.restartSent ? 1u : 0u);
    // No upgrade was completed in the controller.
    EXPECT_EQ(controller.UpgradeCount(), 0);
    ExpectHandedBack();
    // After another simulated second it is still in its upgrade code: the run left it half
    // written.
    clock.Advance(1000);
    EXPECT_TRUE(controller.InUpgradeCode());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, BootLoaderFailureTest,
    ::testing::Values(
        BootLoaderCase{"CorruptedBlock_EN", L"EN", [](SimLightingController& s) { s.CorruptNextBlock(); }, false,
                       L"Failed to upgrade FW!"},
        BootLoaderCase{"CorruptedBlock_ZH", L"ZH", [](SimLightingController& s) { s.CorruptNextBlock(); }, false,
                       L"固件更新失败!"},
        BootLoaderCase{"EndRefused_EN", L"EN", [](SimLightingController& s) { s.RefuseEndOfDownload(); }, false,
                       L"Failed to upgrade FW!"},
        BootLoaderCase{"NeverLeavesItsUpgradeCode_EN", L"EN",
                       [](SimLightingController& s) { s.KeepUpgradeCode(true); }, true, L"Failed to upgrade FW!"},
        BootLoaderCase{"NeverLeavesItsUpgradeCode_ZH", L"ZH",
                       [](SimLightingController& s) { s.KeepUpgradeCode(true); }, true, L"固件更新失败!"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Cancel while the blocks go out

// Clicks Cancel once the progress bar has passed half-way.
std::function<void(int)> CancelHalfWay(bool& clicked)
{
    // Captures clicked by reference, so that bool must outlive the returned function. Each test
    // keeps it alive on its stack across RunCommand.
    return [&clicked](int) {
        HWND dialog = FindFirmwareDialog();
        // Acts once only, and only while a visible firmware dialog shows its progress bar.
        if (clicked || dialog == nullptr || !Visible(::GetDlgItem(dialog, IDC_PROGRESS))) return;
        // Waits until the bar reports 50 or more.
        if (::SendDlgItemMessageW(dialog, IDC_PROGRESS, PBM_GETPOS, 0, 0) < 50) return;
        // Posting WM_COMMAND with BN_CLICKED from IDCANCEL is what a click on the button sends.
        // The dialog's own loop handles it after this tick returns.
        clicked = true;
        ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(dialog, IDCANCEL)));
    };
}

TEST_F(FirmwareDialogTest, CancelDuringTheTransferAsksAndLeavesTheControllerForASecondUpdate)
{
    TemporaryFile file("fw.bin");
    // 62 × 2000 bytes make exactly 2000 block frames, so a count below 2000 proves the transfer
    // stopped early.
    file.Write(Image(62 * 2000, "3.0.0"));
    prompts.file = file.Path();
    Connect();
    bool clicked = false;
    // cancelAnswer keeps its default of IDYES, so the question is answered Yes.
    EXPECT_EQ(RunCommand(L"ZH", CancelHalfWay(clicked)), FirmwareOutcome::kIncomplete);
    EXPECT_TRUE(clicked);
    ASSERT_EQ(prompts.boxes.size(), 2u);   // the warning, then the question; no outcome
    EXPECT_EQ(prompts.boxes[1].text, L"固件更新完成前设备将无法工作。确定取消吗?");
    EXPECT_EQ(prompts.boxes[1].type, static_cast<UINT>(MB_YESNO | MB_ICONWARNING));
    EXPECT_LT(CountOf(0x83), 2000u);
    // After Yes, no 0x84 or 0xFF frame follows, and the controller is left in its upgrade code.
    EXPECT_EQ(CountOf(0x84), 0u);
    EXPECT_EQ(CountOf(0xFF), 0u);
    ExpectHandedBack();
    EXPECT_TRUE(controller.InUpgradeCode());

    // The firmware command still works on the controller in its boot loader.
    manager.RefreshNames();
    // Reconnects to the controller still in its boot loader. Boxes and link states are cleared so
    // the second run's checks start fresh, while titles keep entries from both runs.
    ASSERT_EQ(manager.Connect(0), 1);
    prompts.boxes.clear();
    linkStates.clear();
    EXPECT_EQ(RunCommand(L"EN"), FirmwareOutcome::kUpdated);
    ASSERT_EQ(prompts.boxes.size(), 2u);
    EXPECT_EQ(prompts.boxes[1].text, L"Succeed to upgrade FW!");
    EXPECT_EQ(ReconnectLikeTheMainWindow(), "3.0.0");
}

TEST_F(FirmwareDialogTest, CancelDuringTheTransferAnsweredNoGoesOnToSuccess)
{
    TemporaryFile file("fw.bin");
    file.Write(Image(62 * 2000, "3.1.0"));
    prompts.file = file.Path();
    // Answering No to the cancel question lets the transfer go on.
    prompts.cancelAnswer = IDNO;
    Connect();
    bool clicked = false;
    EXPECT_EQ(RunCommand(L"EN", CancelHalfWay(clicked)), FirmwareOutcome::kUpdated);
    EXPECT_TRUE(clicked);
    ASSERT_EQ(prompts.boxes.size(), 3u);
    EXPECT_EQ(prompts.boxes[1].text, L"The device won't work until an update completes. Cancel?");
    EXPECT_EQ(prompts.boxes[2].text, L"Succeed to upgrade FW!");
    // All 2000 blocks went out despite the click.
    EXPECT_EQ(CountOf(0x83), 2000u);
    EXPECT_EQ(ReconnectLikeTheMainWindow(), "3.1.0");
}

TEST_F(FirmwareDialogTest, CancelWhileReconnectingClosesTheDialogAndTheControllerIsRestartedAfterwards)
{
    TemporaryFile file("fw.bin");
    file.Write(Image(1000, "2.0.0"));
    prompts.file = file.Path();
    Connect();
    std::wstring statusAtCancel;
    bool clicked = false;
    ASSERT_NE(FirmwareOutcome::kNotRun, RunCommand(L"EN", [&](int) {
        HWND dialog = FindFirmwareDialog();
        // Waits for a tick when the controller is away and the dialog's status shows the reconnect
        // text.
        if (clicked || dialog == nullptr || controller.Present()) return;
        statusAtCancel = TextOf(::GetDlgItem(dialog, IDC_STATUS));
        if (statusAtCancel != L"Reconnect device...") return;
        clicked = true;
        ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(dialog, IDCANCEL)));
    }));
    EXPECT_TRUE(clicked);
    EXPECT_EQ(prompts.boxes.size(), 1u);   // the warning only: no outcome
    EXPECT_EQ(CountOf(0x82), 0u);
    ExpectHandedBack();
    // It came back in its upgrade code meanwhile; the main window restarts it.
    EXPECT_EQ(ReconnectLikeTheMainWindow(), "1.0.3");
    // The main window's restart sent at least one 0xFF frame.
    EXPECT_GE(CountOf(0xFF), 1u);
}

// --- the command's own refusals

TEST_F(FirmwareDialogTest, WithoutAControllerTheCommandDoesNothing)
{
    // Without Connect, the command stops before opening the file dialog and the link never
    // changes.
    EXPECT_EQ(RunCommand(L"EN"), FirmwareOutcome::kNotRun);
    EXPECT_TRUE(prompts.titles.empty());
    EXPECT_TRUE(linkStates.empty());
}

TEST_F(FirmwareDialogTest, CancelInTheFileDialogOrTheWarningChangesNothing)
{
    Connect();
    controller.ForgetReceived();
    // First pass: the file dialog is cancelled.
    prompts.chooseFile = false;
    EXPECT_EQ(RunCommand(L"EN"), FirmwareOutcome::kNotRun);
    EXPECT_TRUE(prompts.boxes.empty());

    prompts.chooseFile = true;
    prompts.file = L"C:\\fw.bin";
    // Second pass: the warning is answered Cancel, so exactly one box is shown and nothing reaches
    // the controller.
    prompts.warningAnswer = IDCANCEL;
    EXPECT_EQ(RunCommand(L"EN"), FirmwareOutcome::kNotRun);
    EXPECT_EQ(prompts.boxes.size(), 1u);
    EXPECT_TRUE(linkStates.empty());
    EXPECT_TRUE(controller.ReceivedFrames().empty());
    EXPECT_EQ(manager.IsConnected(), 1);
    EXPECT_EQ(Link().Window(), &mainWindow);
}

// --- pieces

TEST(LanguageText, PairsOfTheStringTable)
{
    // The same id read with "ZH" returns the Chinese text, so each id stands for a pair of
    // strings. Lowercase "en", another code, or an empty code all read English.
    EXPECT_EQ(FirmwareText(L"EN", IDS_FW_RESET_EN), L"Reset device to FW upgrade mode...");
    EXPECT_EQ(FirmwareText(L"ZH", IDS_FW_RESET_EN), L"重启设备进入固件更新模式...");
    EXPECT_EQ(FirmwareText(L"en", IDS_FW_RESET_EN), L"Reset device to FW upgrade mode...");
    EXPECT_EQ(FirmwareText(L"DE", IDS_FW_RESET_EN), L"Reset device to FW upgrade mode...");
    EXPECT_EQ(FirmwareText(L"", IDS_FW_RESET_EN), L"Reset device to FW upgrade mode...");
}

TEST(FirmwarePrompts, FilterOfAllFilesEndsInTwoNuls)
{
    const std::wstring filter = FileDialogFilter(L"(*.*)|*.*|");
    // The length is given explicitly, because a wstring built from a pointer alone would stop at
    // the first embedded NUL. Each '|' becomes a NUL, giving 5 + 1 + 3 + 1 + 1 = 11 characters.
    EXPECT_EQ(filter, std::wstring(L"(*.*)\0*.*\0\0", 11));
}

// Finds this thread's message box or file dialog and answers it.
struct SystemDialogAnswer {
    // Filled in by the timer procedure with what it read from the dialog.
    std::wstring caption, text;
    std::wstring fileToType;   // for the file dialog
    // Button id clicked on the found dialog.
    int button = IDCANCEL;
    bool answered = false;
};
// The timer procedure takes no user data, so the pending answer is reached through this global.
// Tests set it before the blocking call and clear it afterwards.
SystemDialogAnswer* currentAnswer = nullptr;

void CALLBACK AnswerSystemDialog(HWND, UINT, UINT_PTR timer, DWORD)
{
    if (currentAnswer == nullptr || currentAnswer->answered) return;
    HWND found = nullptr;
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
        [](HWND window, LPARAM result) -> BOOL {
            wchar_t className[16] = {};
            ::GetClassNameW(window, className, 16);
            // "#32770" is the system dialog class used by message boxes and the open-file dialog
            // alike. The first visible one on this thread is taken.
            if (std::wstring(className) == L"#32770" && ::IsWindowVisible(window)) {
                *reinterpret_cast<HWND*>(result) = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    // No dialog is shown yet, so the timer stays alive and tries again on its next tick.
    if (found == nullptr) return;
    currentAnswer->caption = TextOf(found);
    currentAnswer->text = TextOf(::GetDlgItem(found, 0xFFFF));
    if (!currentAnswer->fileToType.empty()) {
        // The file name box of the open-file dialog (a combo box, or an edit box).
        if (!::SetDlgItemTextW(found, 0x047C, currentAnswer->fileToType.c_str())) {
            ::SetDlgItemTextW(found, 0x0480, currentAnswer->fileToType.c_str());
        }
    }
    // Marked answered, and the timer killed, before the click is posted, so a later tick cannot
    // click twice.
    currentAnswer->answered = true;
    ::KillTimer(nullptr, timer);
    ::PostMessageW(found, WM_COMMAND, MAKEWPARAM(currentAnswer->button, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(found, currentAnswer->button)));
}

TEST(SystemFirmwarePrompts, MessageBoxShowsTextAndCaptionAndGivesTheButton)
{
    SystemDialogAnswer answer;
    answer.button = IDCANCEL;
    currentAnswer = &answer;
    // The timer fires from MessageBox's own modal loop on this thread, because Show blocks until
    // the box closes.
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 20, &AnswerSystemDialog);
    SystemFirmwarePrompts prompts;
    const int chosen = prompts.Show(nullptr, L"Please don't shutdown computer when update firmware.", L"Notice",
                                    MB_OKCANCEL);
    ::KillTimer(nullptr, timer);
    currentAnswer = nullptr;
    EXPECT_TRUE(answer.answered);
    EXPECT_EQ(chosen, IDCANCEL);
    EXPECT_EQ(answer.caption, L"Notice");
    EXPECT_EQ(answer.text, L"Please don't shutdown computer when update firmware.");
}

TEST(SystemFirmwarePrompts, FileDialogGivesTheFullPathOfTheChosenFile)
{
    TemporaryFile file("image.bin");
    file.Write(Bytes{1, 2, 3});
    SystemDialogAnswer answer;
    answer.button = IDOK;
    answer.fileToType = file.Path();
    currentAnswer = &answer;
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 50, &AnswerSystemDialog);
    SystemFirmwarePrompts prompts;
    std::wstring path;
    const bool chosen = prompts.ChooseFile(nullptr, L"Please select a firmware", path);
    ::KillTimer(nullptr, timer);
    currentAnswer = nullptr;
    EXPECT_TRUE(answer.answered);
    EXPECT_EQ(answer.caption, L"Please select a firmware");
    ASSERT_TRUE(chosen);
    // Compared ignoring case, since paths on Windows match regardless of case.
    EXPECT_EQ(_wcsicmp(path.c_str(), file.Path().c_str()), 0) << path;
}

// --- the system's worker threads

class WindowTask final : public AsyncTask {
public:
    WindowTask(TaskThreads& threads, HWND target) : AsyncTask(threads), target_(target) {}
    // EndWorker runs in the destructor before target_ and the rest of the object go away.
    ~WindowTask() override { EndWorker(); }
    int priority = 0;

protected:
    int32_t Run() override
    {
        // Read on the worker thread itself, for the test's priority check.
        priority = ::GetThreadPriority(::GetCurrentThread());
        // Answered only while the starting thread dispatches its messages.
        ::SendMessageW(target_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"from the worker"));
        return 1;
    }

private:
    HWND target_;
};

TEST(Win32TaskThreads, WorkerRunsAboveNormalAndItsSentMessagesAreHandledWhileWaiting)
{
    // The window is owned by the test thread, so the worker's SendMessageW blocks until this
    // thread handles sent messages.
    HWND target = ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(target, nullptr);
    Win32TaskThreads threads;
    WindowTask task(threads, target);
    ::PostQuitMessage(3);   // a quit request seen by the wait stays for the caller's loop
    ASSERT_TRUE(task.Start());
    // Must handle sent messages while it waits. A plain wait would deadlock with the worker's
    // SendMessageW.
    task.WaitWithMessages();
    EXPECT_EQ(task.priority, THREAD_PRIORITY_ABOVE_NORMAL);
    EXPECT_EQ(TextOf(target), L"from the worker");
    EXPECT_EQ(task.GetTaskState(), AsyncTask::kTaskWaited);
    MSG message;
    // The quit message posted before Start must still be in the queue, carrying its exit code 3.
    ASSERT_TRUE(::PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(message.wParam, 3u);
    ::DestroyWindow(target);
}

}  // namespace
