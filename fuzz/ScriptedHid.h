#pragma once

#include "FuzzInput.h"

#include "link/HidRaw.h"
#include "link/HidServices.h"
#include "sim/StandInHidServices.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// HID services with one lighting controller interface whose input reports come from
// the fuzz input: each ReadReport takes the next slice of it, of any length and
// content, or a time-out or failure. Every output report is checked and the frames
// they carry are put back together. Not the simulated bus: nothing here answers like a
// controller, so every reply the program reads is whatever the fuzzer made.
class ScriptedHid final : public NoHidServices {
public:
    static constexpr uint16_t kVendor = 0x04D9;
    static constexpr uint16_t kProduct = 0x8008;
    static constexpr uint8_t kReportId = 0x3F;

    ScriptedHid(FuzzInput& script, uint16_t inputLength, uint16_t outputLength)
        : script_(script), inputLength_(inputLength), outputLength_(outputLength)
    {
    }

    // Report lengths as the fuzz input picks them: mostly the controller's 64, else
    // anything up to 315, the degenerate 0 to 3 included.
    static uint16_t PickLength(uint8_t choice)
    {
        return choice < 0xC0 ? 64 : static_cast<uint16_t>((choice - 0xC0) * 5);
    }

    // The frames written, each as the bytes of its reports put together.
    const std::vector<std::vector<uint8_t>>& Frames() const { return frames_; }
    // Bytes of a frame whose last report never came (a write cut short).
    const std::vector<uint8_t>& Unfinished() const { return current_; }
    int OpenHandles() const { return openHandles_; }

    std::vector<HidInterfaceInfo> Enumerate(uint16_t vendor, uint16_t product) override
    {
        if ((vendor != 0 && vendor != kVendor) || (product != 0 && product != kProduct)) return {};
        HidInterfaceInfo info;
        info.path = kPath;
        info.vendor = kVendor;
        info.product = kProduct;
        info.interfaceNumber = 0;
        info.inputReportLength = inputLength_;
        info.outputReportLength = outputLength_;
        return {info};
    }

    Handle Open(const std::wstring& path, bool /*exclusive*/, HidResult& result) override
    {
        if (path != kPath) {
            result = HidResult::kNotFound;
            return kNoHandle;
        }
        ++openHandles_;
        result = HidResult::kOk;
        return kHandle;
    }

    bool Describe(Handle handle, HidInterfaceInfo& info) override
    {
        FUZZ_CHECK(handle == kHandle);
        info = Enumerate(kVendor, kProduct).front();
        return true;
    }

    void SetInputBufferCount(Handle handle, uint32_t /*count*/) override { FUZZ_CHECK(handle == kHandle); }

    HidResult FlushInput(Handle handle) override
    {
        FUZZ_CHECK(handle == kHandle && openHandles_ > 0);
        return HidResult::kOk;
    }

    // Script: one byte per report. 0xFC is a time-out, 0xFD a failure, 0xFE and 0xFF a
    // whole report (the interface's input length, or the buffer when smaller); anything
    // else is the number of bytes received (cut to a whole report), which follow in the
    // script. An exhausted script times out.
    HidResult ReadReport(Handle handle, uint8_t* report, size_t length, uint32_t /*timeoutMs*/,
                         size_t& received) override
    {
        FUZZ_CHECK(handle == kHandle && openHandles_ > 0);
        FUZZ_CHECK(report != nullptr);
        // Never more than the transport's receive buffer (an overrun there would stay
        // inside the transport object, unseen by the sanitizer).
        FUZZ_CHECK(length <= HidDevice::kReceiveBufferSize);
        received = 0;
        if (script_.Empty()) return HidResult::kTimedOut;
        const uint8_t control = script_.Byte();
        if (control == 0xFC) return HidResult::kTimedOut;
        if (control == 0xFD) return HidResult::kOther;
        const size_t whole = std::min<size_t>(length, inputLength_);
        const size_t n = control >= 0xFE || control > whole ? whole : control;
        const std::vector<uint8_t> bytes = script_.Bytes(n);
        // The whole buffer the transport offered is written (a slice cut short by the
        // end of the script is padded with zeros): the sanitizer sees it all.
        if (length != 0) std::memset(report, 0, length);
        if (!bytes.empty()) std::memcpy(report, bytes.data(), bytes.size());
        received = n;
        return HidResult::kOk;
    }

    HidResult WriteReport(Handle handle, const uint8_t* report, size_t length, uint32_t /*timeoutMs*/) override
    {
        FUZZ_CHECK(handle == kHandle && openHandles_ > 0);
        // Exactly one output report of the interface's length, 0x3F, a chunk that fits.
        FUZZ_CHECK(length == outputLength_ && length > 3);
        FUZZ_CHECK(report[0] == kReportId);
        const size_t chunk = report[1];
        FUZZ_CHECK(chunk >= 1 && chunk <= 61 && chunk <= length - 3);
        FUZZ_CHECK(report[2] == 0 || report[2] == 1);
        for (size_t i = 3 + chunk; i < length; ++i) FUZZ_CHECK(report[i] == 0);   // no stale bytes sent
        current_.insert(current_.end(), report + 3, report + 3 + chunk);
        if (report[2] == 0) {
            frames_.push_back(current_);
            current_.clear();
        }
        return HidResult::kOk;
    }

    void Close(Handle handle) override
    {
        FUZZ_CHECK(handle == kHandle && openHandles_ > 0);
        --openHandles_;
    }

private:
    static constexpr Handle kHandle = 0x5A;
    static constexpr const wchar_t* kPath = L"scripted-controller";

    FuzzInput& script_;
    const uint16_t inputLength_;
    const uint16_t outputLength_;
    int openHandles_ = 0;
    std::vector<std::vector<uint8_t>> frames_;
    std::vector<uint8_t> current_;
};

// A frame as the program writes it: FF AA, marker 0x0002, access 0 or 1, command,
// payload length, payload, FF 55; nothing before or after it.
inline bool WellFormedRequest(const std::vector<uint8_t>& wire)
{
    if (wire.size() < 11) return false;
    const size_t payload = static_cast<size_t>(wire[7] << 8 | wire[8]);
    return wire[0] == 0xFF && wire[1] == 0xAA && wire[2] == 0x00 && wire[3] == 0x02 && wire[4] == 0x00 &&
           wire[5] <= 1 && wire.size() == payload + 11 && wire[wire.size() - 2] == 0xFF && wire.back() == 0x55;
}
