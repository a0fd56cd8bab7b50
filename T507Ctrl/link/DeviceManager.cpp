/*
 * Owns the USB HID transport and the controller link over a device table that the caller keeps
 * alive, and serialises every operation on one mutex. Setup has to run first: before it the link
 * type is none, so the operations return 0, false or null, or do nothing. RefreshNames rescans the
 * machine and fills the name list that Names copies out and that Connect's index refers to.
 */
#include "link/DeviceManager.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int32_t kLinkNone = 0;
constexpr int32_t kLinkUsbHid = 1;

}  // namespace

std::wstring DeviceDisplayName(const DeviceEntry& entry)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X_%04X", entry.vendor, entry.product);
    return std::wstring(text, text + std::strlen(text));
}

DeviceManager::DeviceManager(HidServices& hid, Pauses& pauses) : hid_(hid)
{
    link_.SetPauses(&pauses);
}

DeviceManager::~DeviceManager()
{
    std::lock_guard<std::mutex> lock(lock_);
    transport_.reset();   // closes the device
}

void DeviceManager::Setup(RequestWindow* window, DeviceEntry* table, int32_t rowCount)
{
    std::lock_guard<std::mutex> lock(lock_);
    table_ = table;
    // A null table or a count of 0 or less leaves no rows, so every loop over table_ is empty.
    rowCount_ = table != nullptr && rowCount > 0 ? rowCount : 0;
    transport_ = std::make_unique<BrymoUsbDev>(hid_);
    transport_->Init(table_, rowCount_);
    link_.Attach(transport_.get(), window);
    linkType_ = kLinkUsbHid;
}

int32_t DeviceManager::Connect(int32_t index)
{
    std::lock_guard<std::mutex> lock(lock_);
    if (linkType_ == kLinkNone) return 0;
    // presentCount_ comes from the last RefreshNames; only indices above it are refused here, and
    // the rest go on to the transport's Open.
    if (index > presentCount_) return 0;
    selectedIndex_ = index;
    return transport_->Open(index);
}

void DeviceManager::Disconnect()
{
    std::lock_guard<std::mutex> lock(lock_);
    if (linkType_ != kLinkNone) transport_->Close();
}

int32_t DeviceManager::IsConnected()
{
    std::lock_guard<std::mutex> lock(lock_);
    return linkType_ != kLinkNone && transport_->IsOpen() != 0 ? 1 : 0;
}

ControllerLink* DeviceManager::Controller()
{
    std::lock_guard<std::mutex> lock(lock_);
    // The pointer is to a member, so it lives as long as the manager; requests made through it
    // then run without this lock.
    return linkType_ != kLinkNone ? &link_ : nullptr;
}

int32_t DeviceManager::SelectedIndex()
{
    std::lock_guard<std::mutex> lock(lock_);
    return selectedIndex_;
}

int32_t DeviceManager::PresentCount()
{
    std::lock_guard<std::mutex> lock(lock_);
    return presentCount_;
}

void DeviceManager::RefreshNames()
{
    std::lock_guard<std::mutex> lock(lock_);
    if (linkType_ == kLinkNone) return;
    presentCount_ = transport_->CountPresent();
    names_.clear();
    std::wstring name;
    for (int32_t i = 0; i < presentCount_; ++i) {
        // The i-th name comes from the first present row at or after row i; when no such row is
        // found, the previous name is kept, which is empty for the first.
        for (int32_t row = i; row < rowCount_; ++row) {
            if (table_[row].present != 0) {
                name = DeviceDisplayName(table_[row]);
                break;
            }
        }
        names_.push_back(name);
    }
}

std::vector<std::wstring> DeviceManager::Names()
{
    std::lock_guard<std::mutex> lock(lock_);
    // Returns a copy, so the caller can use it after the lock is released.
    return names_;
}

void DeviceManager::BeginStep(uint32_t budgetMs)
{
    std::lock_guard<std::mutex> lock(lock_);
    if (linkType_ != kLinkNone) transport_->BeginStep(budgetMs);
}

bool DeviceManager::StepOverrun()
{
    std::lock_guard<std::mutex> lock(lock_);
    return linkType_ != kLinkNone && transport_->StepOverrun();
}

void DeviceManager::EndStep()
{
    std::lock_guard<std::mutex> lock(lock_);
    if (linkType_ != kLinkNone) transport_->EndStep();
}

bool DeviceManager::ControllerGone()
{
    std::lock_guard<std::mutex> lock(lock_);
    return linkType_ != kLinkNone && transport_->IsOpen() != 0 && transport_->DeviceGone();
}

bool DeviceManager::IsTableDevice(uint16_t vendor, uint16_t product)
{
    std::lock_guard<std::mutex> lock(lock_);
    for (int32_t row = 0; row < rowCount_; ++row) {
        if (table_[row].vendor == vendor && table_[row].product == product) return true;
    }
    return false;
}
