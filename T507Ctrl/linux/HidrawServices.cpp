/*
 * Serves HID requests over Linux hidraw nodes. Enumeration reads each /sys/class/hidraw entry's
 * uevent and report descriptor through the HidrawDescription functions, without opening the node.
 * Open opens the /dev node non-blocking, takes an flock, gets identity, descriptor and serial by
 * ioctl, and stores the result in open_ under a new integer handle. Later calls look the handle up
 * under mutex_ and receive a shared_ptr, so Close may erase the entry while another call still
 * uses the interface. Reads and writes poll with a deadline and map errno values to HidResult.
 */
#include "linux/HidrawServices.h"

#include "linux/Utf8.h"

#include <linux/hidraw.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>

namespace {

// Serials are cut to this many wide characters, both in Enumerate and in Describe.
constexpr size_t kSerialLimit = 39;
// FlushInput stops after this many reads even if reports keep arriving.
constexpr int kFlushLimit = 1024;               // reports dropped at most by one flush
constexpr size_t kLargestReport = 16 * 1024;    // the kernel's largest HID report (HID_MAX_BUFFER_SIZE)

// Reads at most 16 KiB. A missing file gives an empty text, which ParseHidUevent refuses and
// ReportLengthsFromDescriptor treats as an empty descriptor.
std::string ReadSmallFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) return {};
    std::string text;
    text.resize(16 * 1024);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(in.gcount()));
    return text;
}

// hidraw12 sorts after hidraw2.
bool NodeOrder(const std::string& a, const std::string& b)
{
    // Shorter names sort first, then by text, so "hidraw2" (7 characters) comes before "hidraw12"
    // (8 characters).
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}

int RemainingMs(std::chrono::steady_clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // The clamp at 0 matters because poll treats a negative timeout as waiting forever; a deadline
    // already passed makes poll return at once.
    return static_cast<int>(std::max<int64_t>(0, left.count()));
}

// Waits for the events on fd until the deadline: 1 ready, 0 timed out, -1 failed.
int WaitFor(int fd, short events, std::chrono::steady_clock::time_point deadline)
{
    for (;;) {
        pollfd one{fd, events, 0};
        const int n = ::poll(&one, 1, RemainingMs(deadline));
        // After an interrupt, the wait resumes with the time remaining, recomputed from the
        // deadline.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) return 0;
        // An error or hang-up without the wanted event counts as failure. When both are set, the
        // caller's read or write gets to report the error.
        if ((one.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0 && (one.revents & events) == 0) return -1;
        return 1;
    }
}

}  // namespace

HidrawServices::HidrawServices(std::filesystem::path sysClassHidraw) : sysClassHidraw_(std::move(sysClassHidraw)) {}

HidrawServices::~HidrawServices() = default;

// Turns an errno into a HidResult; errno values not listed give kOther.
HidResult HidrawServices::ResultOf(int error)
{
    switch (error) {
    case 0: return HidResult::kOk;
    case ENOENT:
    case ENXIO: return HidResult::kNotFound;
    case EACCES:
    case EPERM: return HidResult::kAccessDenied;
    case EBUSY:
    case EWOULDBLOCK: return HidResult::kBusy;
    case ENODEV:
    case EIO: return HidResult::kGone;
    case ETIMEDOUT: return HidResult::kTimedOut;
    default: return HidResult::kOther;
    }
}

std::vector<HidrawServices::Node> HidrawServices::ListNodes() const
{
    std::vector<std::string> names;
    std::error_code error;
    // The error_code form yields no entries for a missing directory instead of throwing.
    for (const auto& entry : std::filesystem::directory_iterator(sysClassHidraw_, error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("hidraw", 0) == 0) names.push_back(name);
    }
    std::sort(names.begin(), names.end(), NodeOrder);

    std::vector<Node> nodes;
    for (const std::string& name : names) {
        const std::filesystem::path device = sysClassHidraw_ / name / "device";
        const auto identity = ParseHidUevent(ReadSmallFile(device / "uevent"));
        // Nodes whose uevent has no valid HID_ID are left out of the list.
        if (!identity) continue;
        // Readable by anyone, so the lengths are known without opening the node.
        const std::string descriptor = ReadSmallFile(device / "report_descriptor");
        const auto lengths =
            ReportLengthsFromDescriptor(reinterpret_cast<const uint8_t*>(descriptor.data()), descriptor.size());
        // A descriptor that cannot be parsed still lists the node, with zero report lengths.
        nodes.push_back({"/dev/" + name, *identity, lengths.value_or(HidReportLengths{})});
    }
    return nodes;
}

