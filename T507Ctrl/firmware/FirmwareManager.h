#pragma once

#include "firmware/AsyncTask.h"
#include "firmware/FirmwareImage.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class ControllerLink;
class DeviceInfo;
class DeviceManager;
class Pauses;

// Writes a firmware image into the lighting controller's upgrade code on a worker
// thread: begin download, blocks of image bytes each followed by their CRC-16/ARC (high
// byte first), end download, restart. Every request goes through the link's request
// window; progress, name, size and outcome go to the progress window. Success here
// means the image went through and the restart was sent; whether the controller runs
// it is for the caller to see.
class FirmwareManager : public AsyncTask {
public:
    // The shared state.
    enum State : int32_t {
        kCancelled = 0,
        kReady = 1,
        kTransferring = 2,
        kSucceeded = 3,   // written and restarted
        kFailed = 4,
        kFinished = 5,
    };

    static constexpr size_t kCrcBytes = 2;

    FirmwareManager(TaskThreads& threads, Pauses& pauses);
    ~FirmwareManager() override;

    // The controller is in its upgrade code and has room for at least one image byte
    // beside the CRC in a block: only then can the download be written.
    static bool CanWriteBlocks(const DeviceInfo& info);

    void Init(ProgressWindow* progressWindow, DeviceManager* deviceManager);
    // Tells a connected controller to restart into its upgrade code (unless it runs
    // that already) and drops the connection; nothing once cancelled.
    void RequestUpgradeMode();
    // Starts the worker on the image; false when no worker could start.
    bool Start(FirmwareImage image);
    // Cancelled from now on; waits for the worker while handling messages.
    void Cancel();

    int32_t GetState() const { return state_.load(); }
    // A download was begun, and with it the controller's firmware erased: from then on
    // only a controller seen running its firmware again shows the update whole.
    bool DownloadBegan() const { return downloadBegan_.load(); }
    const FirmwareImage& Image() const { return image_; }
    // kSucceeded or kFailed from the moment the task reports its outcome (before the
    // report reaches the progress window); kReady until then and for a cancelled task.
    int32_t Outcome() const { return outcome_.load(); }

protected:
    int32_t Run() override;
    void OnFinish(int32_t result) override;

private:
    // Sends count image bytes from offset as one block with their CRC.
    int32_t SendBlock(size_t offset, size_t count);
    // Reads the boot loader's answer to command; false only when it answered with a
    // status other than 0 (no answer is no status).
    bool AcknowledgedOk(uint8_t command);
    // The same for the end of the download, from what came within a short grace.
    bool EndNotRefused();
    static bool StatusOk(const uint8_t* reply, size_t length, uint8_t command);
    // Progress to the window when the percentage differs from the last one sent.
    void ReportPercent(uint64_t percent);
    // The state becomes `to` unless the task was cancelled meanwhile.
    void MoveStateUnlessCancelled(int32_t to);

    Pauses& pauses_;
    DeviceManager* deviceManager_ = nullptr;
    ControllerLink* link_ = nullptr;
    FirmwareImage image_;
    std::vector<uint8_t> buffer_;
    int64_t lastPercent_ = -1;
    std::atomic<int32_t> state_{kReady};
    std::atomic<int32_t> outcome_{kReady};
    std::atomic<bool> downloadBegan_{false};
};
