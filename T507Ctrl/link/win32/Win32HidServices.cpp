/*
 * Implements the HID services on Windows. SetupAPI lists the present HID-class interfaces and
 * their paths, the path itself gives vendor, product and interface number, and the HID class calls
 * give serial and report lengths. Open makes an overlapped file handle with one read and one write
 * event and keeps them under a counter handle in a mutex-guarded map; the later calls look the
 * handle up in that map. Reads and writes start an overlapped transfer and FinishOverlapped bounds
 * the wait, cancelling and waiting out a transfer that overruns. System errors become HidResult
 * through ResultOf.
 */
#include "link/win32/Win32HidServices.h"

#include "base/win32/DeviceHandles.h"

#include <windows.h>

#include <vector>

// What an open handle holds: the overlapped file and one event per direction, so a read and a
// write on the same handle each wait on their own event.
struct Win32HidServices::OpenInterface {
    UniqueKernelHandle file;
    UniqueKernelHandle readEvent;    // auto-reset, not signalled
    UniqueKernelHandle writeEvent;
};

namespace {

// Members of the device list looked at: 0 .. 127.
constexpr DWORD kMemberLimit = 128;
// 26 is the length of \\?\hid#vid_xxxx&pid_xxxx& (4 + 4 + 8 + 1 + 8 + 1), so "mi_" is only looked
// for at that fixed place; its digits start 3 further on, and at most 5 are read.
constexpr size_t kInterfacePartAt = 26;   // "mi_" of \\?\hid#vid_xxxx&pid_xxxx&mi_nn
constexpr size_t kInterfaceDigitsAt = kInterfacePartAt + 3;
constexpr size_t kInterfaceDigitsMax = 5;

// The HID device interface class, under which SetupAPI lists the interfaces.
GUID HidClassGuid()
{
    GUID guid{};
    ::HidD_GetHidGuid(&guid);
    return guid;
}

// Four lower-case hexadecimal digits at `at`.
bool LowerHex4(const std::wstring& text, size_t at, uint16_t& value)
{
    // Out of range counts as not hex, so callers may ask past the end of a short path without
    // throwing. Example: "04d9" gives 0x04D9, while "04D9" fails because upper case is refused.
    if (at + 4 > text.size()) return false;
    value = 0;
    for (size_t i = at; i < at + 4; ++i) {
        const wchar_t c = text[i];
        uint16_t digit = 0;
        if (c >= L'0' && c <= L'9') digit = static_cast<uint16_t>(c - L'0');
        else if (c >= L'a' && c <= L'f') digit = static_cast<uint16_t>(c - L'a' + 10);
        else return false;
        value = static_cast<uint16_t>(value << 4 | digit);
    }
    return true;
}

// Asks twice: first with no buffer only to learn the record's size, then into a buffer of that
// size; fails when the size is below the record's fixed part or the second call fails.
bool DetailPath(HDEVINFO list, SP_DEVICE_INTERFACE_DATA& data, std::wstring& path)
{
    DWORD size = 0;
    ::SetupDiGetDeviceInterfaceDetailW(list, &data, nullptr, 0, &size, nullptr);
    if (size < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W)) return false;
    // The extra DWORD covers a size that is not a multiple of four.
    std::vector<DWORD> storage(size / sizeof(DWORD) + 1);   // DWORD-aligned, as the record wants
    auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(storage.data());
    // cbSize is the fixed part's size, not the buffer's, as SetupAPI requires.
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
    if (!::SetupDiGetDeviceInterfaceDetailW(list, &data, detail, size, nullptr, nullptr)) return false;
    path = detail->DevicePath;
    return true;
}

// Serial number (an 80-byte buffer) and report lengths of an open interface; what it
// will not give stays empty.
void DescribeFile(HANDLE file, HidInterfaceInfo& info)
{
    // 40 wide characters are the 80 bytes passed as the size; the last is forced to a terminator
    // after the call, so a serial that fills the buffer is cut to 39 characters.
    wchar_t text[40] = {};
    if (::HidD_GetSerialNumberString(file, text, sizeof text)) {
        text[39] = L'\0';
        info.serial = text;
    }
    PHIDP_PREPARSED_DATA raw = nullptr;
    // Report lengths need the preparsed data; without it the lengths keep the values info already
    // had.
    if (!::HidD_GetPreparsedData(file, &raw)) return;
    UniquePreparsedData preparsed(raw);
    HIDP_CAPS caps{};
    if (::HidP_GetCaps(preparsed.Get(), &caps) != HIDP_STATUS_SUCCESS) return;
    info.inputReportLength = caps.InputReportByteLength;
    info.outputReportLength = caps.OutputReportByteLength;
}

