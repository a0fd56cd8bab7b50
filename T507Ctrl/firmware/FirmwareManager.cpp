#include "firmware/FirmwareManager.h"

#include "base/Pauses.h"
#include "firmware/Crc16.h"
#include "link/DeviceInfo.h"
#include "link/ControllerProtocol.h"
#include "link/DeviceManager.h"
#include "link/Frame.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t kAfterBeginMs = 100;
constexpr uint32_t kBeforeBlocksMs = 100;
constexpr uint32_t kAfterRestartMs = 10;
// The end of a download need not be acknowledged: an acknowledgement is looked for
// this long after the command, and nothing waits for one that has not come by then.
constexpr uint32_t kEndAcknowledgementMs = 20;
constexpr int32_t kFullProgress = 100;

}  // namespace

FirmwareManager::FirmwareManager(TaskThreads& threads, Pauses& pauses) : AsyncTask(threads), pauses_(pauses) {}

FirmwareManager::~FirmwareManager() { EndWorker(); }

bool FirmwareManager::CanWriteBlocks(const DeviceInfo& info)
{
    return info.IsValid() && info.InUpgradeMode() && info.MaxPayload() > kCrcBytes;
}

void FirmwareManager::Init(ProgressWindow* progressWindow, DeviceManager* deviceManager)
{
    SetProgressWindow(progressWindow);
    deviceManager_ = deviceManager;
    link_ = deviceManager != nullptr ? deviceManager->Controller() : nullptr;
    state_.store(kReady);
    outcome_.store(kReady);
    downloadBegan_.store(false);
    image_ = {};
}

void FirmwareManager::RequestUpgradeMode()
{
    if (state_.load() == kCancelled || deviceManager_ == nullptr || link_ == nullptr) return;
    if (deviceManager_->IsConnected() == 0) return;
    // One found in its upgrade code (an update that failed) is where the update needs
    // it: the command is for the firmware, and the boot loader has no use for it.
    if (!link_->Info().InUpgradeMode()) {
        const uint8_t payload[] = {0x00, ControllerCommand::kUpgradeKey};
        link_->Send(ControllerCommand::kUpgradeMode, payload, sizeof payload);
    }
    deviceManager_->Disconnect();
}

bool FirmwareManager::Start(FirmwareImage image)
{
    image_ = std::move(image);
    return AsyncTask::Start();
}

void FirmwareManager::Cancel()
{
    state_.store(kCancelled);
    WaitWithMessages();
}

void FirmwareManager::MoveStateUnlessCancelled(int32_t to)
{
    int32_t seen = state_.load();
    while (seen != kCancelled && !state_.compare_exchange_weak(seen, to)) {
    }
}

bool FirmwareManager::AcknowledgedOk(uint8_t command)
{
    uint8_t reply[Frame::kOverhead + 1] = {};
    link_->ReadRaw(reply, sizeof reply);
    return StatusOk(reply, sizeof reply, command);
}

bool FirmwareManager::EndNotRefused()
{
    pauses_.Sleep(kEndAcknowledgementMs);
    uint8_t reply[Frame::kOverhead + 1] = {};
    link_->ReadArrived(reply, sizeof reply);
    // One that comes later is dropped before the restart leaves, and the restart takes
    // the controller off the bus: it is never read as the answer to anything.
    return StatusOk(reply, sizeof reply, ControllerCommand::kEndDownload);
}

bool FirmwareManager::StatusOk(const uint8_t* reply, size_t length, uint8_t command)
{
    Frame frame;
    if (frame.Parse(reply, length) == 0 || frame.Command() != command || frame.Length() == 0) return true;
    return frame.Bytes()[0] == 0;
}

void FirmwareManager::ReportPercent(uint64_t percent)
{
    if (static_cast<int64_t>(percent) == lastPercent_) return;
    lastPercent_ = static_cast<int64_t>(percent);
    FirmwareProgress progress;
    progress.kind = FirmwareProgress::Kind::kPercent;
    progress.percent = static_cast<int32_t>(percent);
    SendProgress(progress);
}

