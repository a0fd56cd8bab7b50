/*
 * Talks to the controller's HID interface one report at a time through HidServices. Writes are cut
 * into output reports that carry report ID 0x3F, a chunk length and a continuation flag. Reads
 * accept input reports of that ID, take as many data bytes as the length byte gives, and join them
 * into the caller's byte stream; what did not fit stays pending at the front of the device's
 * receive buffer for the next read. HidOpenPath reopens an enumerated path and checks it is still
 * the wanted device, and the counting and open functions build on it. Open, read, write, flush and
 * close all hold the process-wide recursive lock.
 */
#include "link/HidRaw.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr uint8_t kReportId = 0x3F;
constexpr size_t kInputHeader = 2;              // report ID, data length
constexpr size_t kOutputHeader = 3;             // report ID, chunk length, continuation
constexpr size_t kMaxChunk = 61;
// Output reports longer than this are refused by HidWrite, because the report is built in an array
// of this size.
constexpr size_t kOutputReportBufferSize = 256;
constexpr uint32_t kInputBufferCount = 512;
constexpr size_t kMaxCollectedSerials = 6;
// The controller's reports are 64 bytes both ways (report ID, length, data); another
// interface of the same device has reports of its own and never answers ours.
constexpr uint16_t kControllerReportLength = 64;

bool IsInvalidHandle(HidServices::Handle handle)
{
    return handle == HidServices::kNoHandle || handle == ~HidServices::Handle{0};
}

}  // namespace

void HidInitDevice(HidDevice& device)
{
    device.handle = HidServices::kNoHandle;
    device.open = false;
    device.pending = 0;
    device.inputReportLength = 0;
    device.outputReportLength = 0;
    // Only time-outs that are still 0 get defaults, so values set before a re-init survive;
    // stepDeadlineMs and the receive buffer are left as they are.
    if (device.readTimeout == 0) device.readTimeout = HidDevice::kDefaultReadTimeoutMs;
    if (device.writeTimeout == 0) device.writeTimeout = HidDevice::kDefaultWriteTimeoutMs;
}

std::recursive_mutex& HidDeviceLock()
{
    // The lock is recursive, so a function holding it can call another that takes it; the static
    // is built once, on first use.
    static std::recursive_mutex lock;
    return lock;
}

std::string HidNarrowSerial(const std::wstring& serial)
{
    std::string narrow;
    for (wchar_t c : serial) {
        // Stops at 39 characters, so the text plus its terminator fits a 40-byte DeviceSerial
        // slot.
        if (c == L'\0' || narrow.size() == DeviceSerial::kSerialSize - 1) break;
        narrow.push_back(static_cast<uint32_t>(c) < 0x80 ? static_cast<char>(c) : '?');
    }
    return narrow;
}

HidServices::Handle HidOpenPath(HidServices& hid, const std::wstring& path, uint16_t vendor, uint16_t product,
                                HidResult& result, bool exclusiveFirst, HidInterfaceInfo& opened)
{
    HidServices::Handle handle = hid.Open(path, exclusiveFirst, result);
    // An exclusive open refused as busy is tried again as a shared one.
    if (handle == HidServices::kNoHandle && result == HidResult::kBusy) handle = hid.Open(path, false, result);
    if (handle == HidServices::kNoHandle) return HidServices::kNoHandle;
    // Any handle at all resets result, so kBusy reaches the caller only when no open succeeded.
    result = HidResult::kOk;

    // The interface listed there may have been replaced by another device since.
    if (!hid.Describe(handle, opened) || opened.vendor != vendor || opened.product != product) {
        hid.Close(handle);
        result = HidResult::kNotFound;
        return HidServices::kNoHandle;
    }
    return handle;
}

int HidCountInterfaces(HidServices& hid, uint16_t vendor, uint16_t product, int divisor)
{
    int count = 0;
    for (const HidInterfaceInfo& each : hid.Enumerate(vendor, product)) {
        HidResult result = HidResult::kOk;
        HidInterfaceInfo opened;
        const HidServices::Handle handle = HidOpenPath(hid, each.path, vendor, product, result, false, opened);
        // An interface held by another handle still counts; with divisor 2, five interfaces give
        // 2.
        if (handle != HidServices::kNoHandle || result == HidResult::kBusy) ++count;
        if (handle != HidServices::kNoHandle) hid.Close(handle);
    }
    return divisor > 0 ? count / divisor : count;
}

