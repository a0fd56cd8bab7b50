/*
 * Forwards each open, report write and close to the wrapped services, then calls the watcher on
 * the same thread, once the call has returned and its result is known.
 */
#include "demo/WatchedHidServices.h"

HidServices::Handle WatchedHidServices::Open(const std::wstring& path, bool exclusive, HidResult& result)
{
    const Handle handle = ForwardingHidServices::Open(path, exclusive, result);
    // Told whatever the outcome, a failed open included.
    Tell();
    return handle;
}

HidResult WatchedHidServices::WriteReport(Handle handle, const uint8_t* report, size_t length, uint32_t timeoutMs)
{
    const HidResult result = ForwardingHidServices::WriteReport(handle, report, length, timeoutMs);
    Tell();
    return result;
}

void WatchedHidServices::Close(Handle handle)
{
    ForwardingHidServices::Close(handle);
    Tell();
}