// The result of a call that failed: never kOk, whatever the last error says.
HidResult FailureOf(DWORD error)
{
    // GetLastError can read ERROR_SUCCESS after some failures; mapping that to kOk would report a
    // failed call as done.
    const HidResult result = Win32HidServices::ResultOf(error);
    return result == HidResult::kOk ? HidResult::kOther : result;
}

// One overlapped transfer, waited for at most timeoutMs; a cancelled transfer is
// waited out, so that nothing writes into the buffer after the return.
HidResult FinishOverlapped(HANDLE file, HANDLE event, OVERLAPPED& overlapped, BOOL started, DWORD timeoutMs,
                           DWORD& transferred)
{
    // The transfer finished at once: only the byte count is left to fetch, without waiting.
    if (started) {
        return ::GetOverlappedResult(file, &overlapped, &transferred, FALSE)
                   ? HidResult::kOk
                   : FailureOf(::GetLastError());
    }
    const DWORD error = ::GetLastError();
    // Any error but pending means the transfer never started, so there is nothing to wait for.
    if (error != ERROR_IO_PENDING) return FailureOf(error);
    const DWORD wait = ::WaitForSingleObject(event, timeoutMs);
    // The event only says the transfer ended; GetOverlappedResult still decides whether it
    // succeeded.
    if (wait == WAIT_OBJECT_0) {
        return ::GetOverlappedResult(file, &overlapped, &transferred, FALSE)
                   ? HidResult::kOk
                   : FailureOf(::GetLastError());
    }
    ::CancelIo(file);
    // Waits without limit for the cancelled transfer to end, so the driver is done with the buffer
    // before it goes back to the caller.
    const BOOL completed = ::GetOverlappedResult(file, &overlapped, &transferred, TRUE);
    if (completed && transferred != 0) return HidResult::kOk;   // it came just in time
    // A wait that timed out reports kTimedOut; a wait that failed reports kOther.
    return wait == WAIT_TIMEOUT ? HidResult::kTimedOut : HidResult::kOther;
}

}  // namespace

std::optional<HidInterfaceInfo> HidInterfaceFromPath(const std::wstring& path)
{
    static const std::wstring kVendorPart = L"vid_";
    static const std::wstring kProductPart = L"&pid_";
    HidInterfaceInfo info;
    info.path = path;
    bool found = false;
    // Tries each "vid_" in turn until one is followed by four hex digits, "&pid_" and four more.
    // Example \\?\hid#vid_04d9&pid_8008&mi_01#...: vendor 0x04D9, product 0x8008, interface 1 from
    // the digits at 29.
    for (size_t at = path.find(kVendorPart); at != std::wstring::npos && !found; at = path.find(kVendorPart, at + 1)) {
        const size_t productAt = at + kVendorPart.size() + 4;
        // The short-circuit order matters: LowerHex4 first proves the four digits lie inside the
        // path, so productAt is at most the path's size and compare cannot throw.
        found = LowerHex4(path, at + kVendorPart.size(), info.vendor) &&
                path.compare(productAt, kProductPart.size(), kProductPart) == 0 &&
                LowerHex4(path, productAt + kProductPart.size(), info.product);
    }
    if (!found) return std::nullopt;
    // An "mi_" followed by no digit gives interface 0; a path without it keeps -1. Reading stops
    // at the first non-digit.
    if (path.size() >= kInterfaceDigitsAt && path.compare(kInterfacePartAt, 3, L"mi_") == 0) {
        int number = 0;
        for (size_t i = kInterfaceDigitsAt; i < path.size() && i < kInterfaceDigitsAt + kInterfaceDigitsMax; ++i) {
            if (path[i] < L'0' || path[i] > L'9') break;
            number = number * 10 + static_cast<int>(path[i] - L'0');
        }
        info.interfaceNumber = number;
    }
    return info;
}