std::vector<HidInterfaceInfo> HidrawServices::Enumerate(uint16_t vendor, uint16_t product)
{
    std::vector<HidInterfaceInfo> found;
    for (const Node& node : ListNodes()) {
        // A zero vendor or product matches any value.
        if ((vendor != 0 && node.identity.vendor != vendor) || (product != 0 && node.identity.product != product)) {
            continue;
        }
        HidInterfaceInfo info;
        // The path is widened one character at a time; it is "/dev/hidrawN", so HidrawNodeOf
        // accepts it again in Open.
        info.path.assign(node.device.begin(), node.device.end());
        info.vendor = node.identity.vendor;
        info.product = node.identity.product;
        info.serial = WideFromUtf8(node.identity.serial).substr(0, kSerialLimit);
        info.interfaceNumber = node.identity.interfaceNumber;
        info.inputReportLength = node.lengths.input;
        info.outputReportLength = node.lengths.output;
        found.push_back(std::move(info));
    }
    return found;
}

HidServices::Handle HidrawServices::Open(const std::wstring& path, bool exclusive, HidResult& result)
{
    const std::optional<std::string> node = HidrawNodeOf(path);
    if (!node) {
        result = HidResult::kNotFound;
        return kNoHandle;
    }
    // Never kOk for a call that failed.
    const auto failure = [](int error) { return error == 0 ? HidResult::kOther : ResultOf(error); };
    auto open = std::make_shared<OpenInterface>();
    open->fd.Reset(::open(node->c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
    if (!open->fd) {
        // A node that is gone by now was never there for the caller.
        result = errno == ENODEV ? HidResult::kNotFound : failure(errno);
        return kNoHandle;
    }
    // hidraw has no share modes: programs that care agree through flock, as this one does.
    if (::flock(open->fd.Get(), (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
        // LOCK_NB makes a lock held by another opener fail at once; EWOULDBLOCK is turned into
        // EBUSY, so the caller gets kBusy.
        result = failure(errno == EWOULDBLOCK ? EBUSY : errno);
        return kNoHandle;
    }

    hidraw_devinfo info{};
    if (::ioctl(open->fd.Get(), HIDIOCGRAWINFO, &info) < 0) {
        result = failure(errno);
        return kNoHandle;
    }
    open->vendor = static_cast<uint16_t>(info.vendor);
    open->product = static_cast<uint16_t>(info.product);

    int descriptorSize = 0;
    hidraw_report_descriptor descriptor{};
    // The descriptor is read only when its size is between 1 and HID_MAX_DESCRIPTOR_SIZE. Any
    // failure here is not fatal and leaves open->lengths as constructed.
    if (::ioctl(open->fd.Get(), HIDIOCGRDESCSIZE, &descriptorSize) == 0 && descriptorSize > 0 &&
        descriptorSize <= HID_MAX_DESCRIPTOR_SIZE) {
        descriptor.size = static_cast<uint32_t>(descriptorSize);
        if (::ioctl(open->fd.Get(), HIDIOCGRDESC, &descriptor) == 0) {
            if (auto lengths = ReportLengthsFromDescriptor(descriptor.value, descriptor.size)) open->lengths = *lengths;
        }
    }

    char uniq[256] = {};
    // The length is one less than the buffer, so the text stays NUL-terminated. If the ioctl
    // fails, the serial comes from the sysfs listing for the same node.
    if (::ioctl(open->fd.Get(), HIDIOCGRAWUNIQ(sizeof uniq - 1), uniq) >= 0) {
        open->serial = uniq;
    } else {
        for (const Node& each : ListNodes()) {
            if (each.device == *node) open->serial = each.identity.serial;
        }
    }

    // The lock guards only the handle counter and the map, not the ioctl work done above.
    std::lock_guard<std::mutex> lock(mutex_);
    const Handle handle = nextHandle_++;
    open_[handle] = std::move(open);
    result = HidResult::kOk;
    return handle;
}

// Returns a shared copy, so the interface stays alive even if Close erases its entry meanwhile.
std::shared_ptr<HidrawServices::OpenInterface> HidrawServices::Find(Handle handle)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = open_.find(handle);
    return it != open_.end() ? it->second : nullptr;
}

bool HidrawServices::Describe(Handle handle, HidInterfaceInfo& info)
{
    const auto open = Find(handle);
    if (!open) return false;
    // Resetting info leaves path and interfaceNumber at their defaults; only the fields the open
    // node knows are filled.
    info = HidInterfaceInfo{};
    info.vendor = open->vendor;
    info.product = open->product;
    info.serial = WideFromUtf8(open->serial).substr(0, kSerialLimit);
    info.inputReportLength = open->lengths.input;
    info.outputReportLength = open->lengths.output;
    return true;
}

// hidraw keeps a queue of its own of fixed depth; there is nothing to set.
void HidrawServices::SetInputBufferCount(Handle, uint32_t) {}

HidResult HidrawServices::FlushInput(Handle handle)
{
    const auto open = Find(handle);
    if (!open) return HidResult::kNotFound;
    // The fd is non-blocking, so reads drain the queue until EAGAIN, which means empty and gives
    // kOk. An EINTR also ends the flush with kOk.
    uint8_t scratch[kLargestReport];
    for (int i = 0; i < kFlushLimit; ++i) {
        const ssize_t n = ::read(open->fd.Get(), scratch, sizeof scratch);
        if (n >= 0) continue;
        if (errno == EAGAIN || errno == EINTR) return HidResult::kOk;
        return errno == ENODEV || errno == EIO ? HidResult::kGone : HidResult::kOther;
    }
    return HidResult::kOk;
}

HidResult HidrawServices::ReadReport(Handle handle, uint8_t* report, size_t length, uint32_t timeoutMs,
                                           size_t& received)
{
    received = 0;
    const auto open = Find(handle);
    if (!open) return HidResult::kNotFound;
    if (report == nullptr || length == 0) return HidResult::kOther;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Unnumbered reports arrive without the ID byte that Windows puts first (0).
    const size_t offset = open->lengths.numbered ? 0 : 1;
    for (;;) {
        const int ready = WaitFor(open->fd.Get(), POLLIN, deadline);
        if (ready == 0) return HidResult::kTimedOut;
        if (ready < 0) return HidResult::kGone;   // POLLERR or POLLHUP: the node was removed
        const ssize_t n = ::read(open->fd.Get(), report + offset, length - offset);
        // EAGAIN after poll said ready, for example when another reader took the report, goes back
        // to polling within the same deadline.
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (n < 0) return errno == ENODEV || errno == EIO ? HidResult::kGone : HidResult::kOther;
        if (offset != 0) report[0] = 0;
        received = static_cast<size_t>(n) + offset;
        return HidResult::kOk;
    }
}

HidResult HidrawServices::WriteReport(Handle handle, const uint8_t* report, size_t length, uint32_t timeoutMs)
{
    const auto open = Find(handle);
    if (!open) return HidResult::kNotFound;
    if (report == nullptr || length == 0) return HidResult::kOther;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const int ready = WaitFor(open->fd.Get(), POLLOUT, deadline);
        if (ready == 0) return HidResult::kTimedOut;
        if (ready < 0) return HidResult::kGone;   // POLLERR or POLLHUP: the node was removed
        const ssize_t n = ::write(open->fd.Get(), report, length);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            // This ends a write that keeps failing with EAGAIN at the deadline, instead of looping
            // while poll keeps reporting the node writable.
            if (RemainingMs(deadline) == 0) return HidResult::kTimedOut;
            continue;
        }
        if (n < 0) return errno == ENODEV || errno == EIO ? HidResult::kGone : HidResult::kOther;
        // A short write is reported as kOther, not as success.
        return n == static_cast<ssize_t>(length) ? HidResult::kOk : HidResult::kOther;
    }
}

void HidrawServices::Close(Handle handle)
{
    // Erasing a handle that is not open does nothing. The interface itself is released when the
    // last shared copy from Find goes away.
    std::lock_guard<std::mutex> lock(mutex_);
    open_.erase(handle);
}
