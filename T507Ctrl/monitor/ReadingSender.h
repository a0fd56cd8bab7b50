#pragma once

#include <cstdint>

// The window the sensor threads report to, as an opaque handle (an HWND on Windows).
using WindowHandle = void*;

// What a reading measures.
enum class Reading : uint8_t {
    kFanSpeed,         // rpm
    kGpuTemperature,   // °C
    kCpuTemperature,   // °C
};

// Hands one reading to the target window and returns once the window has handled it.
class ReadingSender {
public:
    virtual ~ReadingSender() = default;
    virtual void SendReading(WindowHandle target, Reading reading, int32_t value) = 0;

    // Called over and over on the target window's thread while it waits for the
    // sensor threads to end: delivers a reading a thread is sending right then, which
    // would otherwise wait for the waiting thread while that thread waits for it.
    virtual void ServePendingReadings() {}
};
