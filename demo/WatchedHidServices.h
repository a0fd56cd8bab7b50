#pragma once

#include "sim/StandInHidServices.h"

#include <functional>

// HID services that tell someone after each open, write and close: the demo's window
// of the simulated Kadu learns this way that the controller may have changed, instead
// of asking the controller over and over.
class WatchedHidServices final : public ForwardingHidServices {
public:
    using ForwardingHidServices::ForwardingHidServices;

    // Called on the thread that did the I/O, after it; set before the services are shared.
    void SetWatcher(std::function<void()> watcher) { watcher_ = std::move(watcher); }

    Handle Open(const std::wstring& path, bool exclusive, HidResult& result) override;
    HidResult WriteReport(Handle handle, const uint8_t* report, size_t length, uint32_t timeoutMs) override;
    void Close(Handle handle) override;

private:
    void Tell() const
    {
        if (watcher_) watcher_();
    }

    std::function<void()> watcher_;
};
