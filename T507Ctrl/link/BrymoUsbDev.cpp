/*
 * Implements the controller transport over HID. Init keeps the caller's device table, CountPresent
 * rescans and marks each row present or absent, and Open picks a present row and opens its
 * interface. Read, ReadArrived and Write move frames under one mutex, with Read flushing input
 * after its reply and Write flushing before its request, so a reply never meets a stale report.
 * BeginStep and EndStep bound a connection step by a deadline kept in the raw device. gone_
 * records a flush that found the device gone and stays set until the next Open.
 */
#include "link/BrymoUsbDev.h"

#include <algorithm>

BrymoUsbDev::BrymoUsbDev(HidServices& hid) : hid_(hid)
{
    device_.readTimeout = kReadTimeoutMs;
    device_.writeTimeout = kWriteTimeoutMs;
}

BrymoUsbDev::~BrymoUsbDev()
{
    std::lock_guard<std::mutex> lock(lock_);
    if (HidClose(hid_, device_) == kHidOk) open_ = 0;
}

void BrymoUsbDev::Init(DeviceEntry* table, int32_t rowCount)
{
    table_ = table;
    // A null table or a non-positive count leaves zero rows, so every row loop and Open find
    // nothing; serials_ gets one slot per row.
    rowCount_ = table != nullptr && rowCount > 0 ? rowCount : 0;
    serials_.assign(static_cast<size_t>(rowCount_), DeviceSerial{});
    HidInitDevice(device_);
}

int32_t BrymoUsbDev::CountPresent()
{
    int32_t present = 0;
    for (int32_t row = 0; row < rowCount_; ++row) {
        DeviceEntry& entry = table_[row];
        const int devices = HidCountDevices(hid_, entry.vendor, entry.product, serials_.data(),
                                            static_cast<int>(serials_.size()));
        entry.present = devices != 0 ? 1 : 0;
        present += entry.present;
    }
    return present;
}

int32_t BrymoUsbDev::Open(int32_t index)
{
    int32_t row = index;
    // Takes the first present row from index on: with rows 0 to 2 and only row 2 present, Open(0)
    // opens row 2. When no row from index on is present, the row asked for is still tried, and an
    // index out of range ends closed.
    for (int32_t i = index; i >= 0 && i < rowCount_; ++i) {
        if (table_[i].present != 0) {
            row = i;
            break;
        }
    }

    std::lock_guard<std::mutex> lock(lock_);
    if (row < 0 || row >= rowCount_) {
        open_ = 0;
        return 0;
    }
    gone_ = false;
    const DeviceEntry& entry = table_[row];
    const DeviceSerial& slot = serials_[static_cast<size_t>(row)];
    const int interfaces = HidCountInterfaces(hid_, entry.vendor, entry.product, 1);
    HidOpen(hid_, device_, entry.vendor, entry.product, slot.instance, slot.serial.data(), interfaces);
    // Open only when the device really is: an interface held exclusively elsewhere
    // leaves it closed, and no request could succeed.
    open_ = device_.open ? 1 : 0;
    return open_;
}

int32_t BrymoUsbDev::IsOpen()
{
    return open_;
}

int32_t BrymoUsbDev::Read(uint8_t* buffer, int32_t count)
{
    std::lock_guard<std::mutex> lock(lock_);
    return ReadLocked(buffer, count, kReadTimeoutMs);
}

int32_t BrymoUsbDev::ReadArrived(uint8_t* buffer, int32_t count)
{
    std::lock_guard<std::mutex> lock(lock_);
    return ReadLocked(buffer, count, 0);
}

int32_t BrymoUsbDev::ReadLocked(uint8_t* buffer, int32_t count, uint32_t timeoutMs)
{
    if (open_ == 0 || buffer == nullptr || count <= 0) return 0;
    size_t received = 0;
    // The wait is set for this read only and put back afterwards, so the zero wait of ReadArrived
    // never outlasts its call.
    device_.readTimeout = timeoutMs;
    const HidStatus status = HidRead(hid_, device_, buffer, static_cast<size_t>(count), received);
    device_.readTimeout = kReadTimeoutMs;
    // The surplus of this reply never reaches the next request.
    if (HidFlush(hid_, device_) == kHidDeviceGone) gone_ = true;
    return status == kHidOk ? static_cast<int32_t>(received) : 0;
}

int32_t BrymoUsbDev::Write(const uint8_t* buffer, int32_t count)
{
    std::lock_guard<std::mutex> lock(lock_);
    if (open_ == 0 || buffer == nullptr || count < 0) return 0;
    // Stale input goes before the request leaves, not after: a reply can arrive as soon
    // as the last report is out, and a flush then would throw it away.
    if (HidFlush(hid_, device_) == kHidDeviceGone) gone_ = true;
    const HidStatus status = HidWrite(hid_, device_, buffer, static_cast<size_t>(count));
    return status == kHidOk ? 1 : 0;
}

void BrymoUsbDev::BeginStep(uint32_t budgetMs)
{
    std::lock_guard<std::mutex> lock(lock_);
    // At least 1 ms, because a deadline of 0 means no step: a budget of 0 at NowMs 5000 gives
    // 5001, not an unbounded step.
    device_.stepDeadlineMs = hid_.NowMs() + std::max<uint32_t>(budgetMs, 1);
}

bool BrymoUsbDev::StepOverrun()
{
    std::lock_guard<std::mutex> lock(lock_);
    return device_.stepDeadlineMs != 0 && hid_.NowMs() >= device_.stepDeadlineMs;
}

void BrymoUsbDev::EndStep()
{
    std::lock_guard<std::mutex> lock(lock_);
    device_.stepDeadlineMs = 0;
}

int32_t BrymoUsbDev::Close()
{
    std::lock_guard<std::mutex> lock(lock_);
    // open_ drops only when the close succeeds; the result is 0 either way.
    if (HidClose(hid_, device_) == kHidOk) open_ = 0;
    return 0;
}
