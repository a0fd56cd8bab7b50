// A firmware update through the program's own command and dialog, as the user starts
// it from the menu: the file is chosen, the controller restarted into its upgrade code,
// found again, written block by block with the dialog showing progress and tracing
// every request, and seen back running its new firmware. The controller sits behind
// the full-speed endpoint model, so the download's achieved time can be set against
// its wire time.
//   firmware_dialog_bench [KiB]

#include "../FirmwareBenchRun.h"

#include "base/win32/SystemPauses.h"
#include "firmware/win32/FirmwareCommand.h"
#include "firmware/win32/FirmwarePrompts.h"
#include "link/ControllerProtocol.h"
#include "link/DebugTrace.h"
#include "link/win32/DebuggerTraceSink.h"
#include "sim/SimRequestWindows.h"

#include <commctrl.h>

#include <atomic>
#include <thread>

namespace {

// The user's answers: this file, yes to every question.
class AgreeingPrompts final : public FirmwarePrompts {
public:
    explicit AgreeingPrompts(std::wstring file) : file_(std::move(file)) {}
    bool ChooseFile(HWND, const std::wstring&, std::wstring& path) override
    {
        path = file_;
        return true;
    }
    int Show(HWND, const std::wstring& text, const std::wstring&, UINT type) override
    {
        shown.push_back(text);
        if ((type & 0x0F) == MB_YESNO) return IDYES;
        return IDOK;
    }
    std::vector<std::wstring> shown;

private:
    std::wstring file_;
};

// The system's own price of the hop every request makes from the update's worker thread
// to the dialog's thread: a blocking send to a window of another thread that does
// nothing with it, in microseconds.
double CrossThreadSendMicroseconds(int sends)
{
    HWND window = ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    if (window == nullptr) return 0;
    double microseconds = 0;
    std::atomic<bool> done{false};
    std::thread sender([&] {
        const auto start = firmwarebench::Clock::now();
        for (int i = 0; i < sends; ++i) ::SendMessageW(window, WM_NULL, 0, 0);
        microseconds = std::chrono::duration<double, std::micro>(firmwarebench::Clock::now() - start).count() / sends;
        done = true;
        ::PostMessageW(window, WM_NULL, 0, 0);
    });
    MSG message;
    while (!done && ::GetMessageW(&message, nullptr, 0, 0) > 0) ::DispatchMessageW(&message);
    sender.join();
    ::DestroyWindow(window);
    return microseconds;
}

}  // namespace

int main(int argc, char** argv)
{
    const size_t kib = argc > 1 ? static_cast<size_t>(std::strtoul(argv[1], nullptr, 10)) : 256;
    const size_t imageBytes = std::max<size_t>(kib, 1) * 1024;
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "lumivar-firmware-dialog-bench.bin";
    {
        std::vector<char> image(imageBytes);
        for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<char>((i * 131 + 7) & 0xFF);
        const std::string tag = std::string(SimLightingController::kImageVersionTag) + "9.9.9\n";
        if (image.size() > tag.size() + 16) std::copy(tag.begin(), tag.end(), image.begin() + 16);
        std::ofstream(file, std::ios::binary).write(image.data(), static_cast<std::streamsize>(image.size()));
    }

    const INITCOMMONCONTROLSEX classes{sizeof(INITCOMMONCONTROLSEX), ICC_PROGRESS_CLASS};
    ::InitCommonControlsEx(&classes);
    DebuggerTraceSink sink;
    TraceSink* previous = InstallTraceSink(std::getenv("LUMIVAR_BENCH_NO_TRACE") != nullptr ? nullptr : &sink);

    // The controller answers at once and restarts in real time; the endpoint model
    // alone decides what the wire costs.
    SimClock clock;
    clock.FollowRealTime();
    SimControllerTimings timings;
    timings.replyLatencyMinMs = 0;
    timings.replyLatencyMaxMs = 0;
    SimLightingController controller(clock, SimControllerState::Factory(), {}, timings);
    SimHidBus bus(clock);
    bus.Attach(controller);
    firmwarebench::FullSpeedEndpoint endpoint(bus);
    SystemPauses pauses;
    DirectRequestWindow mainWindow;
    DeviceEntry table[1] = {{kControllerVendorId, kControllerProductId, 0}};
    DeviceManager manager(endpoint, pauses);
    manager.Setup(&mainWindow, table, 1);
    manager.RefreshNames();
    if (manager.Connect(0) != 1 || manager.Controller()->ReadDeviceInfo() != 1) {
        std::printf("the simulated controller was not found\n");
        return 1;
    }

    AgreeingPrompts prompts(file.wstring());
    const auto start = firmwarebench::Clock::now();
    const FirmwareOutcome outcome =
        RunFirmwareCommand(nullptr, manager, mainWindow, L"EN", [](LinkState) {}, pauses, &prompts, {100, 60, 100});
    const double seconds = std::chrono::duration<double>(firmwarebench::Clock::now() - start).count();
    InstallTraceSink(previous);
    std::error_code ignored;
    std::filesystem::remove(file, ignored);

    const auto download = endpoint.LastDownload();
    const bool written = outcome == FirmwareOutcome::kUpdated && controller.WrittenImage().size() == imageBytes;
    std::printf("firmware image: %zu bytes, through the firmware dialog: %s (whole command %.2f s)\n", imageBytes,
                written ? "written, controller back with its new firmware" : "FAILED", seconds);
    if (!download.Seen()) {
        std::printf("no download was seen on the endpoint\n");
        return 1;
    }
    std::printf("download: achieved %.3f s, wire time %.3f s, ratio %.3f (%llu reports out, %llu in)\n",
                download.AchievedSeconds(), download.WireSeconds(), download.AchievedSeconds() / download.WireSeconds(),
                static_cast<unsigned long long>(download.outEnd - download.outStart),
                static_cast<unsigned long long>(download.inEnd - download.inStart));
    size_t blocks = 0;
    for (const SimReceivedFrame& frame : controller.ReceivedFrames()) blocks += frame.command == 0x83 ? 1 : 0;
    const double hop = CrossThreadSendMicroseconds(2000);
    const double perBlockWire = blocks != 0 ? 1e6 * download.WireSeconds() / static_cast<double>(blocks) : 0;
    std::printf("one blocking send from the worker thread to the dialog's thread: %.1f us; with one per block of "
                "%.1f ms on the wire, the hop alone sets the ratio at %.3f at least\n",
                hop, perBlockWire / 1000.0, 1.0 + hop / perBlockWire);
    return written ? 0 : 1;
}