// Devices are told apart by serial number; the interfaces of a device without one are
// folded together by their interface numbers.
int HidCountDevices(HidServices& hid, uint16_t vendor, uint16_t product, DeviceSerial* slots, int slotCount)
{
    // At most six serials are kept, and none when slots is null or slotCount is not positive.
    const size_t slotLimit = std::min<size_t>(kMaxCollectedSerials, slots != nullptr && slotCount > 0 ? slotCount : 0);
    std::vector<std::string> collected;
    bool anyCollected = false;
    int interfaces = 1;
    int largestInterface = 0;
    std::string last;

    for (const HidInterfaceInfo& each : hid.Enumerate(vendor, product)) {
        HidResult result = HidResult::kOk;
        HidInterfaceInfo opened;
        const HidServices::Handle handle = HidOpenPath(hid, each.path, vendor, product, result, false, opened);
        if (handle == HidServices::kNoHandle) continue;
        // A serial string the device does not give is taken as none: such a
        // controller is still there, and its interfaces fold together below.
        const std::string serial = HidNarrowSerial(opened.serial);
        last = serial;
        const bool known = std::find(collected.begin(), collected.end(), serial) != collected.end();
        // An empty serial that was already collected is one more interface of a serial-less
        // device, and its interface number feeds the divisor below.
        if (serial.empty() && anyCollected && known) {
            ++interfaces;
            largestInterface = std::max(largestInterface, each.interfaceNumber);
        } else if (!known && interfaces == 1) {
            anyCollected = true;
            if (collected.size() < slotLimit) {
                DeviceSerial& slot = slots[collected.size()];
                slot.serial.fill(0);
                std::memcpy(slot.serial.data(), serial.data(), serial.size());
                collected.push_back(serial);
            }
        }
        hid.Close(handle);
    }

    // Example: one serial-less device with interfaces 0 and 1 collects "" once and then folds the
    // second interface, so interfaces is 2, largestInterface is 1, and devices is 2 / 2 = 1. Four
    // such interfaces numbered 0, 1, 0, 1 give 4 / 2 = 2.
    int devices = static_cast<int>(collected.size());
    if (interfaces > 2) {
        devices = interfaces / (largestInterface + 1);
    } else if (interfaces == 2 && collected.size() != 2) {
        devices = 2 / (largestInterface + 1);
    } else {
        // When nothing was folded, or two interfaces came with two serials, the count is one
        // device per collected serial.
        return devices;
    }
    // Slots past the collected serials, up to the device count and the slot limit, get the serial
    // of the last interface opened.
    for (size_t i = collected.size(); i < static_cast<size_t>(std::max(devices, 0)) && i < slotLimit; ++i) {
        slots[i].serial.fill(0);
        std::memcpy(slots[i].serial.data(), last.data(), last.size());
    }
    return devices;
}

HidStatus HidOpen(HidServices& hid, HidDevice& device, uint16_t vendor, uint16_t product, uint32_t instance,
                  const char* wantedSerial, int interfaceCount)
{
    std::lock_guard<std::recursive_mutex> lock(HidDeviceLock());
    if (device.open) return kHidBusy;
    const std::string wanted = wantedSerial != nullptr ? wantedSerial : "";
    uint32_t matches = 0;

    for (const HidInterfaceInfo& each : hid.Enumerate(vendor, product)) {
        HidResult result = HidResult::kOk;
        HidInterfaceInfo opened;
        const HidServices::Handle handle =
            HidOpenPath(hid, each.path, vendor, product, result, interfaceCount == 1, opened);
        // An interface held exclusively elsewhere ends the search at once, even if a later one
        // would match.
        if (handle == HidServices::kNoHandle && result == HidResult::kBusy) return kHidBusy;
        if (handle == HidServices::kNoHandle) continue;

        const uint16_t inputLength = opened.inputReportLength;
        const uint16_t outputLength = opened.outputReportLength;
        // Only interfaces with 64-byte input and output reports and the wanted serial reach
        // matches++, because of short-circuiting. So instance counts from 0 among those: instance
        // 1 skips the first such interface and takes the second.
        if (inputLength != kControllerReportLength || outputLength != kControllerReportLength ||
            HidNarrowSerial(opened.serial) != wanted || matches++ != instance) {
            hid.Close(handle);
            continue;
        }
        device.handle = handle;
        device.open = true;
        device.pending = 0;
        device.inputReportLength = inputLength;
        device.outputReportLength = outputLength;
        hid.SetInputBufferCount(handle, kInputBufferCount);
        return kHidOk;
    }
    return kHidNoInterface;
}

