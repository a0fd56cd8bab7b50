#include "demo/WatchedHidServices.h"

bool WatchedHidServices::InterfacePath(uint32_t memberIndex, std::wstring& path)
{
    return inner_.InterfacePath(memberIndex, path);
}

HidServices::Handle WatchedHidServices::Open(const std::wstring& path, bool exclusive, uint32_t& error)
{
    const Handle handle = inner_.Open(path, exclusive, error);
    Tell();
    return handle;
}

bool WatchedHidServices::Attributes(Handle handle, uint16_t& vendor, uint16_t& product)
{
    return inner_.Attributes(handle, vendor, product);
}

bool WatchedHidServices::SerialNumber(Handle handle, std::wstring& serial)
{
    return inner_.SerialNumber(handle, serial);
}

bool WatchedHidServices::ReportLengths(Handle handle, uint16_t& inputLength, uint16_t& outputLength)
{
    return inner_.ReportLengths(handle, inputLength, outputLength);
}

void WatchedHidServices::SetInputBufferCount(Handle handle, uint32_t count)
{
    inner_.SetInputBufferCount(handle, count);
}

bool WatchedHidServices::FlushInput(Handle handle, uint32_t& error)
{
    return inner_.FlushInput(handle, error);
}

HidServices::Io WatchedHidServices::ReadReport(Handle handle, uint8_t* report, size_t length, uint32_t timeoutMs,
                                               size_t& received)
{
    return inner_.ReadReport(handle, report, length, timeoutMs, received);
}

HidServices::Io WatchedHidServices::WriteReport(Handle handle, const uint8_t* report, size_t length,
                                                uint32_t timeoutMs)
{
    const Io result = inner_.WriteReport(handle, report, length, timeoutMs);
    Tell();
    return result;
}

void WatchedHidServices::Close(Handle handle)
{
    inner_.Close(handle);
    Tell();
}

uintptr_t WatchedHidServices::WatchInterfaces(void* window)
{
    return inner_.WatchInterfaces(window);
}

void WatchedHidServices::StopWatching(uintptr_t registration)
{
    inner_.StopWatching(registration);
}
