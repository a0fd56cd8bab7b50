#pragma once

#include "monitor/ReadingSender.h"

#include <windows.h>

// Sends each reading to its window with SendMessageW (value in the first parameter,
// 0 in the second) and so waits until the window has handled it.
class WindowReadingSender final : public ReadingSender {
public:
    // The window messages that carry the readings.
    static constexpr UINT kFanSpeedMessage = WM_USER + 2;
    static constexpr UINT kGpuTemperatureMessage = WM_USER + 3;
    static constexpr UINT kCpuTemperatureMessage = WM_USER + 4;

    static constexpr UINT MessageFor(Reading reading)
    {
        switch (reading) {
        case Reading::kFanSpeed: return kFanSpeedMessage;
        case Reading::kGpuTemperature: return kGpuTemperatureMessage;
        case Reading::kCpuTemperature: return kCpuTemperatureMessage;
        }
        return 0;
    }

    void SendReading(WindowHandle target, Reading reading, int32_t value) override;
    // Handles the messages other threads are sending to this thread's windows.
    void ServePendingReadings() override;
};