HidStatus HidRead(HidServices& hid, HidDevice& device, uint8_t* buffer, size_t count, size_t& received)
{
    std::lock_guard<std::recursive_mutex> lock(HidDeviceLock());
    received = 0;
    if (buffer == nullptr && count != 0) return kHidOtherFailure;
    uint8_t* const data = device.receiveBuffer.data();

    // When enough bytes are pending, the read is served without I/O. Example: pending 10 and count
    // 4 deliver 4 bytes and shift the other 6 to the front.
    if (device.pending > count) {
        if (count != 0) std::memcpy(buffer, data, count);
        std::memmove(data, data + count, device.pending - count);
        device.pending = static_cast<uint16_t>(device.pending - count);
        received = count;
        return kHidOk;
    }

    size_t delivered = device.pending;
    if (delivered != 0) std::memcpy(buffer, data, delivered);
    device.pending = 0;

    // The wait ends readTimeout from now, or at the step deadline when that comes first.
    uint64_t deadline = hid.NowMs() + device.readTimeout;
    if (device.stepDeadlineMs != 0) deadline = std::min(deadline, device.stepDeadlineMs);
    uint32_t skipped = 0;
    HidStatus status = kHidOk;
    while (delivered < count && status == kHidOk) {
        if (!device.open) {
            status = kHidNotOpen;
            break;
        }
        // pending is 0 at this point, so the receive buffer itself takes the raw report.
        const size_t reportLength = std::min<size_t>(device.inputReportLength, HidDevice::kReceiveBufferSize);
        // A report needs room for the two header bytes and at least one data byte.
        if (reportLength <= kInputHeader) {
            status = kHidIoFailure;
            break;
        }
        // At the deadline itself a report that has arrived is still taken, without waiting
        // (a read of what has arrived has its deadline at its start).
        const uint64_t now = hid.NowMs();
        size_t got = 0;
        // Past the deadline, or after 64 skipped reports, no read is made and the loop ends as on
        // a time-out; otherwise the wait is whatever time is left until the deadline.
        const HidResult io =
            now > deadline || skipped >= HidDevice::kMaxSkippedReports
                ? HidResult::kTimedOut
                : hid.ReadReport(device.handle, data, reportLength, static_cast<uint32_t>(deadline - now), got);
        if (io == HidResult::kTimedOut) {
            // A time-out after some data returns kHidOk with a short count; only a read that
            // delivered nothing reports kHidTimeout.
            if (delivered == 0) status = kHidTimeout;
            break;
        }
        if (io != HidResult::kOk) {
            status = kHidIoFailure;
            break;
        }
        got = std::min(got, reportLength);
        // A length byte beyond what the report holds is cut to the report.
        const size_t n = got < kInputHeader || data[0] != kReportId ? 0 : std::min<size_t>(data[1], got - kInputHeader);
        if (n == 0) {   // another report, or one without data: skip it
            ++skipped;
            continue;
        }
        const size_t remaining = count - delivered;
        // Surplus data becomes pending for the next read, and memmove is used because the ranges
        // can overlap. Example: 20 data bytes with 5 wanted leave 15 pending.
        if (n > remaining) {
            std::memcpy(buffer + delivered, data + kInputHeader, remaining);
            std::memmove(data, data + kInputHeader + remaining, n - remaining);
            device.pending = static_cast<uint16_t>(n - remaining);
            delivered = count;
        } else {
            std::memcpy(buffer + delivered, data + kInputHeader, n);
            delivered += n;
        }
    }
    // On failure, received still tells how many bytes were delivered.
    received = delivered;
    return status;
}

HidStatus HidWrite(HidServices& hid, HidDevice& device, const uint8_t* buffer, size_t count)
{
    std::lock_guard<std::recursive_mutex> lock(HidDeviceLock());
    if (buffer == nullptr && count != 0) return kHidOtherFailure;
    size_t sent = 0;
    while (sent < count) {
        if (!device.open) return kHidNotOpen;
        const size_t reportLength = device.outputReportLength;
        if (reportLength <= kOutputHeader || reportLength > kOutputReportBufferSize) return kHidOtherFailure;

        // Example: 150 bytes go out as chunks of 61, 61 and 28, with continuation flags 1, 1 and
        // 0.
        const size_t chunk = std::min({kMaxChunk, count - sent, reportLength - kOutputHeader});
        // The array is zero-filled, so a short chunk's report is padded with zeros; the full
        // report length is always written.
        std::array<uint8_t, kOutputReportBufferSize> report{};
        report[0] = kReportId;
        report[1] = static_cast<uint8_t>(chunk);
        report[2] = sent + chunk < count ? 1 : 0;
        std::memcpy(report.data() + kOutputHeader, buffer + sent, chunk);

        const HidResult io = hid.WriteReport(device.handle, report.data(), reportLength, device.writeTimeout);
        // A failure part way through returns with the earlier chunks already sent.
        if (io == HidResult::kTimedOut) return kHidTimeout;
        if (io != HidResult::kOk) return kHidIoFailure;
        sent += chunk;
    }
    return kHidOk;
}

HidStatus HidFlush(HidServices& hid, HidDevice& device)
{
    std::lock_guard<std::recursive_mutex> lock(HidDeviceLock());
    device.pending = 0;
    if (IsInvalidHandle(device.handle)) return kHidInvalidHandle;
    switch (hid.FlushInput(device.handle)) {
    case HidResult::kOk: return kHidOk;
    case HidResult::kNotFound: return kHidInvalidHandle;
    case HidResult::kGone: return kHidDeviceGone;
    default: return kHidOtherFailure;
    }
}

HidStatus HidClose(HidServices& hid, HidDevice& device)
{
    std::lock_guard<std::recursive_mutex> lock(HidDeviceLock());
    if (!device.open) return kHidNotOpen;
    if (IsInvalidHandle(device.handle)) return kHidInvalidHandle;
    hid.Close(device.handle);
    // The handle is reset, so a later flush reports kHidInvalidHandle.
    device.handle = HidServices::kNoHandle;
    device.open = false;
    device.pending = 0;
    return kHidOk;
}
