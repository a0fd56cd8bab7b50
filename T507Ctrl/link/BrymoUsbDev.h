#pragma once

#include "link/CommInter.h"
#include "link/HidRaw.h"
#include "link/HidServices.h"

#include <atomic>
#include <mutex>
#include <vector>

// The USB HID transport of the lighting controller: finds the device of a table row,
// opens it, and moves frames as 0x3F reports. Open, Read, Write, Close and the
// destructor hold the transport's mutex, then the raw layer's lock; CountPresent and
// IsOpen take none.
class BrymoUsbDev final : public CommInter {
public:
    static constexpr uint32_t kReadTimeoutMs = 1000;
    static constexpr uint32_t kWriteTimeoutMs = 50;

    explicit BrymoUsbDev(HidServices& hid);
    ~BrymoUsbDev();
    BrymoUsbDev(const BrymoUsbDev&) = delete;
    BrymoUsbDev& operator=(const BrymoUsbDev&) = delete;

    // Keeps the table (owned by the caller, who keeps it alive).
    void Init(DeviceEntry* table, int32_t rowCount);

    int32_t CountPresent() override;
    int32_t Open(int32_t index) override;
    int32_t IsOpen() override;
    int32_t Read(uint8_t* buffer, int32_t count) override;
    int32_t ReadArrived(uint8_t* buffer, int32_t count) override;
    int32_t Write(const uint8_t* buffer, int32_t count) override;
    int32_t Close() override;

    // Until EndStep, no read waits past budgetMs from now: a connection step (device
    // information, version, tables) ends in time whatever the device sends, however slowly.
    void BeginStep(uint32_t budgetMs);
    // The step's time has run out: its reads from then on get nothing.
    bool StepOverrun();
    void EndStep();

    const std::vector<DeviceSerial>& Serials() const { return serials_; }
    // The open interface was found gone by a read or write (the handle is dead even if
    // the controller came back, under a new path); cleared by the next Open.
    bool DeviceGone() const { return gone_; }

private:
    HidServices& hid_;
    std::mutex lock_;
    std::atomic<int32_t> open_{0};
    std::atomic<bool> gone_{false};
    HidDevice device_;
    DeviceEntry* table_ = nullptr;
    int32_t rowCount_ = 0;
    std::vector<DeviceSerial> serials_;

    // Read under the lock, waiting at most timeoutMs for each report.
    int32_t ReadLocked(uint8_t* buffer, int32_t count, uint32_t timeoutMs);
};