std::optional<HidInterfaceInfo> HidInterfaceFromNoticePath(const std::wstring& path)
{
    // Only ASCII letters are lowered, so a notice path such as ...VID_04D9&PID_8008... parses; the
    // result then gets back the path exactly as the notice gave it.
    std::wstring lower = path;
    for (wchar_t& c : lower) {
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    }
    auto info = HidInterfaceFromPath(lower);
    if (info) info->path = path;
    return info;
}

Win32HidServices::Win32HidServices() = default;
Win32HidServices::~Win32HidServices() = default;

// Several errors share a result: both not-found codes and an invalid handle give kNotFound, both
// disconnection codes kGone, both time-out codes kTimedOut; any unlisted error gives kOther.
HidResult Win32HidServices::ResultOf(uint32_t error)
{
    switch (error) {
    case ERROR_SUCCESS: return HidResult::kOk;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_HANDLE: return HidResult::kNotFound;
    case ERROR_ACCESS_DENIED: return HidResult::kAccessDenied;
    case ERROR_SHARING_VIOLATION: return HidResult::kBusy;
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_DEV_NOT_EXIST: return HidResult::kGone;
    case ERROR_TIMEOUT:
    case ERROR_SEM_TIMEOUT: return HidResult::kTimedOut;
    default: return HidResult::kOther;
    }
}

// Handles this object never gave out, closed handles and kNoHandle all give null.
Win32HidServices::OpenInterface* Win32HidServices::Find(Handle handle)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = open_.find(handle);
    return it != open_.end() ? it->second.get() : nullptr;
}

std::vector<HidInterfaceInfo> Win32HidServices::Enumerate(uint16_t vendor, uint16_t product)
{
    std::vector<HidInterfaceInfo> found;
    GUID guid = HidClassGuid();
    // Only present devices, listed by interface class.
    UniqueDeviceInfoList list(::SetupDiGetClassDevsW(&guid, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE));
    if (!list) return found;
    // Stops at the list's end or after 128 members; a member that fails for another reason is
    // skipped and the next index is tried.
    for (DWORD member = 0; member < kMemberLimit; ++member) {
        SP_DEVICE_INTERFACE_DATA data{};
        data.cbSize = sizeof data;
        if (!::SetupDiEnumDeviceInterfaces(list.Get(), nullptr, &guid, member, &data)) {
            if (::GetLastError() == ERROR_NO_MORE_ITEMS) break;
            continue;
        }
        std::wstring path;
        if (!DetailPath(list.Get(), data, path)) continue;
        // Listed by what the path says, as the system wrote it.
        std::optional<HidInterfaceInfo> info = HidInterfaceFromPath(path);
        // A path without identifiers is listed only when neither filter is set, with zero
        // identifiers and just its path.
        if (!info) {
            if (vendor != 0 || product != 0) continue;
            info = HidInterfaceInfo{};
            info->path = path;
        }
        // A filter value of 0 matches anything.
        if ((vendor != 0 && info->vendor != vendor) || (product != 0 && info->product != product)) continue;
        // Query access only (no reading or writing): it opens an interface that another
        // program holds exclusively too.
        UniqueKernelHandle file(::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                              OPEN_EXISTING, 0, nullptr));
        // When the query open fails the entry is still listed, without serial or report lengths.
        if (file) DescribeFile(file.Get(), *info);
        found.push_back(std::move(*info));
    }
    return found;
}

