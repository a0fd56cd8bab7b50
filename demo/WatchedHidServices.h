#pragma once

#include "link/HidServices.h"

#include <functional>

// HID services that tell someone after each open, write and close: the demo's window
// of the simulated Kadu learns this way that the controller may have changed, instead
// of asking the controller over and over.
class WatchedHidServices final : public HidServices {
public:
    explicit WatchedHidServices(HidServices& inner) : inner_(inner) {}

    // Called on the thread that did the I/O, after it; set before the services are shared.
    void SetWatcher(std::function<void()> watcher) { watcher_ = std::move(watcher); }

    bool InterfacePath(uint32_t memberIndex, std::wstring& path) override;
    Handle Open(const std::wstring& path, bool exclusive, uint32_t& error) override;
    bool Attributes(Handle handle, uint16_t& vendor, uint16_t& product) override;
    bool SerialNumber(Handle handle, std::wstring& serial) override;
    bool ReportLengths(Handle handle, uint16_t& inputLength, uint16_t& outputLength) override;
    void SetInputBufferCount(Handle handle, uint32_t count) override;
    bool FlushInput(Handle handle, uint32_t& error) override;
    Io ReadReport(Handle handle, uint8_t* report, size_t length, uint32_t timeoutMs, size_t& received) override;
    Io WriteReport(Handle handle, const uint8_t* report, size_t length, uint32_t timeoutMs) override;
    void Close(Handle handle) override;
    uintptr_t WatchInterfaces(void* window) override;
    void StopWatching(uintptr_t registration) override;
    uint64_t NowMs() override { return inner_.NowMs(); }

private:
    void Tell() const
    {
        if (watcher_) watcher_();
    }

    HidServices& inner_;
    std::function<void()> watcher_;
};
