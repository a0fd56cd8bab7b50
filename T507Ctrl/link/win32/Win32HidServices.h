#pragma once

#include "link/HidServices.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

// The HID services of Windows: device setup for the list of interfaces, the HID class
// functions for identity and reports, overlapped file I/O with events for the bounded
// waits. Device paths are read here and nowhere else.
class Win32HidServices final : public HidServices {
public:
    Win32HidServices();
    ~Win32HidServices() override;

    // A system error as the seam's result.
    static HidResult ResultOf(uint32_t error);

    std::vector<HidInterfaceInfo> Enumerate(uint16_t vendor, uint16_t product) override;
    Handle Open(const std::wstring& path, bool exclusive, HidResult& result) override;
    bool Describe(Handle handle, HidInterfaceInfo& info) override;
    void SetInputBufferCount(Handle handle, uint32_t count) override;
    HidResult FlushInput(Handle handle) override;
    HidResult ReadReport(Handle handle, uint8_t* report, size_t length, uint32_t timeoutMs, size_t& received) override;
    HidResult WriteReport(Handle handle, const uint8_t* report, size_t length, uint32_t timeoutMs) override;
    void Close(Handle handle) override;

private:
    struct OpenInterface;
    // The open interface behind a handle this object gave out, or null.
    OpenInterface* Find(Handle handle);

    std::mutex mutex_;
    std::map<Handle, std::unique_ptr<OpenInterface>> open_;
    uintptr_t nextHandle_ = 0x10;
};

// What a device path as SetupAPI lists it tells: the identifiers of its lower-case
// "vid_xxxx&pid_xxxx" part and the number of its "mi_nn" part where the system puts it
// (\\?\hid#vid_04d9&pid_8008&mi_01#...). Nothing without the identifiers; a path in
// upper case has none.
std::optional<HidInterfaceInfo> HidInterfaceFromPath(const std::wstring& path);

// The same for the path of an arrival or removal notice, which the system may write
// in upper case.
std::optional<HidInterfaceInfo> HidInterfaceFromNoticePath(const std::wstring& path);