HidServices::Handle Win32HidServices::Open(const std::wstring& path, bool exclusive, HidResult& result)
{
    // On each failure below, opened is destroyed on return along with what it already holds.
    auto opened = std::make_unique<OpenInterface>();
    // Without sharing, the open fails with a sharing violation (kBusy) while another handle has
    // the interface, and later opens fail while this one holds it; the overlapped flag lets reads
    // and writes bound their waits.
    opened->file.Reset(::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                     exclusive ? 0 : FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_OVERLAPPED, nullptr));
    if (!opened->file) {
        result = FailureOf(::GetLastError());
        return kNoHandle;
    }
    // Auto-reset and not signalled at first.
    opened->readEvent.Reset(::CreateEventW(nullptr, FALSE, FALSE, nullptr));
    opened->writeEvent.Reset(::CreateEventW(nullptr, FALSE, FALSE, nullptr));
    if (!opened->readEvent || !opened->writeEvent) {
        result = HidResult::kOther;
        return kNoHandle;
    }
    result = HidResult::kOk;
    // Handles come from a counter that starts at 0x10 and only grows, so a closed handle is not
    // given out again and finds nothing.
    std::lock_guard<std::mutex> lock(mutex_);
    const Handle handle = nextHandle_++;
    open_[handle] = std::move(opened);
    return handle;
}

bool Win32HidServices::Describe(Handle handle, HidInterfaceInfo& info)
{
    OpenInterface* open = Find(handle);
    if (open == nullptr) return false;
    HIDD_ATTRIBUTES attributes{};
    attributes.Size = sizeof attributes;
    // On false, info is left as it was.
    if (!::HidD_GetAttributes(open->file.Get(), &attributes)) return false;
    // Cleared first, so the path stays empty, interfaceNumber goes back to -1 and nothing from the
    // caller's earlier value survives.
    info = HidInterfaceInfo{};
    info.vendor = attributes.VendorID;
    info.product = attributes.ProductID;
    DescribeFile(open->file.Get(), info);
    return true;
}

void Win32HidServices::SetInputBufferCount(Handle handle, uint32_t count)
{
    // An unknown handle or a failed call is ignored.
    if (OpenInterface* open = Find(handle)) ::HidD_SetNumInputBuffers(open->file.Get(), count);
}

HidResult Win32HidServices::FlushInput(Handle handle)
{
    OpenInterface* open = Find(handle);
    if (open == nullptr) return HidResult::kNotFound;
    if (::HidD_FlushQueue(open->file.Get())) return HidResult::kOk;
    return FailureOf(::GetLastError());
}

HidResult Win32HidServices::ReadReport(Handle handle, uint8_t* report, size_t length, uint32_t timeoutMs,
                                       size_t& received)
{
    // received stays 0 on every path but success.
    received = 0;
    OpenInterface* open = Find(handle);
    if (open == nullptr) return HidResult::kNotFound;
    if (report == nullptr) return HidResult::kOther;
    ::ResetEvent(open->readEvent.Get());
    OVERLAPPED overlapped{};
    overlapped.hEvent = open->readEvent.Get();
    DWORD transferred = 0;
    const BOOL started = ::ReadFile(open->file.Get(), report, static_cast<DWORD>(length), nullptr, &overlapped);
    const HidResult result =
        FinishOverlapped(open->file.Get(), open->readEvent.Get(), overlapped, started, timeoutMs, transferred);
    if (result == HidResult::kOk) received = transferred;
    return result;
}

HidResult Win32HidServices::WriteReport(Handle handle, const uint8_t* report, size_t length, uint32_t timeoutMs)
{
    OpenInterface* open = Find(handle);
    if (open == nullptr) return HidResult::kNotFound;
    if (report == nullptr) return HidResult::kOther;
    ::ResetEvent(open->writeEvent.Get());
    OVERLAPPED overlapped{};
    overlapped.hEvent = open->writeEvent.Get();
    DWORD transferred = 0;
    const BOOL started = ::WriteFile(open->file.Get(), report, static_cast<DWORD>(length), nullptr, &overlapped);
    // No byte count is reported; success is FinishOverlapped's result alone.
    return FinishOverlapped(open->file.Get(), open->writeEvent.Get(), overlapped, started, timeoutMs, transferred);
}

void Win32HidServices::Close(Handle handle)
{
    // The entry is taken out under the lock and destroyed when this returns, after the lock is
    // released, so closing it does not hold up lookups of other handles. An unknown handle does
    // nothing.
    std::unique_ptr<OpenInterface> closing;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto it = open_.find(handle);
        if (it == open_.end()) return;
        closing = std::move(it->second);
        open_.erase(it);
    }
    ::ResetEvent(closing->readEvent.Get());
    ::ResetEvent(closing->writeEvent.Get());
}
