#include "demo/WatchedHidServices.h"

HidServices::Handle WatchedHidServices::Open(const std::wstring& path, bool exclusive, uint32_t& error)
{
    const Handle handle = ForwardingHidServices::Open(path, exclusive, error);
    Tell();
    return handle;
}

HidServices::Io WatchedHidServices::WriteReport(Handle handle, const uint8_t* report, size_t length,
                                                uint32_t timeoutMs)
{
    const Io result = ForwardingHidServices::WriteReport(handle, report, length, timeoutMs);
    Tell();
    return result;
}

void WatchedHidServices::Close(Handle handle)
{
    ForwardingHidServices::Close(handle);
    Tell();
}
