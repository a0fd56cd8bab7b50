// The uevent text of a hidraw node's device (/sys/class/hidraw/hidrawN/device/uevent),
// which a device fills in part (its serial string, its identifiers): any bytes. What
// is read comes back when written out again, and the node it belongs to is one the
// services open.
#include "FuzzInput.h"

#include "linux/HidrawDescription.h"

#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const unsigned node = in.Byte();
    const std::vector<uint8_t> rest = in.Rest();
    const std::string text(rest.begin(), rest.end());
    const auto identity = ParseHidUevent(text);
    if (!identity) return 0;
    FUZZ_CHECK(identity->serial.find('\n') == std::string::npos);
    FUZZ_CHECK(identity->interfaceNumber >= -1 && identity->interfaceNumber <= 999);

    char id[64];
    std::snprintf(id, sizeof id, "HID_ID=%04X:%08X:%08X\n", identity->bus, identity->vendor, identity->product);
    std::string again = id;
    again += "HID_UNIQ=" + identity->serial + "\n";
    if (identity->interfaceNumber >= 0) again += "HID_PHYS=usb-0000:00:14.0-2/input" + std::to_string(identity->interfaceNumber) + "\n";
    const auto reread = ParseHidUevent(again);
    FUZZ_CHECK(reread && reread->bus == identity->bus && reread->vendor == identity->vendor &&
               reread->product == identity->product && reread->serial == identity->serial &&
               reread->interfaceNumber == identity->interfaceNumber);


    // The node of that device is one the services open.
    const std::string nodePath = "/dev/hidraw" + std::to_string(node);
    FUZZ_CHECK(HidrawNodeOf(std::wstring(nodePath.begin(), nodePath.end())) == nodePath);
    return 0;
}
