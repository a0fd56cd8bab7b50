/*
 * Simulates a HID bus over a list of attached devices, each of which shows one path per interface
 * while it is present. Enumerate, Open and the report calls all rebuild that list through
 * PresentInterfacesLocked, under one mutex. Open hands out numbered handles that remember their
 * interface, whether they are exclusive, and the controller's epoch at opening. Every later call
 * checks that epoch, so a handle opened before its device left reports kGone. Only a controller's
 * reporting interface reaches the controller: reads pull from a per-handle input queue, writes
 * feed ReceiveOutputReport, and waits are charged to the shared simulated clock.
 */
#include "sim/SimHidBus.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwctype>

namespace {

// Input and output report length that InfoLocked announces for devices added with AddOtherDevice;
// no report is ever read from or written to them.
constexpr uint16_t kOtherReportLength = 9;
constexpr uint32_t kWriteTimeMs = 1;   // one output report per interrupt interval

// Widens each char to one wchar_t without decoding, which is enough because PathLocked only
// formats ASCII text.
std::wstring Widen(const char* text)
{
    return std::wstring(text, text + std::strlen(text));
}

// Paths compare case-insensitively, character by character, so an Open path written with VID_ and
// PID_ in upper case still matches the lower-case path that PathLocked formats.
bool SamePath(const std::wstring& a, const std::wstring& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](wchar_t x, wchar_t y) {
               return std::towlower(static_cast<wint_t>(x)) == std::towlower(static_cast<wint_t>(y));
           });
}

}  // namespace

SimHidBus::SimHidBus(SimClock& clock) : clock_(clock) {}

void SimHidBus::Attach(SimLightingController& controller)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const SimControllerIdentity& id = controller.Identity();
    // busNumber is the device's index in devices_, fixed at attach time, and it feeds the instance
    // part of every path, so two identical controllers still get different paths. An interface
    // count below 1 is raised to 1, so a controller always shows at least one path.
    devices_.push_back({&controller, id.vendor, id.product, id.serial, std::max(id.interfaceCount, 1),
                        static_cast<int>(devices_.size())});
}

void SimHidBus::AddOtherDevice(uint16_t vendor, uint16_t product, const std::wstring& serial)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Devices without a controller are always present, have one interface and keep the same path
    // for the life of the bus.
    devices_.push_back({nullptr, vendor, product, serial, 1, static_cast<int>(devices_.size())});
}

bool SimHidBus::DevicePresentLocked(const Device& device) const
{
    // For a controller, Present() also lets a return whose time has come take effect before the
    // answer is given.
    return device.controller == nullptr || device.controller->Present();
}

std::wstring SimHidBus::PathLocked(const Device& device, int interfaceNumber) const
{
    char text[160];
    // The path is built by appending at offset n: vendor and product, then &mi_NN only for
    // multi-interface devices, then the instance and interface parts. Example: vendor 0x1234,
    // product 0x5678, interface 1 of 2 gives a path that begins with vid_1234&pid_5678&mi_01#7&.
    int n = std::snprintf(text, sizeof text, "\\\\?\\hid#vid_%04x&pid_%04x", device.vendor, device.product);
    if (device.interfaces > 1) n += std::snprintf(text + n, sizeof text - n, "&mi_%02d", interfaceNumber);
    // The instance part changes with every arrival, as after a move to another port.
    const unsigned arrivals = device.controller != nullptr ? static_cast<unsigned>(device.controller->Arrivals()) : 0;
    // busNumber * 0x1011 keeps otherwise equal devices apart, and each arrival adds 0x10000, so a
    // path taken before a return no longer matches afterwards.
    std::snprintf(text + n, sizeof text - n, "#7&%x&0&%04d#{4d1e55b2-f16f-11cf-88cb-001111000030}",
                  0x2a8c31f0u + static_cast<unsigned>(device.busNumber) * 0x1011u + arrivals * 0x10000u,
                  interfaceNumber);
    return Widen(text);
}

std::vector<SimHidBus::Interface> SimHidBus::PresentInterfacesLocked() const
{
    std::vector<Interface> present;
    // Interfaces are listed in attach order, then in interface-number order, so Enumerate and Open
    // walk the same sequence. An absent controller contributes nothing.
    for (size_t i = 0; i < devices_.size(); ++i) {
        if (!DevicePresentLocked(devices_[i])) continue;
        for (int number = 0; number < devices_[i].interfaces; ++number) {
            present.push_back({i, number, PathLocked(devices_[i], number)});
        }
    }
    return present;
}

