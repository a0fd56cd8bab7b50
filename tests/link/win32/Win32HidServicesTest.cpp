/*
 * Tests Win32HidServices against the running system and checks the helpers built on it. With no
 * matching controller attached, every lookup, transport and device-manager call must fail with a
 * result rather than a crash. Enumeration must give the same paths, in the same order, as a
 * SetupAPI listing built in this file. Path parsing, notice parsing and error mapping are pure
 * functions checked with fixed inputs. Handles are checked before use, and opening is also
 * exercised on a temporary file, which has no HID identity.
 */
#include "sim/RecordingPauses.h"
#include "base/win32/DeviceHandles.h"
#include "link/BrymoUsbDev.h"
#include "link/DeviceManager.h"
#include "link/HidRaw.h"
#include "link/win32/DebuggerTraceSink.h"
#include "link/win32/Win32HidServices.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace {

TEST(Win32HidServices, EnumerationWithoutControllerFindsNoDevice)
{
    Win32HidServices hid;
    // Needs no device with this vendor and product pair to be attached; the message explains a
    // failure here. The counting helpers then report zero.
    ASSERT_TRUE(hid.Enumerate(0x04D9, 0x8008).empty()) << "a real lighting controller is attached";
    DeviceSerial slots[1];
    EXPECT_EQ(HidCountDevices(hid, 0x04D9, 0x8008, slots, 1), 0);
    EXPECT_EQ(HidCountInterfaces(hid, 0x04D9, 0x8008, 1), 0);
}

// The paths of the HID interfaces as a device list of its own gives them, members 0 .. 127.
std::vector<std::wstring> PathsFromOwnList()
{
    std::vector<std::wstring> paths;
    // Fills in the HID interface class GUID that filters the list and each enumeration call.
    GUID guid{};
    ::HidD_GetHidGuid(&guid);
    // Lists only present devices, by interface, so it matches what Enumerate is expected to see.
    UniqueDeviceInfoList list(::SetupDiGetClassDevsW(&guid, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE));
    if (!list) return paths;
    // Stops at the first index SetupDiEnumDeviceInterfaces rejects, which ends the list, and never
    // goes past 128.
    for (DWORD member = 0; member < 128; ++member) {
        SP_DEVICE_INTERFACE_DATA data{};
        data.cbSize = sizeof data;
        if (!::SetupDiEnumDeviceInterfaces(list.Get(), nullptr, &guid, member, &data)) break;
        // This call passes no buffer, so it only reports the required size. Its failure is
        // expected and its result is ignored.
        DWORD size = 0;
        ::SetupDiGetDeviceInterfaceDetailW(list.Get(), &data, nullptr, 0, &size, nullptr);
        // A size smaller than the fixed part of the structure cannot hold a path, so that entry is
        // skipped.
        if (size < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W)) continue;
        // DWORD storage keeps the structure aligned, and size / 4 + 1 rounds up so all bytes fit.
        // For example, 158 bytes gives 40 DWORDs, which is 160 bytes.
        std::vector<DWORD> storage(size / sizeof(DWORD) + 1);
        auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(storage.data());
        // cbSize must be the size of the fixed structure, not the size of the buffer.
        detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
        if (::SetupDiGetDeviceInterfaceDetailW(list.Get(), &data, detail, size, nullptr, nullptr)) {
            paths.push_back(detail->DevicePath);
        }
    }
    return paths;
}

// Enumerate(0, 0) lists every HID interface. Wherever a path parses, the listed vendor, product
// and interface must agree with it. A filtered enumeration may return only the requested vendor.
TEST(Win32HidServices, EnumerationListsEveryInterfaceWithWhatItsPathSays)
{
    Win32HidServices hid;
    const std::vector<HidInterfaceInfo> listed = hid.Enumerate(0, 0);
    std::vector<std::wstring> paths;
    for (const HidInterfaceInfo& each : listed) {
        paths.push_back(each.path);
        if (const auto fromPath = HidInterfaceFromPath(each.path)) {
            EXPECT_EQ(each.vendor, fromPath->vendor) << each.path;
            EXPECT_EQ(each.product, fromPath->product) << each.path;
            EXPECT_EQ(each.interfaceNumber, fromPath->interfaceNumber) << each.path;
        }
    }
    EXPECT_EQ(paths, PathsFromOwnList());
    for (const HidInterfaceInfo& each : hid.Enumerate(0x04D9, 0x8008)) EXPECT_EQ(each.vendor, 0x04D9);
}

