#pragma once

#include "link/HidServices.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Bases for stand-ins of the HID services, so that each says only where it differs.

// A system without HID interfaces: no paths, nothing opens, every call on a handle fails.
class NoHidServices : public HidServices {
public:
    bool InterfacePath(uint32_t, std::wstring&) override { return false; }
    Handle Open(const std::wstring&, bool, uint32_t& error) override
    {
        error = kErrorFileNotFound;
        return kNoHandle;
    }
    bool Attributes(Handle, uint16_t&, uint16_t&) override { return false; }
    bool SerialNumber(Handle, std::wstring&) override { return false; }
    bool ReportLengths(Handle, uint16_t&, uint16_t&) override { return false; }
    void SetInputBufferCount(Handle, uint32_t) override {}
    bool FlushInput(Handle, uint32_t&) override { return false; }
    Io ReadReport(Handle, uint8_t*, size_t, uint32_t, size_t&) override { return Io::kFailed; }
    Io WriteReport(Handle, const uint8_t*, size_t, uint32_t) override { return Io::kFailed; }
    void Close(Handle) override {}
    uintptr_t WatchInterfaces(void*) override { return 0; }
    void StopWatching(uintptr_t) override {}
};

// Hands every call on to other services.
class ForwardingHidServices : public HidServices {
public:
    explicit ForwardingHidServices(HidServices& inner) : inner_(inner) {}

    bool InterfacePath(uint32_t memberIndex, std::wstring& path) override
    {
        return inner_.InterfacePath(memberIndex, path);
    }
    Handle Open(const std::wstring& path, bool exclusive, uint32_t& error) override
    {
        return inner_.Open(path, exclusive, error);
    }
    bool Attributes(Handle handle, uint16_t& vendor, uint16_t& product) override
    {
        return inner_.Attributes(handle, vendor, product);
    }
    bool SerialNumber(Handle handle, std::wstring& serial) override { return inner_.SerialNumber(handle, serial); }
    bool ReportLengths(Handle handle, uint16_t& inputLength, uint16_t& outputLength) override
    {
        return inner_.ReportLengths(handle, inputLength, outputLength);
    }
    void SetInputBufferCount(Handle handle, uint32_t count) override { inner_.SetInputBufferCount(handle, count); }
    bool FlushInput(Handle handle, uint32_t& error) override { return inner_.FlushInput(handle, error); }
    Io ReadReport(Handle handle, uint8_t* report, size_t length, uint32_t timeoutMs, size_t& received) override
    {
        return inner_.ReadReport(handle, report, length, timeoutMs, received);
    }
    Io WriteReport(Handle handle, const uint8_t* report, size_t length, uint32_t timeoutMs) override
    {
        return inner_.WriteReport(handle, report, length, timeoutMs);
    }
    void Close(Handle handle) override { inner_.Close(handle); }
    uintptr_t WatchInterfaces(void* window) override { return inner_.WatchInterfaces(window); }
    void StopWatching(uintptr_t registration) override { inner_.StopWatching(registration); }
    uint64_t NowMs() override { return inner_.NowMs(); }

protected:
    HidServices& Inner() { return inner_; }

private:
    HidServices& inner_;
};