std::vector<std::wstring> SimHidBus::PresentPaths() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::wstring> paths;
    for (const Interface& each : PresentInterfacesLocked()) paths.push_back(each.path);
    return paths;
}

size_t SimHidBus::OpenHandleCount() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return handles_.size();
}

std::vector<uint32_t> SimHidBus::InputBufferCounts() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return inputBufferCounts_;
}

std::vector<HidInterfaceInfo> SimHidBus::Enumerate(uint16_t vendor, uint16_t product)
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<HidInterfaceInfo> found;
    for (const Interface& each : PresentInterfacesLocked()) {
        const Device& device = devices_[each.device];
        // A zero vendor or product matches any value, so Enumerate(0, 0) lists every present
        // interface.
        if ((vendor != 0 && device.vendor != vendor) || (product != 0 && device.product != product)) continue;
        found.push_back(InfoLocked(each));
    }
    return found;
}

HidInterfaceInfo SimHidBus::InfoLocked(const Interface& where) const
{
    const Device& device = devices_[where.device];
    HidInterfaceInfo info;
    info.path = where.path;
    info.vendor = device.vendor;
    info.product = device.product;
    info.interfaceNumber = where.number;
    if (device.controller == nullptr) {
        // Serials are cut to at most 39 characters, here and for controllers below.
        info.serial = device.serial.substr(0, 39);
        info.inputReportLength = kOtherReportLength;
        info.outputReportLength = kOtherReportLength;
        return info;
    }
    const SimControllerIdentity& id = device.controller->Identity();
    // A serial the device will not give reads as none.
    if (!device.controller->SerialReadFails()) {
        // While the controller runs its upgrade code and its identity has an upgrade-code serial,
        // that serial replaces the normal one.
        const bool inBootLoader = id.upgradeCodeSerial && device.controller->InUpgradeCode();
        info.serial = (inBootLoader ? *id.upgradeCodeSerial : device.serial).substr(0, 39);
    }
    // Only the reporting interface announces the controller's real report lengths; every other
    // interface of the controller gets otherReportLength for both directions.
    const bool reporting = where.number == id.ReportInterface();
    info.inputReportLength = reporting ? id.inputReportLength : id.otherReportLength;
    info.outputReportLength = reporting ? id.outputReportLength : id.otherReportLength;
    return info;
}

HidServices::Handle SimHidBus::Open(const std::wstring& path, bool exclusive, HidResult& result)
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (const Interface& each : PresentInterfacesLocked()) {
        if (!SamePath(each.path, path)) continue;
        const Device& device = devices_[each.device];
        // A controller marked as held exclusively elsewhere refuses every open of any of its
        // interfaces.
        if (device.controller != nullptr && device.controller->HeldExclusively()) {
            result = HidResult::kBusy;
            return kNoHandle;
        }
        for (const auto& [handle, open] : handles_) {
            // Two handles on the same interface clash when either of them is exclusive. Shared
            // opens can stack, but an exclusive open excludes all others, and a shared open is
            // refused while an exclusive one exists.
            if (open.where.device == each.device && open.where.number == each.number && (open.exclusive || exclusive)) {
                result = HidResult::kBusy;
                return kNoHandle;
            }
        }
        // Handles count up from 0x100 and are never reused within one bus.
        const Handle handle = nextHandle_++;
        // The epoch captured here is what AliveLocked compares against later; other devices record
        // 0 and are never compared.
        OpenHandle open{each, exclusive, device.controller != nullptr ? device.controller->Epoch() : 0, 0};
        // Only a reporting-interface handle gets an input queue, and that queue holds only the
        // reports queued after this open.
        if (ReportingLocked(open)) open.queue = device.controller->OpenInputQueue();
        handles_[handle] = open;
        result = HidResult::kOk;
        return handle;
    }
    // No present interface matched, which includes a path taken from a controller that has since
    // left, or has returned under a new instance part.
    result = HidResult::kNotFound;
    return kNoHandle;
}

SimLightingController* SimHidBus::ReportingLocked(const OpenHandle& open) const
{
    const Device& device = devices_[open.where.device];
    if (device.controller == nullptr || open.where.number != device.controller->Identity().ReportInterface()) {
        return nullptr;
    }
    return device.controller;
}

HidResult SimHidBus::UsableLocked(Handle handle) const
{
    if (handles_.find(handle) == handles_.end()) return HidResult::kNotFound;
    return AliveLocked(handle) != nullptr ? HidResult::kOk : HidResult::kGone;
}