// identified says whether parsing should give a value; interfaceNumber is -1 when the path has no
// "mi_" part.
struct PathCase {
    const wchar_t* path;
    bool identified;
    uint16_t vendor;
    uint16_t product;
    int interfaceNumber;
};

TEST(Win32DevicePaths, GiveIdentifiersAndInterfaceNumberWhereTheSystemPutsThem)
{
    // "mi_12" gives 12 and an "mi_" at the very end gives 0. Upper-case paths, a short product
    // field and a non-hex digit are not identified.
    const PathCase cases[] = {
        {L"\\\\?\\hid#vid_04d9&pid_8008&mi_01#7&2a5b1c3&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}", true, 0x04D9,
         0x8008, 1},
        {L"\\\\?\\hid#vid_04d9&pid_8008#7&2a5b1c3&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}", true, 0x04D9, 0x8008,
         -1},
        {L"\\\\?\\hid#vid_04d9&pid_8008&mi_12#x", true, 0x04D9, 0x8008, 12},   // the whole number past ten
        {L"\\\\?\\hid#vid_abcd&pid_0001&mi_00#x", true, 0xABCD, 0x0001, 0},
        // Too short to hold an interface part, or ending right after "mi_": nothing is
        // read past their ends.
        {L"vid_04d9&pid_8008", true, 0x04D9, 0x8008, -1},
        {L"\\\\?\\hid#vid_04d9&pid_8008&mi_", true, 0x04D9, 0x8008, 0},
        {L"vid_04d9&pid_8008#2", true, 0x04D9, 0x8008, -1},
        // A driver that writes its paths in upper case: the lower-case pattern does not match.
        {L"\\\\?\\HID#VID_04D9&PID_8008&MI_01#7&2A5B1C3&0&0000#{4D1E55B2-F16F-11CF-88CB-001111000030}", false, 0, 0, -1},
        {L"\\\\?\\hid#vid_04d9&pid_80#x", false, 0, 0, -1},
        {L"\\\\?\\hid#vid_04g9&pid_8008#x", false, 0, 0, -1},
        {L"", false, 0, 0, -1},
    };
    for (const PathCase& c : cases) {
        const auto info = HidInterfaceFromPath(c.path);
        ASSERT_EQ(info.has_value(), c.identified) << c.path;
        if (!info) continue;
        // The parsed info keeps the input path unchanged.
        EXPECT_EQ(info->path, c.path);
        EXPECT_EQ(info->vendor, c.vendor) << c.path;
        EXPECT_EQ(info->product, c.product) << c.path;
        EXPECT_EQ(info->interfaceNumber, c.interfaceNumber) << c.path;
    }
}

// Unlike HidInterfaceFromPath, notice paths parse in upper or lower case; an empty notice path
// gives no value.
TEST(Win32DevicePaths, NoticesAreReadWhateverTheirCase)
{
    const auto upper =
        HidInterfaceFromNoticePath(L"\\\\?\\HID#VID_04D9&PID_8008#7&1A2B&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}");
    ASSERT_TRUE(upper);
    EXPECT_EQ(upper->vendor, 0x04D9);
    EXPECT_EQ(upper->product, 0x8008);
    const auto other = HidInterfaceFromNoticePath(L"\\\\?\\hid#vid_046d&pid_c52b#7&1a2b&0&0000#{4d1e55b2}");
    ASSERT_TRUE(other);
    EXPECT_EQ(other->vendor, 0x046D);
    EXPECT_FALSE(HidInterfaceFromNoticePath(L""));
}

// ERROR_INVALID_HANDLE maps to kNotFound, like a missing file or path, and ERROR_GEN_FAILURE falls
// to kOther.
TEST(Win32HidServices, SystemErrorsMapToTheSeamsResults)
{
    const struct {
        DWORD error;
        HidResult result;
    } cases[] = {
        {ERROR_SUCCESS, HidResult::kOk},
        {ERROR_FILE_NOT_FOUND, HidResult::kNotFound},
        {ERROR_PATH_NOT_FOUND, HidResult::kNotFound},
        {ERROR_ACCESS_DENIED, HidResult::kAccessDenied},
        {ERROR_INVALID_HANDLE, HidResult::kNotFound},
        {ERROR_SHARING_VIOLATION, HidResult::kBusy},
        {ERROR_DEVICE_NOT_CONNECTED, HidResult::kGone},
        {ERROR_SEM_TIMEOUT, HidResult::kTimedOut},
        {ERROR_GEN_FAILURE, HidResult::kOther},
    };
    for (const auto& c : cases) EXPECT_EQ(Win32HidServices::ResultOf(c.error), c.result) << c.error;
}

