/*
 * Checks that WindowReadingSender delivers each reading as a window message whose first parameter
 * carries the value. It does so first with one direct call, then with the threads a Kadu host
 * starts. ReadingWindow receives those messages on the test thread, which must pump its queue for
 * them to arrive. The host is destroyed while its threads are still sending.
 */
#include "monitor/Kadu.h"
#include "monitor/win32/WindowReadingSender.h"
#include "sim/CountingPauses.h"
#include "sim/SimGpu.h"
#include "sim/SimSensorPorts.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <map>
#include <memory>
#include <sstream>

namespace {

// A message-only window that keeps the last first parameter of each message.
class ReadingWindow {
public:
    // Registering the same class again in a later instance fails, but the class stays registered,
    // so CreateWindowExW still finds it by name.
    ReadingWindow()
    {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = &ReadingWindow::Procedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"LumivarReadingWindowTest";
        RegisterClassW(&windowClass);
        // HWND_MESSAGE makes a message-only window: it is never shown, but it still receives
        // messages sent to its handle.
        window_ = CreateWindowExW(0, windowClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  windowClass.hInstance, nullptr);
        // The object's address goes into the window's user data so the static procedure can reach
        // it; messages that arrive before this call find null there and go to DefWindowProcW.
        SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~ReadingWindow() { DestroyWindow(window_); }

    HWND Handle() const { return window_; }
    std::map<UINT, int32_t> last;
    std::map<UINT, LPARAM> lastLParam;

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        auto* self = reinterpret_cast<ReadingWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (self != nullptr && message >= WindowReadingSender::kFanSpeedMessage &&
            message <= WindowReadingSender::kCpuTemperatureMessage) {
            // wParam is cut back to 32 bits and read as signed, so a value sent as -12 comes back
            // as -12.
            self->last[message] = static_cast<int32_t>(wParam);
            self->lastLParam[message] = lParam;
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    HWND window_ = nullptr;
};

TEST(WindowReadingSender, DeliversTheValueInTheFirstParameter)
{
    ReadingWindow window;
    WindowReadingSender sender;
    sender.SendReading(window.Handle(), Reading::kGpuTemperature, -12);
    EXPECT_EQ(window.last[WindowReadingSender::kGpuTemperatureMessage], -12);
    EXPECT_EQ(window.lastLParam[WindowReadingSender::kGpuTemperatureMessage], 0);
}

TEST(WindowReadingSender, SensorThreadsReportToAWindowAndTheHostEndsWhileTheyAreSending)
{
    SimSensorPorts ports;
    ports.Start();
    ports.SetFanRpm(1200);
    ports.SetCpuTemperature(51);
    SimGpu gpu;
    gpu.SetTemperature(44);
    CountingPauses pauses;
    WindowReadingSender sender;
    std::ostringstream gpuOutput;
    ReadingWindow window;
    auto kadu = std::make_unique<Kadu>(ports, pauses, sender, gpu, gpuOutput);
    ASSERT_EQ(kadu->Gpu().Open(), 0);
    ASSERT_TRUE(kadu->Start(window.Handle()));

    const ULONGLONG deadline = GetTickCount64() + 10000;
    // last.size() counts distinct messages, so the loop ends once the fan, GPU and CPU readings
    // have each arrived, or after ten seconds. Messages sent from other threads are delivered only
    // while this thread calls PeekMessageW, so the pump is what lets them through.
    while (window.last.size() < 3 && GetTickCount64() < deadline) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
        Sleep(1);
    }
    EXPECT_EQ(window.last[WindowReadingSender::kFanSpeedMessage], 1200);
    EXPECT_EQ(window.last[WindowReadingSender::kGpuTemperatureMessage], 44);
    EXPECT_EQ(window.last[WindowReadingSender::kCpuTemperatureMessage], 51);

    // Unserved for a while, every thread ends up blocked sending its next reading to
    // this thread's window; ending the host must serve them rather than wait forever.
    Sleep(50);
    // ports, pauses, sender, gpu, gpuOutput and window are all declared before kadu, so each is
    // still alive while it shuts down.
    kadu.reset();
}

}  // namespace
