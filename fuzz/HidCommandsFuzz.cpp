// Input reports of any length and content through the whole stack: device manager,
// transport, raw HID layer, request window and the command set, in the order the
// program connects (device information, version, mode state, tables), then the set
// commands with fuzzed arguments; then the lighting panel's own connection sequence and
// an apply step. The reports come from ScriptedHid, one slice of the input each.
#include "CheckingRequestWindow.h"
#include "FuzzInput.h"
#include "NoPauses.h"
#include "ScriptedHid.h"

#include "lighting/LightingPanel.h"
#include "link/ControllerLink.h"
#include "link/DebugTrace.h"
#include "link/DeviceManager.h"
#include "sim/MemorySettingsStore.h"

#include <string>
#include <vector>

namespace {

// Every trace line is one line with its source prefix; the request lines the request
// window writes are upper case.
class CheckingTraceSink final : public TraceSink {
public:
    void Write(const std::wstring& line) override
    {
        FUZZ_CHECK(line.size() >= 2 && line.compare(line.size() - 2, 2, L"\r\n") == 0);
        FUZZ_CHECK(line.find(L'\n') == line.size() - 1);
        const size_t text = line.find(L") : ");
        FUZZ_CHECK(text != std::wstring::npos);
        if (line.compare(0, 23, L"CheckingRequestWindow.h") != 0) return;
        FUZZ_CHECK(line.compare(text + 4, 6, L"CMD: [") == 0);
        for (size_t i = text + 4; i < line.size(); ++i) FUZZ_CHECK(!(line[i] >= L'a' && line[i] <= L'z'));
    }
};

CheckingTraceSink g_sink;

// The main window around the lighting panel, without controls.
class QuietHost final : public PanelHost {
public:
    void SetVersionText(const std::wstring& text) override { version = text; }
    void ShowDeviceNotFound(bool show) override { notFound = show; }
    void ShowUpdateNeeded() override { updateNeeded = true; }
    void ScheduleApply() override {}
    std::wstring version;
    bool notFound = false;
    bool updateNeeded = false;
};

void CheckInfo(const DeviceInfo& info)
{
    if (!info.IsValid()) return;
    FUZZ_CHECK(info.VersionBytes().size() == info.VersionLength());
    FUZZ_CHECK(info.VersionText().size() <= info.VersionLength());
    for (int bank = 0; bank < info.BankCount(); ++bank) {
        const auto& records = const_cast<DeviceInfo&>(info).Configurations(bank);
        for (const HandleConfig& record : records) FUZZ_CHECK(record.elementMask.size() == info.MaskLength());
        if (info.TablesSupported()) {
            FUZZ_CHECK(records.size() == info.LocationCount());
            FUZZ_CHECK(size_t{info.EntrySize()} * info.EntryCount() <= info.Entries(bank).size());
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool installed = (InstallTraceSink(&g_sink), true);
    (void)installed;

    FuzzInput in(data, size);
    const uint16_t inputLength = ScriptedHid::PickLength(in.Byte());
    const uint16_t outputLength = ScriptedHid::PickLength(in.Byte());
    // The arguments of the set commands, taken before the reply script.
    const std::vector<uint8_t> args = in.Bytes(32);
    FuzzInput arg(args.data(), args.size());

    ScriptedHid hid(in, inputLength, outputLength);
    {
        CheckingRequestWindow window;
        DeviceEntry table[1] = {{ScriptedHid::kVendor, ScriptedHid::kProduct, 0}};
        NoPauses pauses;
        DeviceManager manager(hid, pauses);
        manager.Setup(&window, table, 1);
        manager.RefreshNames();
        FUZZ_CHECK(manager.PresentCount() == 1 && manager.Names().size() == 1);
        // The transport may refuse an interface whose report lengths are not the
        // controller's; then nothing is open.
        if (manager.Connect(0) != 1) {
            FUZZ_CHECK(manager.IsConnected() == 0);
            return 0;
        }
        ControllerLink& link = *manager.Controller();
        DeviceInfo& info = link.Info();

        // The connection sequence.
        const int32_t gotInfo = link.ReadDeviceInfo();
        FUZZ_CHECK(gotInfo == 0 || gotInfo == 1);
        FUZZ_CHECK(gotInfo == 0 ? !info.IsValid() : info.IsValid());
        const int32_t gotVersion = link.ReadVersion();
        FUZZ_CHECK(gotInfo == 1 || gotVersion == 0);
        const int32_t gotState = link.ReadModeState();
        FUZZ_CHECK(gotState == 1 ? (info.ModeState() == 0 || info.ModeState() == 1) : info.ModeState() == -1);
        const int32_t gotTables = link.ReadTables();
        FUZZ_CHECK(gotTables == 0 || info.TablesSupported());
        CheckInfo(info);

        // The set commands on whatever the controller reported.
        const uint8_t location = arg.Byte() % 4;
        const uint8_t lock = arg.Byte();
        link.SetModeLock(lock, arg.Byte());
        const std::vector<uint8_t> mask = arg.Bytes(arg.Byte() % 6);
        link.SetElementMask(location, mask.data(), mask.size(), arg.Byte() & 1, arg.Byte() & 1);
        const uint8_t fieldMask = arg.Byte();
        const uint8_t mode = arg.Byte();
        const uint16_t timing1 = arg.Word();
        const uint16_t timing2 = arg.Word();
        const uint8_t parameter = arg.Byte();
        const uint8_t brightness = arg.Byte();
        const int32_t setEffect =
            link.SetEffect(location, fieldMask, mode, timing1, timing2, parameter, brightness, mode & 1, mode & 2);
        if (const HandleConfig* record = info.Configuration(location, 0); setEffect == 1 && record != nullptr) {
            if (fieldMask & ControllerLink::kEffectMode) FUZZ_CHECK(record->mode == mode);
            if (fieldMask & ControllerLink::kEffectBrightness) FUZZ_CHECK(record->brightness == brightness);
        }
        const uint8_t red = arg.Byte(), green = arg.Byte(), blue = arg.Byte();
        const int32_t setColor = link.SetColor(location, red, green, blue, true);
        if (const HandleConfig* record = info.Configuration(location, 0); setColor == 1 && record != nullptr) {
            FUZZ_CHECK(record->red == red && record->green == green && record->blue == blue);
        }
        const bool on = arg.Byte() & 1;
        if (link.SetOnOff(location, on) == 1) {
            if (const HandleConfig* record = info.Configuration(location, 0)) FUZZ_CHECK(record->On() == on);
        }
        link.Restart();
        uint8_t raw[3] = {};
        FUZZ_CHECK(link.ReadRaw(raw, sizeof raw) == 1);
        CheckInfo(info);

        // Reconnecting reads a fresh device information from what is left.
        manager.Disconnect();
        FUZZ_CHECK(manager.IsConnected() == 0);
        FUZZ_CHECK(manager.Connect(0) == 1);
        info.Reset();
        link.ReadDeviceInfo();
        link.ReadVersion();
        CheckInfo(info);

        // The lighting panel connects as the main window does and sends a change.
        MemorySettingsStore settings;
        QuietHost host;
        LightingPanel panel(manager, settings, pauses, host);
        info.Reset();
        LinkState linkState = LinkState::kReady;
        panel.ConnectAndRead(linkState);
        FUZZ_CHECK(linkState == LinkState::kReady || linkState == LinkState::kNoDevice);
        FUZZ_CHECK(host.notFound == (linkState != LinkState::kReady));
        // A controller left in its upgrade code is shown as needing an update, nothing else.
        FUZZ_CHECK(host.updateNeeded == panel.UpdateNeeded());
        if (panel.UpdateNeeded()) FUZZ_CHECK(linkState == LinkState::kReady && panel.Configurations().empty());
        FUZZ_CHECK(panel.Configurations().size() <= info.LocationCount());
        CheckInfo(info);
        panel.SelectLocation(arg.Byte() % 3);
        panel.SwitchAll(true);
        panel.SelectMode(arg.Byte() % 7);
        panel.ColorPicked({arg.Byte(), arg.Byte(), arg.Byte()});
        panel.Apply();
        FUZZ_CHECK(panel.Pending().Empty());
        // Every location shown has its full-brightness colour (alpha 255).
        FUZZ_CHECK(panel.FullColors().empty() || panel.FullColors().size() == panel.Configurations().size());
        for (uint32_t word : panel.FullColors()) FUZZ_CHECK((word >> 24) == 0xFF);
        CheckInfo(info);

        // Everything the program wrote is whole frames; with report lengths that
        // cannot carry a frame, nothing at all.
        const bool writable = outputLength > 3 && outputLength <= 256;
        if (!writable) FUZZ_CHECK(hid.Frames().empty());
        FUZZ_CHECK(hid.Unfinished().empty());
        for (const std::vector<uint8_t>& frame : hid.Frames()) FUZZ_CHECK(WellFormedRequest(frame));
    }
    FUZZ_CHECK(hid.OpenHandles() == 0);
    return 0;
}
