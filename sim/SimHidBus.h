#pragma once

#include "link/HidServices.h"
#include "sim/SimClock.h"
#include "sim/SimLightingController.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// The machine's HID bus with simulated devices on it: lighting controllers (each with
// one path per interface, in the form Windows gives, with a new instance part at every
// arrival, so a handle never outlives its device) and other HID devices that only take
// up places in the list. Each open handle of a controller's reporting interface reads from
// its own input queue. Waits run on the simulated clock: a read that finds nothing
// moves the clock on by its time-out instead of waiting, and each output report takes
// an interrupt interval. Thread-safe.
class SimHidBus final : public HidServices {
public:
    explicit SimHidBus(SimClock& clock);

    // Hosts a controller (not owned; it must outlive the bus).
    void Attach(SimLightingController& controller);
    // Another HID device (a keyboard, a mouse) with one interface.
    void AddOtherDevice(uint16_t vendor, uint16_t product, const std::wstring& serial = L"");

    std::vector<std::wstring> PresentPaths() const;
    size_t OpenHandleCount() const;
    std::vector<uint32_t> InputBufferCounts() const;   // what each SetInputBufferCount asked for

    std::vector<HidInterfaceInfo> Enumerate(uint16_t vendor, uint16_t product) override;
    Handle Open(const std::wstring& path, bool exclusive, HidResult& result) override;
    bool Describe(Handle handle, HidInterfaceInfo& info) override;
    void SetInputBufferCount(Handle handle, uint32_t count) override;
    HidResult FlushInput(Handle handle) override;
    HidResult ReadReport(Handle handle, uint8_t* report, size_t length, uint32_t timeoutMs, size_t& received) override;
    HidResult WriteReport(Handle handle, const uint8_t* report, size_t length, uint32_t timeoutMs) override;
    void Close(Handle handle) override;
    uint64_t NowMs() override { return clock_.NowMs(); }

private:
    struct Device {
        SimLightingController* controller = nullptr;   // null: another device
        uint16_t vendor = 0;
        uint16_t product = 0;
        std::wstring serial;
        int interfaces = 1;
        int busNumber = 0;
    };
    struct Interface {
        size_t device = 0;
        int number = 0;
        std::wstring path;
    };
    struct OpenHandle {
        Interface where;
        bool exclusive = false;
        uint64_t epoch = 0;
        SimLightingController::QueueId queue = 0;   // on the reporting interface: its own input queue
    };

    std::vector<Interface> PresentInterfacesLocked() const;
    bool DevicePresentLocked(const Device& device) const;
    std::wstring PathLocked(const Device& device, int interfaceNumber) const;
    // The handle when it is still alive (its device has not left the bus since).
    const OpenHandle* AliveLocked(Handle handle) const;
    // kOk for a live handle, kGone for one whose device has left, kNotFound for none.
    HidResult UsableLocked(Handle handle) const;
    // The controller when the handle is on the interface that carries its reports.
    SimLightingController* ReportingLocked(const OpenHandle& open) const;
    // What an interface says of itself (its path included).
    HidInterfaceInfo InfoLocked(const Interface& where) const;

    SimClock& clock_;
    mutable std::mutex mutex_;
    std::vector<Device> devices_;
    std::map<Handle, OpenHandle> handles_;
    Handle nextHandle_ = 0x100;
    std::vector<uint32_t> inputBufferCounts_;
};