// With no controller, CountPresent is 0, the table entry stays not present, and every open, write
// and read returns 0. Close is still callable.
TEST(Win32HidServices, TransportFailsCleanlyWithoutController)
{
    Win32HidServices hid;
    DeviceEntry table[1] = {{0x04D9, 0x8008, 0}};
    BrymoUsbDev transport(hid);
    transport.Init(table, 1);
    EXPECT_EQ(transport.CountPresent(), 0);
    EXPECT_EQ(table[0].present, 0);
    EXPECT_EQ(transport.Open(0), 0);
    EXPECT_EQ(transport.IsOpen(), 0);
    uint8_t buffer[12] = {};
    EXPECT_EQ(transport.Write(buffer, 12), 0);
    EXPECT_EQ(transport.Read(buffer, 12), 0);
    transport.Close();
}

// Set up without a window, the manager finds no names and fails to connect. Controller() still
// returns a link, whose ReadDeviceInfo returns 0.
TEST(Win32HidServices, DeviceManagerReportsNoDevice)
{
    Win32HidServices hid;
    DeviceEntry table[1] = {{0x04D9, 0x8008, 0}};
    RecordingPauses pauses;
    DeviceManager manager(hid, pauses);
    manager.Setup(nullptr, table, 1);
    manager.RefreshNames();
    EXPECT_TRUE(manager.Names().empty());
    EXPECT_EQ(manager.Connect(0), 0);
    EXPECT_EQ(manager.IsConnected(), 0);
    EXPECT_EQ(manager.Controller()->ReadDeviceInfo(), 0);
}

TEST(Win32HidServices, OpeningAMissingPathSaysWhy)
{
    Win32HidServices hid;
    HidResult result = HidResult::kOk;
    // A path that does not exist gives kNoHandle and a result other than kOk.
    EXPECT_EQ(hid.Open(L"\\\\?\\hid#vid_04d9&pid_8008#0&0&0#{4d1e55b2-f16f-11cf-88cb-001111000030}", false, result),
              HidServices::kNoHandle);
    EXPECT_NE(result, HidResult::kOk);
    // Unknown handles are refused, not dereferenced.
    HidInterfaceInfo info;
    // 12345 was never returned by Open, so every call with it is refused with kNotFound or false.
    EXPECT_FALSE(hid.Describe(12345, info));
    EXPECT_EQ(hid.FlushInput(12345), HidResult::kNotFound);
    size_t received = 0;
    uint8_t report[64] = {};
    EXPECT_EQ(hid.ReadReport(12345, report, 64, 10, received), HidResult::kNotFound);
    EXPECT_EQ(hid.WriteReport(12345, report, 64, 10), HidResult::kNotFound);
    hid.Close(12345);
}

// The temporary file is opened with the exclusive flag set. A second, non-exclusive open then gets
// kBusy, and Describe fails because the file has no HID attributes.
TEST(Win32HidServices, OpenedFileGivesNoHidIdentity)
{
    // Any file opens through the same path; a non-HID file has no HID attributes.
    wchar_t directory[MAX_PATH] = {};
    ASSERT_NE(::GetTempPathW(MAX_PATH, directory), 0u);
    // Deleting first means CreateFileW starts from no file, whatever an earlier run left.
    const std::wstring file = std::wstring(directory) + L"lumivar-hid-test.bin";
    ::DeleteFileW(file.c_str());
    HANDLE created = ::CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(created, INVALID_HANDLE_VALUE);
    ::CloseHandle(created);

    Win32HidServices hid;
    HidResult result = HidResult::kOther;
    const HidServices::Handle handle = hid.Open(file, true, result);
    ASSERT_NE(handle, HidServices::kNoHandle);
    EXPECT_EQ(result, HidResult::kOk);
    // Held exclusively: a second open finds it busy.
    EXPECT_EQ(hid.Open(file, false, result), HidServices::kNoHandle);
    EXPECT_EQ(result, HidResult::kBusy);
    HidInterfaceInfo info;
    EXPECT_FALSE(hid.Describe(handle, info));
    hid.Close(handle);
    ::DeleteFileW(file.c_str());
}

// Checks only that formatting through the sink completes. The previous sink is reinstalled so
// later tests trace as before.
TEST(DebuggerTraceSink, WritesToTheDebuggerOutput)
{
    DebuggerTraceSink sink;
    TraceSink* previous = InstallTraceSink(&sink);
    DebugTrace(L"dpi:%d\r\n", L"Win32HidServicesTest.cpp", 1, 96);
    InstallTraceSink(previous);
}

}  // namespace
