#include "TempFolder.h"

#include "link/HidRaw.h"
#include "linux/HidrawDescription.h"
#include "linux/HidrawServices.h"
#include "sim/StandInHidServices.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

namespace clitest {
namespace {

using Bytes = std::vector<uint8_t>;

// ---------------------------------------------------------------------------
// uevent text

TEST(HidUevent, UsbInterfaceWithoutSerial)
{
    const auto id = ParseHidUevent("DRIVER=hid-generic\n"
                                   "HID_ID=0003:000004D9:00008008\n"
                                   "HID_NAME=Holtek USB-HID Keyboard\n"
                                   "HID_PHYS=usb-0000:00:14.0-3/input1\n"
                                   "HID_UNIQ=\n"
                                   "MODALIAS=hid:b0003g0001v000004D9p00008008\n");
    ASSERT_TRUE(id);
    EXPECT_EQ(id->bus, 3);
    EXPECT_EQ(id->vendor, 0x04D9);
    EXPECT_EQ(id->product, 0x8008);
    EXPECT_EQ(id->serial, "");
    EXPECT_EQ(id->interfaceNumber, 1);
}

TEST(HidUevent, OtherShapes)
{
    // Bluetooth: no USB interface; a serial; no line end at the end.
    const auto bt = ParseHidUevent("HID_ID=0005:0000046D:0000B01A\nHID_PHYS=00:11:22:33:44:55\nHID_UNIQ=aa:bb:cc");
    ASSERT_TRUE(bt);
    EXPECT_EQ(bt->interfaceNumber, -1);
    EXPECT_EQ(bt->serial, "aa:bb:cc");

    for (const char* bad : {"", "HID_NAME=x\n", "HID_ID=0003:04D9\n", "HID_ID=0003:000104D9:8008\n",
                            "HID_ID=0003:04DZ:8008\n", "HID_ID=::\n", "HID_ID=0003:04D9:8008:\n"}) {
        EXPECT_FALSE(ParseHidUevent(bad)) << bad;
    }
    const auto odd = ParseHidUevent("HID_ID=3:4d9:8008\nHID_PHYS=usb-1/input\nHID_PHYS=usb-1/inputx7\n");
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->vendor, 0x04D9);
    EXPECT_EQ(odd->interfaceNumber, -1);
}

// ---------------------------------------------------------------------------
// Report descriptors

struct DescriptorCase {
    const char* name;
    Bytes descriptor;
    uint16_t input;
    uint16_t output;
    bool numbered;
};

class ReportDescriptors : public ::testing::TestWithParam<DescriptorCase> {};

TEST_P(ReportDescriptors, GiveTheLengthsWindowsGives)
{
    const auto lengths = ReportLengthsFromDescriptor(GetParam().descriptor.data(), GetParam().descriptor.size());
    ASSERT_TRUE(lengths);
    EXPECT_EQ(lengths->input, GetParam().input);
    EXPECT_EQ(lengths->output, GetParam().output);
    EXPECT_EQ(lengths->numbered, GetParam().numbered);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, ReportDescriptors,
    ::testing::Values(
        // The lighting controller: vendor page, report 0x3F of 63 data bytes each way.
        DescriptorCase{"controller",
                       {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x3F, 0x09, 0x01, 0x15, 0x00, 0x26, 0xFF,
                        0x00, 0x75, 0x08, 0x95, 0x3F, 0x81, 0x02, 0x09, 0x01, 0x95, 0x3F, 0x91, 0x02, 0xC0},
                       64, 64, true},
        // A boot keyboard: no report IDs, 8 input bytes, 5 LED bits and padding out.
        DescriptorCase{"keyboard",
                       {0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x05, 0x07, 0x19, 0xE0, 0x29, 0xE7, 0x15, 0x00, 0x25,
                        0x01, 0x75, 0x01, 0x95, 0x08, 0x81, 0x02, 0x95, 0x01, 0x75, 0x08, 0x81, 0x01, 0x95, 0x05,
                        0x75, 0x01, 0x05, 0x08, 0x19, 0x01, 0x29, 0x05, 0x91, 0x02, 0x95, 0x01, 0x75, 0x03, 0x91,
                        0x01, 0x95, 0x06, 0x75, 0x08, 0x15, 0x00, 0x25, 0x65, 0x05, 0x07, 0x19, 0x00, 0x29, 0x65,
                        0x81, 0x00, 0xC0},
                       9, 2, false},
        // Two reports: the longer one decides; a 4-byte count item.
        DescriptorCase{"two reports",
                       {0x85, 0x01, 0x75, 0x08, 0x97, 0x03, 0x00, 0x00, 0x00, 0x81, 0x02, 0x85, 0x02, 0x95, 0x10,
                        0x81, 0x02},
                       17, 0, true},
        // Push keeps the size, Pop brings it back; a long item is skipped.
        DescriptorCase{"push pop long",
                       {0x75, 0x08, 0x95, 0x04, 0xA4, 0x75, 0x10, 0x81, 0x02, 0xB4, 0xFE, 0x02, 0x10, 0xAA, 0xBB,
                        0x91, 0x02, 0xB4},
                       9, 5, false},
        // Absurd sizes do not wrap around.
        DescriptorCase{"huge",
                       {0x77, 0xFF, 0xFF, 0xFF, 0xFF, 0x97, 0xFF, 0xFF, 0xFF, 0xFF, 0x81, 0x02, 0x81, 0x02},
                       0xFFFF, 0, false},
        DescriptorCase{"empty", {}, 0, 0, false}),
    [](const auto& info) {
        std::string name = info.param.name;
        for (char& c : name) {
            if (c == ' ') c = '_';
        }
        return name;
    });

TEST(ReportDescriptorsCut, AreRefused)
{
    for (const Bytes& cut : {Bytes{0x75}, Bytes{0x75, 0x08, 0x97, 0x01, 0x02}, Bytes{0xFE, 0x05, 0x10, 0x01},
                             Bytes{0xFE}, Bytes{0x06, 0x00}}) {
        EXPECT_FALSE(ReportLengthsFromDescriptor(cut.data(), cut.size())) << cut.size();
    }
}

// ---------------------------------------------------------------------------
// Paths between the seam and the nodes

TEST(SeamPaths, CarryTheIdsWhereTheTransportLooksAndComeBackToTheNode)
{
    HidrawIdentity id;
    id.vendor = 0x04D9;
    id.product = 0x8008;
    id.interfaceNumber = 1;
    const std::wstring path = SeamPathFor(id, "/dev/hidraw3");
    EXPECT_EQ(path, L"\\\\?\\hid#vid_04d9&pid_8008&mi_01#/dev/hidraw3");
    EXPECT_EQ(path.compare(26, 3, L"mi_"), 0);
    EXPECT_EQ(NodeFromSeamPath(path), "/dev/hidraw3");

    id.interfaceNumber = -1;
    EXPECT_EQ(SeamPathFor(id, "/dev/hidraw12"), L"\\\\?\\hid#vid_04d9&pid_8008#/dev/hidraw12");

    for (const wchar_t* bad : {L"/dev/hidraw3", L"x#/etc/passwd", L"x#/dev/hidraw", L"x#/dev/hidraw1x",
                               L"x#/dev/hidraw../sda", L"x#/dev/hidraw123456"}) {
        EXPECT_FALSE(NodeFromSeamPath(bad)) << bad;
    }
}

// The seam's paths on a bus of stand-in devices, as the transport's counting sees them.
class ListedPaths final : public NoHidServices {
public:
    std::vector<std::wstring> paths;
    bool InterfacePath(uint32_t m, std::wstring& p) override
    {
        if (m >= paths.size()) return false;
        p = paths[m];
        return true;
    }
    Handle Open(const std::wstring& path, bool, uint32_t& error) override
    {
        for (size_t i = 0; i < paths.size(); ++i) {
            if (paths[i] == path) return i + 1;
        }
        error = kErrorFileNotFound;
        return kNoHandle;
    }
    bool Attributes(Handle h, uint16_t& v, uint16_t& p) override
    {
        const bool controller = paths[h - 1].find(L"vid_04d9&pid_8008") != std::wstring::npos;
        v = controller ? 0x04D9 : 0x046D;
        p = controller ? 0x8008 : 0xC52B;
        return true;
    }
    bool SerialNumber(Handle, std::wstring& s) override
    {
        s.clear();
        return true;
    }
    bool FlushInput(Handle, uint32_t&) override { return true; }
    Io ReadReport(Handle, uint8_t*, size_t, uint32_t, size_t&) override { return Io::kTimedOut; }
    Io WriteReport(Handle, const uint8_t*, size_t, uint32_t) override { return Io::kDone; }
};

TEST(SeamPaths, TwoInterfacesOfTheControllerWithoutSerialCountAsOneDevice)
{
    HidrawIdentity controller{3, 0x04D9, 0x8008, "", 0};
    HidrawIdentity second = controller;
    second.interfaceNumber = 1;
    HidrawIdentity mouse{3, 0x046D, 0xC52B, "", 0};
    ListedPaths hid;
    hid.paths = {SeamPathFor(mouse, "/dev/hidraw0"), SeamPathFor(controller, "/dev/hidraw1"),
                 SeamPathFor(second, "/dev/hidraw2")};
    DeviceSerial slots[1];
    EXPECT_EQ(HidCountDevices(hid, 0x04D9, 0x8008, slots, 1), 1);
    EXPECT_EQ(HidCountInterfaces(hid, 0x04D9, 0x8008, 1), 2);
    std::wstring found;
    EXPECT_EQ(HidFindPath(hid, 0x04D9, 0x8008, 1, found), kHidOk);
    EXPECT_EQ(HidFindPath(hid, 0x04D9, 0x8008, 0, found), kHidOtherFailure);
}

// ---------------------------------------------------------------------------
// The services over a stand-in sysfs tree

TEST(HidrawServicesOnSysfs, ListNodesInNumberOrderAndSkipDamagedOnes)
{
    TempFolder sys;
    const char* controller = "HID_ID=0003:000004D9:00008008\nHID_PHYS=usb-1-2/input0\n";
    TempFolder::WriteFile(sys / "hidraw10/device/uevent", controller);
    TempFolder::WriteFile(sys / "hidraw2/device/uevent", "HID_ID=0003:0000046D:0000C52B\n");
    TempFolder::WriteFile(sys / "hidraw1/device/uevent", std::string("\0\xff garbage", 10));
    TempFolder::WriteFile(sys / "hidraw0/device/uevent", controller);
    TempFolder::WriteFile(sys / "other/device/uevent", controller);

    HidrawServices hid(sys.Path());
    std::vector<std::wstring> paths;
    std::wstring path;
    for (uint32_t m = 0; hid.InterfacePath(m, path); ++m) paths.push_back(path);
    EXPECT_EQ(paths, (std::vector<std::wstring>{L"\\\\?\\hid#vid_04d9&pid_8008&mi_00#/dev/hidraw0",
                                                L"\\\\?\\hid#vid_046d&pid_c52b#/dev/hidraw2",
                                                L"\\\\?\\hid#vid_04d9&pid_8008&mi_00#/dev/hidraw10"}));

    uint32_t error = 0;
    EXPECT_EQ(hid.Open(L"\\\\?\\hid#vid_04d9&pid_8008#/etc/passwd", false, error), HidServices::kNoHandle);
    EXPECT_EQ(error, HidServices::kErrorFileNotFound);
    EXPECT_FALSE(HidrawServices(sys / "missing").InterfacePath(0, path));
}

TEST(HidrawServicesOnSysfs, OpenErrorsMapToTheSystemErrorsTheTransportTellsApart)
{
    EXPECT_EQ(HidrawServices::OpenError(ENOENT), HidServices::kErrorFileNotFound);
    EXPECT_EQ(HidrawServices::OpenError(ENODEV), HidServices::kErrorFileNotFound);
    EXPECT_EQ(HidrawServices::OpenError(EACCES), HidServices::kErrorAccessDenied);
    EXPECT_EQ(HidrawServices::OpenError(EPERM), HidServices::kErrorAccessDenied);
    EXPECT_EQ(HidrawServices::OpenError(EBUSY), HidServices::kErrorSharingViolation);
    EXPECT_NE(HidrawServices::OpenError(EIO), HidServices::kErrorSharingViolation);
}

}  // namespace
}  // namespace clitest
