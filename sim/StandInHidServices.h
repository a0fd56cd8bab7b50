/*
 * Gives test doubles of HidServices three starting points. The first is a system where nothing
 * exists and every handle call fails. The second serves a list of interfaces that the test fills
 * in. The third passes every call to another HidServices, so a subclass overrides only the calls
 * it changes. ListedHidServices derives from NoHidServices and keeps its no-op SetInputBufferCount
 * and Close. Only ListedHidServices holds data: the public interface list, whose positions double
 * as handles.
 */
#pragma once

#include "link/HidServices.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Bases for stand-ins of the HID services, so that each says only where it differs.

// A system without HID interfaces: none listed, nothing opens, every call on a handle fails.
class NoHidServices : public HidServices {
public:
    // Returns nothing whatever the vendor and product filter.
    std::vector<HidInterfaceInfo> Enumerate(uint16_t, uint16_t) override { return {}; }
    Handle Open(const std::wstring&, bool, HidResult& result) override
    {
        result = HidResult::kNotFound;
        return kNoHandle;
    }
    bool Describe(Handle, HidInterfaceInfo&) override { return false; }
    void SetInputBufferCount(Handle, uint32_t) override {}
    HidResult FlushInput(Handle) override { return HidResult::kNotFound; }
    // The received count is cleared as well, so a caller that looks at it despite the failure
    // reads 0.
    HidResult ReadReport(Handle, uint8_t*, size_t, uint32_t, size_t& received) override
    {
        received = 0;
        return HidResult::kNotFound;
    }
    HidResult WriteReport(Handle, const uint8_t*, size_t, uint32_t) override { return HidResult::kNotFound; }
    void Close(Handle) override {}
};

// A system that lists the interfaces a test gives: each opens, shared or not, and
// describes itself as listed; reads time out, writes go nowhere.
class ListedHidServices : public NoHidServices {
public:
    // Filled in by the test before it enumerates or opens. A handle is a position in this list, so
    // reordering or shrinking the list changes what existing handles refer to.
    std::vector<HidInterfaceInfo> interfaces;

    std::vector<HidInterfaceInfo> Enumerate(uint16_t vendor, uint16_t product) override
    {
        std::vector<HidInterfaceInfo> found;
        for (const HidInterfaceInfo& each : interfaces) {
            // A zero filter matches any value, so Enumerate(0, 0) returns the whole list. An entry
            // listed twice is returned twice.
            if ((vendor == 0 || each.vendor == vendor) && (product == 0 || each.product == product)) found.push_back(each);
        }
        return found;
    }
    // The exclusive flag is ignored, so the same path can be opened any number of times and gives
    // the same handle each time.
    Handle Open(const std::wstring& path, bool, HidResult& result) override
    {
        for (size_t i = 0; i < interfaces.size(); ++i) {
            if (interfaces[i].path == path) {
                result = HidResult::kOk;
                // Handles count from one, so the first interface gets handle 1. Describe undoes
                // this by subtracting one. With duplicate paths, the first match wins.
                return i + 1;
            }
        }
        result = HidResult::kNotFound;
        return kNoHandle;
    }
    bool Describe(Handle handle, HidInterfaceInfo& info) override
    {
        // Handles beyond the list are refused, for example after the test has removed entries.
        if (handle == kNoHandle || handle > interfaces.size()) return false;
        info = interfaces[handle - 1];
        return true;
    }
    HidResult FlushInput(Handle) override { return HidResult::kOk; }
    HidResult ReadReport(Handle, uint8_t*, size_t, uint32_t, size_t& received) override
    {
        received = 0;
        // A read never delivers data: code under test sees a device that stays silent.
        return HidResult::kTimedOut;
    }
    // Writes report success and their bytes are dropped.
    HidResult WriteReport(Handle, const uint8_t*, size_t, uint32_t) override { return HidResult::kOk; }
};

// Hands every call on to other services.
class ForwardingHidServices : public HidServices {
public:
    // Only a reference is kept, so the inner services must outlive this object.
    explicit ForwardingHidServices(HidServices& inner) : inner_(inner) {}

    std::vector<HidInterfaceInfo> Enumerate(uint16_t vendor, uint16_t product) override
    {
        return inner_.Enumerate(vendor, product);
    }
    Handle Open(const std::wstring& path, bool exclusive, HidResult& result) override
    {
        return inner_.Open(path, exclusive, result);
    }
    bool Describe(Handle handle, HidInterfaceInfo& info) override { return inner_.Describe(handle, info); }
    void SetInputBufferCount(Handle handle, uint32_t count) override { inner_.SetInputBufferCount(handle, count); }
    HidResult FlushInput(Handle handle) override { return inner_.FlushInput(handle); }
    HidResult ReadReport(Handle handle, uint8_t* report, size_t length, uint32_t timeoutMs, size_t& received) override
    {
        return inner_.ReadReport(handle, report, length, timeoutMs, received);
    }
    HidResult WriteReport(Handle handle, const uint8_t* report, size_t length, uint32_t timeoutMs) override
    {
        return inner_.WriteReport(handle, report, length, timeoutMs);
    }
    void Close(Handle handle) override { inner_.Close(handle); }
    uint64_t NowMs() override { return inner_.NowMs(); }

protected:
    // Lets subclasses reach the wrapped services directly, for example to change a result before
    // or after forwarding it.
    HidServices& Inner() { return inner_; }

private:
    HidServices& inner_;
};
