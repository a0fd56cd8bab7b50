/*
 * Checks the Linux HID layer piece by piece. It covers parsing a sysfs uevent into bus, vendor,
 * product, serial and interface number, working out report lengths from a report descriptor,
 * accepting only hidraw node paths, and enumerating interfaces from a sysfs-shaped folder tree.
 * The parsing and descriptor helpers are tested on plain strings and byte vectors. HidrawServices
 * is then pointed at a temporary tree holding only uevent and report_descriptor files, so
 * enumeration runs without real devices. The final test pins how errno values map to HidResult.
 */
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
    // HID_ID holds hex bus, vendor and product separated by colons. An empty HID_UNIQ gives an
    // empty serial, and the digit after "/input" in HID_PHYS gives interface number 1.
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
    // A HID_PHYS with no "/input" part leaves the interface number at -1.
    EXPECT_EQ(bt->interfaceNumber, -1);
    EXPECT_EQ(bt->serial, "aa:bb:cc");

    // These inputs are rejected: no HID_ID, too few fields, a vendor wider than 16 bits, a non-hex
    // digit, empty fields, and a trailing extra field.
    for (const char* bad : {"", "HID_NAME=x\n", "HID_ID=0003:04D9\n", "HID_ID=0003:000104D9:8008\n",
                            "HID_ID=0003:04DZ:8008\n", "HID_ID=::\n", "HID_ID=0003:04D9:8008:\n"}) {
        EXPECT_FALSE(ParseHidUevent(bad)) << bad;
    }
    // Short hex fields are accepted and widened, so "4d9" reads as 0x04D9. "/input" with no
    // digits, or with a non-digit after it, leaves -1.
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
    // Where a direction has data, the expected length is its data bytes plus one. The controller's
    // 63 data bytes give 64, and the keyboard's 8 input bytes give 9 even though it uses no report
    // IDs.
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
        // Turns the case name into a valid test-name suffix by replacing spaces, since gtest
        // parameter names may hold only letters, digits and underscores.
        std::string name = info.param.name;
        for (char& c : name) {
            if (c == ' ') c = '_';
        }
        return name;
    });

TEST(ReportDescriptorsCut, AreRefused)
{
    // Each input stops partway through an item, so the parser must return nothing rather than
    // partial lengths.
    for (const Bytes& cut : {Bytes{0x75}, Bytes{0x75, 0x08, 0x97, 0x01, 0x02}, Bytes{0xFE, 0x05, 0x10, 0x01},
                             Bytes{0xFE}, Bytes{0x06, 0x00}}) {
        EXPECT_FALSE(ReportLengthsFromDescriptor(cut.data(), cut.size())) << cut.size();
    }
}

// ---------------------------------------------------------------------------
// Paths the services open

TEST(HidrawPaths, OnlyHidrawNodesAreOpened)
{
    // A path is accepted only as "/dev/hidraw" followed by digits, and comes back as a narrow
    // string.
    EXPECT_EQ(HidrawNodeOf(L"/dev/hidraw3"), "/dev/hidraw3");
    EXPECT_EQ(HidrawNodeOf(L"/dev/hidraw12"), "/dev/hidraw12");
    // These are rejected: no digits, trailing non-digits, a path escape after the prefix, too many
    // digits, anything before the prefix, and a Windows-style device path that merely ends in a
    // hidraw node.
    for (const wchar_t* bad : {L"/etc/passwd", L"/dev/hidraw", L"/dev/hidraw1x", L"/dev/hidraw../sda",
                               L"/dev/hidraw123456", L"x/dev/hidraw3", L"\\\\?\\hid#vid_04d9&pid_8008#/dev/hidraw3"}) {
        EXPECT_FALSE(HidrawNodeOf(bad)) << bad;
    }
}

// The interface numbers sysfs gives, as the transport's counting sees them.
TEST(HidrawPaths, TwoInterfacesOfTheControllerWithoutSerialCountAsOneDevice)
{
    const auto listed = [](const wchar_t* node, uint16_t vendor, uint16_t product, int number) {
        HidInterfaceInfo info;
        info.path = node;
        info.vendor = vendor;
        info.product = product;
        info.interfaceNumber = number;
        return info;
    };
    ListedHidServices hid;
    hid.interfaces = {listed(L"/dev/hidraw0", 0x046D, 0xC52B, 0), listed(L"/dev/hidraw1", 0x04D9, 0x8008, 0),
                      listed(L"/dev/hidraw2", 0x04D9, 0x8008, 1)};
    DeviceSerial slots[1];
    // Both 04D9:8008 interfaces have empty serials, so device counting merges them into one device
    // while interface counting still sees two. The 046D entry is filtered out by vendor and
    // product.
    EXPECT_EQ(HidCountDevices(hid, 0x04D9, 0x8008, slots, 1), 1);
    EXPECT_EQ(HidCountInterfaces(hid, 0x04D9, 0x8008, 1), 2);
}