int32_t FirmwareManager::Run()
{
    if (state_.load() == kCancelled || deviceManager_ == nullptr || link_ == nullptr) return 0;
    if (deviceManager_->IsConnected() == 0) return 0;
    const uint8_t key = ControllerCommand::kUpgradeKey;
    // Whatever becomes of the send, the boot loader may have taken it and erased.
    downloadBegan_.store(true);
    if (link_->Send(ControllerCommand::kBeginDownload, &key, 1) == 0) return 0;
    pauses_.Sleep(kAfterBeginMs);
    if (!AcknowledgedOk(ControllerCommand::kBeginDownload)) return 0;
    int32_t ok = 1;

    pauses_.Sleep(kBeforeBlocksMs);
    // A block is also one frame: from a controller that takes more than a frame can
    // carry, it gets the largest block a frame holds.
    const size_t blockSize = std::min<size_t>(link_->Info().MaxPayload(), Frame::kMaxBuildPayload);
    // A block without room for data would never move the download on.
    if (blockSize <= kCrcBytes) return 0;
    const size_t dataPerBlock = blockSize - kCrcBytes;

    const uint64_t length = image_.bytes.size();
    buffer_.assign(blockSize, 0);
    const uint64_t fullBlocks = length / dataPerBlock;
    const uint64_t rest = length % dataPerBlock;
    const uint64_t onePercent = (length + 99) / 100;

    MoveStateUnlessCancelled(kReady);
    if (state_.load() != kCancelled) {
        FirmwareProgress file;
        file.kind = FirmwareProgress::Kind::kFile;
        file.file = FileTextsOf(image_);
        SendProgress(file);
    }

    if (state_.load() != kCancelled) {
        MoveStateUnlessCancelled(kTransferring);
        lastPercent_ = -1;
        for (uint64_t i = 0; ok != 0 && i < fullBlocks; ++i) {
            if (state_.load() == kCancelled) break;
            ok = SendBlock(static_cast<size_t>(i * dataPerBlock), dataPerBlock);
            // A cancelled task reports nothing more.
            if (ok != 0 && state_.load() != kCancelled) ReportPercent((i * dataPerBlock + onePercent - 1) / onePercent);
        }
        if (state_.load() != kCancelled && ok != 0) {
            if (rest != 0) ok = SendBlock(static_cast<size_t>(fullBlocks * dataPerBlock), static_cast<size_t>(rest));
            if (ok != 0) {
                ReportPercent(kFullProgress);
                ok = link_->Send(ControllerCommand::kEndDownload, &key, 1) != 0 && EndNotRefused() ? 1 : 0;
            }
        }
    }
    buffer_.clear();
    return ok;
}

int32_t FirmwareManager::SendBlock(size_t offset, size_t count)
{
    if (count + kCrcBytes > buffer_.size() || offset + count > image_.bytes.size()) return 0;
    std::memcpy(buffer_.data(), image_.bytes.data() + offset, count);
    const uint16_t crc = Crc16Arc(buffer_.data(), count);
    buffer_[count] = static_cast<uint8_t>(crc >> 8);
    buffer_[count + 1] = static_cast<uint8_t>(crc & 0xFF);
    return link_->Send(ControllerCommand::kBlock, buffer_.data(), static_cast<uint16_t>(count + kCrcBytes));
}

void FirmwareManager::OnFinish(int32_t result)
{
    if (state_.load() != kCancelled) {
        int32_t ok = 0;
        if (result != 0) {
            const uint8_t key = ControllerCommand::kUpgradeKey;
            ok = link_->Send(ControllerCommand::kRestart, &key, 1);
            pauses_.Sleep(kAfterRestartMs);
        }
        const int32_t outcome = ok != 0 ? kSucceeded : kFailed;
        state_.store(outcome);
        outcome_.store(outcome);
        FirmwareProgress told;
        told.kind = ok != 0 ? FirmwareProgress::Kind::kWritten : FirmwareProgress::Kind::kWriteFailed;
        SendProgress(told);
    }
    state_.store(kFinished);
}
