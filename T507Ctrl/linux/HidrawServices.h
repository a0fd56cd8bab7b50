#pragma once

#include "link/HidServices.h"
#include "linux/HidrawDescription.h"
#include "linux/UniqueFd.h"

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The HID services of Linux, straight on the kernel's hidraw nodes: sysfs for the list
// of interfaces (vendor, product, serial, USB interface number from HID_PHYS's
// "/inputN"), the report descriptor for the report lengths, flock for exclusive and shared opens, poll for the bounded
// waits. (hidapi hides the descriptor and the file descriptor, so it can give neither
// the report lengths nor an exclusive open.)
class HidrawServices final : public HidServices {
public:
    // The folders are parameters so a test can stand in a tree of its own.
    explicit HidrawServices(std::filesystem::path sysClassHidraw = "/sys/class/hidraw");
    ~HidrawServices() override;

    // An errno as the seam's result.
    static HidResult ResultOf(int error);

    std::vector<HidInterfaceInfo> Enumerate(uint16_t vendor, uint16_t product) override;
    Handle Open(const std::wstring& path, bool exclusive, HidResult& result) override;
    bool Describe(Handle handle, HidInterfaceInfo& info) override;
    void SetInputBufferCount(Handle handle, uint32_t count) override;
    HidResult FlushInput(Handle handle) override;
    HidResult ReadReport(Handle handle, uint8_t* report, size_t length, uint32_t timeoutMs, size_t& received) override;
    HidResult WriteReport(Handle handle, const uint8_t* report, size_t length, uint32_t timeoutMs) override;
    void Close(Handle handle) override;

private:
    struct Node {
        std::string device;   // /dev/hidrawN
        HidrawIdentity identity;
        HidReportLengths lengths;   // from the report descriptor sysfs shows
    };
    struct OpenInterface {
        UniqueFd fd;
        uint16_t vendor = 0;
        uint16_t product = 0;
        std::string serial;
        HidReportLengths lengths;
    };

    std::vector<Node> ListNodes() const;
    std::shared_ptr<OpenInterface> Find(Handle handle);

    const std::filesystem::path sysClassHidraw_;
    std::mutex mutex_;
    std::map<Handle, std::shared_ptr<OpenInterface>> open_;
    Handle nextHandle_ = 0x10;
};
