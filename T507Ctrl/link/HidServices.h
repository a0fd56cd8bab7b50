#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One present HID interface, as the system lists it.
struct HidInterfaceInfo {
    std::wstring path;            // what Open takes; its form is the backend's own
    uint16_t vendor = 0;
    uint16_t product = 0;
    std::wstring serial;          // empty when the device has none or gives none
    int interfaceNumber = -1;     // the USB interface; -1 when not known
    // Longest report of each kind in bytes, the report ID byte included (0: none, or not known).
    uint16_t inputReportLength = 0;
    uint16_t outputReportLength = 0;
};

// How a call of the HID services ended. Each backend maps its system's errors onto these.
enum class HidResult : uint8_t {
    kOk,
    kNotFound,       // no such interface, or a handle that names none
    kAccessDenied,
    kBusy,           // another handle holds it exclusively
    kGone,           // the interface left the machine
    kTimedOut,
    kOther,
};

// The operating system's HID services as the transport uses them: the present
// interfaces, opening one, what an open one says of itself, the input queue and one
// report read or write with a time-out. Handles are opaque; 0 means none.
class HidServices {
public:
    using Handle = uintptr_t;
    static constexpr Handle kNoHandle = 0;

    virtual ~HidServices() = default;

    // The present interfaces of a vendor and product (0 for any), in the system's order.
    virtual std::vector<HidInterfaceInfo> Enumerate(uint16_t vendor, uint16_t product) = 0;
    // Opens an interface for reading and writing, exclusively or shared; kNoHandle and
    // the reason on failure.
    virtual Handle Open(const std::wstring& path, bool exclusive, HidResult& result) = 0;
    // What the open interface says of itself now: identifiers, serial, report lengths.
    virtual bool Describe(Handle handle, HidInterfaceInfo& info) = 0;
    virtual void SetInputBufferCount(Handle handle, uint32_t count) = 0;
    // Drops the queued input reports.
    virtual HidResult FlushInput(Handle handle) = 0;
    // One input report of up to `length` bytes, waiting at most timeoutMs.
    virtual HidResult ReadReport(Handle handle, uint8_t* report, size_t length, uint32_t timeoutMs,
                                 size_t& received) = 0;
    // One output report of exactly `length` bytes, waiting at most timeoutMs.
    virtual HidResult WriteReport(Handle handle, const uint8_t* report, size_t length, uint32_t timeoutMs) = 0;
    virtual void Close(Handle handle) = 0;
    // Milliseconds on the clock the waits above are measured on (any origin): the
    // transport's deadlines are set on it.
    virtual uint64_t NowMs()
    {
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
    }
};