const SimHidBus::OpenHandle* SimHidBus::AliveLocked(Handle handle) const
{
    const auto it = handles_.find(handle);
    if (it == handles_.end()) return nullptr;
    const Device& device = devices_[it->second.where.device];
    if (device.controller == nullptr) return &it->second;
    // A controller that is absent, or that left and came back since the handle was opened (its
    // epoch moved on), makes the handle dead. The handle still stays in handles_ until Close.
    if (!device.controller->Present() || device.controller->Epoch() != it->second.epoch) return nullptr;
    return &it->second;
}

bool SimHidBus::Describe(Handle handle, HidInterfaceInfo& info)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const OpenHandle* open = AliveLocked(handle);
    if (open == nullptr) return false;
    info = InfoLocked(open->where);
    return true;
}

void SimHidBus::SetInputBufferCount(Handle handle, uint32_t count)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // The count is only recorded for InputBufferCounts; nothing in the simulation limits queue
    // length by it.
    if (AliveLocked(handle) != nullptr) inputBufferCounts_.push_back(count);
}

HidResult SimHidBus::FlushInput(Handle handle)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const HidResult usable = UsableLocked(handle);
    if (usable != HidResult::kOk) return usable;
    const OpenHandle* open = AliveLocked(handle);
    // Only reports already due are dropped; ones scheduled for later stay queued.
    if (SimLightingController* controller = ReportingLocked(*open)) controller->DropArrivedInput(open->queue);
    return HidResult::kOk;
}

HidResult SimHidBus::ReadReport(Handle handle, uint8_t* report, size_t length, uint32_t timeoutMs,
                                size_t& received)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // received is cleared first, so every failing return reports zero bytes.
    received = 0;
    const HidResult usable = UsableLocked(handle);
    if (usable != HidResult::kOk) return usable;
    const OpenHandle* open = AliveLocked(handle);
    // The handle is checked before the buffer, so a dead handle reports kGone even when report is
    // null.
    if (report == nullptr) return HidResult::kOther;
    if (SimLightingController* controller = ReportingLocked(*open)) {
        const std::optional<SimInputReport> next = controller->PeekInputReport(open->queue);
        const uint64_t now = clock_.NowMs();
        // A report counts as arriving within the wait when it is ready by now + timeout, and the
        // clock jumps only to its ready time. Example: now 100, timeout 50, report ready at 130:
        // the clock advances by 30 and the report is returned.
        if (next && next->readyMs <= now + timeoutMs) {
            if (next->readyMs > now) clock_.Advance(next->readyMs - now);
            controller->PopInputReport(open->queue);
            // A longer report is cut to the caller's length; a shorter one leaves the rest of the
            // buffer untouched.
            received = std::min(length, next->bytes.size());
            std::memcpy(report, next->bytes.data(), received);
            return HidResult::kOk;
        }
    }
    // Reads on non-reporting interfaces also end here, so they always cost the full timeout.
    clock_.Advance(timeoutMs);   // nothing came within the wait
    return HidResult::kTimedOut;
}

HidResult SimHidBus::WriteReport(Handle handle, const uint8_t* report, size_t length, uint32_t timeoutMs)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const HidResult usable = UsableLocked(handle);
    if (usable != HidResult::kOk) return usable;
    const OpenHandle* open = AliveLocked(handle);
    if (report == nullptr) return HidResult::kOther;
    SimLightingController* controller = ReportingLocked(*open);
    if (controller == nullptr) return HidResult::kOk;   // another interface: the write goes nowhere
    // The driver takes output reports of exactly the device's length.
    if (length != controller->Identity().outputReportLength) return HidResult::kOther;
    // An injected write time-out consumes the whole timeout on the clock, and the controller never
    // sees the report.
    if (controller->TakeWriteTimeout()) {
        clock_.Advance(timeoutMs);
        return HidResult::kTimedOut;
    }
    // The clock moves on before delivery, so the controller logs the report one interval after the
    // call began.
    clock_.Advance(kWriteTimeMs);
    controller->ReceiveOutputReport(report, length);
    return HidResult::kOk;
}

void SimHidBus::Close(Handle handle)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = handles_.find(handle);
    if (it == handles_.end()) return;
    // The input queue is closed even for a dead handle, so no queue outlives its handle.
    if (SimLightingController* controller = ReportingLocked(it->second)) controller->CloseInputQueue(it->second.queue);
    handles_.erase(it);
}