// ---------------------------------------------------------------------------
// The services over a stand-in sysfs tree

TEST(HidrawServicesOnSysfs, ListNodesInNumberOrderAndSkipDamagedOnes)
{
    TempFolder sys;
    const char* controller = "HID_ID=0003:000004D9:00008008\nHID_PHYS=usb-1-2/input1\nHID_UNIQ=KADU-1\n";
    const std::string controllerDescriptor = {
        0x06, 0x00, static_cast<char>(0xFF), 0x09, 0x01, static_cast<char>(0xA1), 0x01, static_cast<char>(0x85),
        0x3F, 0x09, 0x01, 0x15, 0x00, 0x26, static_cast<char>(0xFF), 0x00, 0x75, 0x08, static_cast<char>(0x95),
        0x3F, static_cast<char>(0x81), 0x02, 0x09, 0x01, static_cast<char>(0x95), 0x3F, static_cast<char>(0x91),
        0x02, static_cast<char>(0xC0)};
    // The tree mimics /sys/class/hidraw: each folder holds device/uevent, and only hidraw10 also
    // has device/report_descriptor. hidraw1 has an unparsable uevent and "other" is not a hidraw
    // name, so both must be skipped.
    TempFolder::WriteFile(sys / "hidraw10/device/uevent", controller);
    TempFolder::WriteFile(sys / "hidraw10/device/report_descriptor", controllerDescriptor);
    TempFolder::WriteFile(sys / "hidraw2/device/uevent", "HID_ID=0003:0000046D:0000C52B\n");
    TempFolder::WriteFile(sys / "hidraw1/device/uevent", std::string("\0\xff garbage", 10));
    TempFolder::WriteFile(sys / "hidraw0/device/uevent", "HID_ID=0003:000004D9:00008008\nHID_PHYS=usb-1-2/input0\n");
    TempFolder::WriteFile(sys / "other/device/uevent", controller);

    HidrawServices hid(sys.Path());
    std::vector<std::wstring> paths;
    for (const HidInterfaceInfo& each : hid.Enumerate(0, 0)) paths.push_back(each.path);
    // Numeric order puts hidraw10 after hidraw2, unlike a plain name sort. Vendor 0 with product 0
    // lists all three usable nodes.
    EXPECT_EQ(paths, (std::vector<std::wstring>{L"/dev/hidraw0", L"/dev/hidraw2", L"/dev/hidraw10"}));

    const std::vector<HidInterfaceInfo> ours = hid.Enumerate(0x04D9, 0x8008);
    ASSERT_EQ(ours.size(), 2u);
    EXPECT_EQ(ours[0].interfaceNumber, 0);
    EXPECT_EQ(ours[0].serial, L"");
    EXPECT_EQ(ours[0].inputReportLength, 0);   // no descriptor to read
    EXPECT_EQ(ours[1].path, L"/dev/hidraw10");
    EXPECT_EQ(ours[1].vendor, 0x04D9);
    EXPECT_EQ(ours[1].product, 0x8008);
    EXPECT_EQ(ours[1].interfaceNumber, 1);
    EXPECT_EQ(ours[1].serial, L"KADU-1");
    EXPECT_EQ(ours[1].inputReportLength, 64);
    EXPECT_EQ(ours[1].outputReportLength, 64);

    HidResult result = HidResult::kOk;
    // Open refuses a path that is not a hidraw node, returning kNoHandle and setting the
    // out-parameter to kNotFound.
    EXPECT_EQ(hid.Open(L"/etc/passwd", false, result), HidServices::kNoHandle);
    EXPECT_EQ(result, HidResult::kNotFound);
    // A missing sysfs root gives an empty list rather than an error.
    EXPECT_TRUE(HidrawServices(sys / "missing").Enumerate(0, 0).empty());
}

TEST(HidrawServicesOnSysfs, ErrnoValuesMapToTheSeamsResults)
{
    const struct {
        int error;
        HidResult result;
    } cases[] = {
        {ENOENT, HidResult::kNotFound}, {ENXIO, HidResult::kNotFound},      {EACCES, HidResult::kAccessDenied},
        {EPERM, HidResult::kAccessDenied}, {EBUSY, HidResult::kBusy},       {EWOULDBLOCK, HidResult::kBusy},
        {ENODEV, HidResult::kGone},     {EIO, HidResult::kGone},            {ETIMEDOUT, HidResult::kTimedOut},
        {EINVAL, HidResult::kOther},
    };
    // EWOULDBLOCK joins EBUSY as kBusy, and ENODEV and EIO both mean the device is gone. An
    // unlisted code such as EINVAL falls to kOther.
    for (const auto& c : cases) EXPECT_EQ(HidrawServices::ResultOf(c.error), c.result) << c.error;
}

}  // namespace
}  // namespace clitest
