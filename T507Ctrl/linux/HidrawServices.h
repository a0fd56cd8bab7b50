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
// of interfaces (vendor, product, serial, USB interface number), the report descriptor
// for the report lengths, flock for exclusive and shared opens, poll for the bounded
// waits. (hidapi hides the descriptor and the file descriptor, so it can give neither
// the report lengths nor an exclusive open.)
class HidrawServices final : public HidServices {
public:
    // The folders are parameters so a test can stand in a tree of its own.
    explicit HidrawServices(std::filesystem::path sysClassHidraw = "/sys/class/hidraw");
    ~HidrawServices() override;

    // An errno of a failed open as the seam's system error.
    static uint32_t OpenError(int error);

    bool InterfacePath(uint32_t memberIndex, std::wstring& path) override;
    Handle Open(const std::wstring& path, bool exclusive, uint32_t& error) override;
    bool Attributes(Handle handle, uint16_t& vendor, uint16_t& product) override;
    bool SerialNumber(Handle handle, std::wstring& serial) override;
    bool ReportLengths(Handle handle, uint16_t& inputLength, uint16_t& outputLength) override;
    void SetInputBufferCount(Handle handle, uint32_t count) override;
    bool FlushInput(Handle handle, uint32_t& error) override;
    Io ReadReport(Handle handle, uint8_t* report, size_t length, uint32_t timeoutMs, size_t& received) override;
    Io WriteReport(Handle handle, const uint8_t* report, size_t length, uint32_t timeoutMs) override;
    void Close(Handle handle) override;
    uintptr_t WatchInterfaces(void* window) override;
    void StopWatching(uintptr_t registration) override;

private:
    struct Node {
        std::string device;   // /dev/hidrawN
        HidrawIdentity identity;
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
    std::vector<Node> nodes_;   // listed afresh at member index 0
    std::map<Handle, std::shared_ptr<OpenInterface>> open_;
    Handle nextHandle_ = 0x10;
};
