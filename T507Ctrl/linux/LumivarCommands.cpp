/*
 * Implements the tool's commands, which RunCommand dispatches to one Run function each. Every Run
 * function builds a ControllerSession: a device manager, a link and a lighting session wired to a
 * one-entry device table and a request window that runs requests on the calling thread. Status
 * only reads. Set, reset and apply-saved change the lights, then compare the link's copy of the
 * records with what was asked. Suspend keeps the lit state in a separate INI file, and resume
 * reads it back. Firmware loads the whole image, confirms, then drives FirmwareUpdate step by
 * step, reporting through ConsoleProgress.
 */
#include "linux/LumivarCommands.h"

#include "firmware/FirmwareImage.h"
#include "firmware/FirmwareUpdate.h"
#include "lighting/FullBrightnessColors.h"
#include "lighting/LightingModes.h"
#include "lighting/LightingSession.h"
#include "lighting/SleepLighting.h"
#include "lighting/SleepMemory.h"
#include "link/ConnectionStep.h"
#include "link/ControllerProtocol.h"
#include "link/DeviceManager.h"
#include "link/HidRaw.h"
#include "link/ImmediateRequestWindow.h"
#include "linux/CliSupport.h"
#include "linux/CliVocabulary.h"
#include "linux/HidrawDescription.h"
#include "linux/IniFileSettingsStore.h"
#include "linux/Utf8.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <optional>
#include <sstream>
#include <vector>

namespace {

// Pause between dropping the link after a successful update and the first attempt to find the
// controller again.
constexpr uint32_t kAfterUpdateMs = 200;
// Read capacity for one stored channel value; by Read's rule at most 15 characters come back.
constexpr size_t kChannelCapacity = 16;
// The memory of a suspend, in its file.
constexpr wchar_t kAsleepSection[] = L"Asleep";
// The sleep memory lives under this section and key in context.asleepFile, apart from the other
// settings.
constexpr wchar_t kAsleepRecordsKey[] = L"Records";
// After a resume the controller may still be finding its way back onto the bus.
constexpr int32_t kResumeTries = 10;

// The window's texts of a firmware update (English).
constexpr char kFwWarning[] = "Please don't shutdown computer when update firmware.";
constexpr char kFwReset[] = "Reset device to FW upgrade mode...";
constexpr char kFwReconnect[] = "Reconnect device...";
constexpr char kFwReconnectFailed[] = "Failed to reconnect device...";
constexpr char kFwNoInfo[] = "Failed to get information from device!";
constexpr char kFwSucceeded[] = "Succeed to upgrade FW!";
constexpr char kFwFailed[] = "Failed to upgrade FW!";

std::string JsonString(const std::string& text)
{
    std::string out = "\"";
    for (unsigned char c : Utf8FromWide(WideFromUtf8(text))) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// Text from the device as the terminal may see it: control characters (C0, DEL, C1)
// would let a device retitle or clear the terminal, so each shows as '?'.
std::string PrintableText(const std::string& text)
{
    // Checked as wide characters so that C1 codes are caught as code points and not confused with
    // UTF-8 continuation bytes.
    std::wstring wide = WideFromUtf8(text);
    for (wchar_t& c : wide) {
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) c = L'?';
    }
    return Utf8FromWide(wide);
}

bool AllOn(const std::vector<HandleConfig>& records)
{
    // std::all_of makes an empty list count as all on.
    return std::all_of(records.begin(), records.end(), [](const HandleConfig& r) { return r.On(); });
}

ChannelBytes RecordColor(const HandleConfig& record) { return {record.red, record.green, record.blue}; }

// The stored full-brightness colour of a location when all three keys are there.
std::optional<ChannelBytes> StoredColor(SettingsStore& settings, uint8_t location)
{
    const std::wstring section = FullBrightnessColors::SectionName(location);
    const std::wstring r = settings.Read(section, L"maxR", L"", kChannelCapacity);
    const std::wstring g = settings.Read(section, L"maxG", L"", kChannelCapacity);
    const std::wstring b = settings.Read(section, L"maxB", L"", kChannelCapacity);
    if (r.empty() || g.empty() || b.empty()) return std::nullopt;
    return ChannelBytes{FullBrightnessColors::ParseChannel(r), FullBrightnessColors::ParseChannel(g),
                        FullBrightnessColors::ParseChannel(b)};
}

std::string ColorWithName(ChannelBytes color)
{
    const std::string name = NameOfColor(color);
    return name.empty() ? FormatColor(color) : FormatColor(color) + " (" + name + ")";
}

void PrintLocations(std::ostream& out, const std::vector<HandleConfig>& records)
{
    for (size_t i = 0; i < records.size(); ++i) {
        const HandleConfig& r = records[i];
        // The level shown is derived from the record's brightness over kLevelCount levels, not
        // stored.
        out << "Location " << i << " (" << LocationName(static_cast<int>(i)) << "): " << (r.On() ? "on" : "off")
            << ", " << ModeName(r.mode) << ", level " << LevelForBrightness(r.brightness, kLevelCount)
            << ", colour " << ColorWithName(RecordColor(r)) << '\n';
    }
}

// The lighting controller as the window holds it: device manager, link, lighting session.
class ControllerSession {
public:
    // Members are built in declaration order, context_, table_, window_, manager_, lights_, so the
    // table and window exist before Setup, and manager_ exists before lights_ takes it.
    explicit ControllerSession(CliContext& context)
        : context_(context), manager_(context.hid, context.pauses), lights_(manager_, context.settings, context.pauses)
    {
        // Registers the one-entry device table with the window that carries the requests.
        manager_.Setup(&window_, table_, 1);
    }

    DeviceManager& Manager() { return manager_; }
    LightingSession& Lights() { return lights_; }
    ControllerLink& Link() { return *manager_.Controller(); }

    // Connects and reads the controller as the window does when it opens, up to what
    // would change it (FinishLikeWindow sets a new controller up and locks 2D mode).
    // forUpdate: a controller in its upgrade code is what an update is for; it is left
    // there. Any other command restarts it (its firmware may be whole, the update that
    // left it there having been cancelled before it began writing) and waits for it as
    // long as an update would; one that comes back in its upgrade code needs an update,
    // and those commands refuse it.
    int ReadLikeWindow(bool forUpdate = false)
    {
        using Reading = LightingSession::Reading;
        manager_.RefreshNames();
        lights_.SetUpdateIncomplete(forUpdate);
        Reading reading = lights_.ReadController(true);
        // Retries only when no controller was found after a restart was sent, meaning it is still
        // coming back onto the bus. With 10 tries 500 ms apart, it waits at most 5 s in pauses.
        for (int32_t tries = 0; reading == Reading::kNoController && lights_.RestartSent() &&
                                tries < context_.waits.reconnectTries;
             ++tries) {
            context_.pauses.Sleep(context_.waits.reconnectPeriodMs);
            manager_.RefreshNames();
            reading = lights_.ReadController(true);
        }
        // Checked before kNoController, so a controller that opened but stayed silent is reported
        // as unanswering rather than diagnosed.
        if (lights_.Unanswered()) return NoAnswer();
        if (reading == Reading::kNoController) {
            // No restart was sent, so nothing could be opened at all; Diagnose tells why.
            if (!lights_.RestartSent()) return Diagnose();
            context_.err << "lumivar: the lighting controller did not come back from the restart out of its "
                            "upgrade code\n";
            return kExitFailed;
        }
        // A read that yields no valid device information is treated as no answer.
        if (!Link().Info().IsValid()) return NoAnswer();
        if (lights_.UpdateNeeded()) {
            if (forUpdate) return kExitOk;
            context_.err << "lumivar: the controller runs only its boot loader: a firmware update is needed "
                            "(lumivar firmware FILE)\n";
            return kExitFailed;
        }
        // An update tolerates an incomplete state read, because its data is not used; other
        // commands need it whole.
        if (!forUpdate && !lights_.StateRead()) return Untrusted();
        return kExitOk;
    }

    void FinishLikeWindow()
    {
        // A controller still needing an update is left as it is and not set up.
        if (!lights_.UpdateNeeded()) lights_.FinishConnection();
    }

    int ConnectLikeWindow(bool forUpdate = false)
    {
        const int result = ReadLikeWindow(forUpdate);
        if (result == kExitOk) FinishLikeWindow();
        return result;
    }

    // Connects and reads without sending anything that changes the controller.
    int ConnectReadOnly()
    {
        manager_.RefreshNames();
        // The step spans the connection and all reads. When it reports an overrun at either check
        // below, the data read so far is discarded as no answer.
        ConnectionStep step(manager_);
        // Connect returning 0 means nothing could be opened.
        if (manager_.Connect(0) == 0) return Diagnose();
        ControllerLink& link = Link();
        // Reset first, so IsValid speaks only of this read.
        link.Info().Reset();
        if (link.ReadDeviceInfo() == 0 || !link.Info().IsValid()) return NoAnswer();
        const bool versionRead = link.ReadVersion() != 0;
        if (step.Overrun()) return NoAnswer();
        // A boot loader need not tell a version: without one none is shown.
        if (link.Info().InUpgradeMode()) return kExitOk;
        // Short-circuits: without a version, neither mode state nor tables are read, and the
        // result is Untrusted.
        const bool tablesRead = versionRead && link.ReadModeState() != 0 && link.ReadTables() != 0;
        if (step.Overrun()) return NoAnswer();
        return tablesRead ? kExitOk : Untrusted();
    }

    // True once a controller is on the bus, asking up to `tries` times `periodMs` apart.
    bool WaitForController(int32_t tries, uint32_t periodMs)
    {
        // The first try does not pause, so 10 tries mean at most 9 pauses.
        for (int32_t i = 0; i < tries; ++i) {
            if (i > 0) context_.pauses.Sleep(periodMs);
            manager_.RefreshNames();
            if (manager_.PresentCount() > 0) return true;
        }
        return false;
    }

    std::vector<HandleConfig> Records()
    {
        std::vector<HandleConfig> records;
        const DeviceInfo& info = Link().Info();
        // Takes configuration 0 of each location and stops at the first that is missing, so the
        // list may be shorter than LocationCount.
        for (size_t i = 0; i < info.LocationCount(); ++i) {
            const HandleConfig* record = info.Configuration(i, 0);
            if (record == nullptr) break;
            records.push_back(*record);
        }
        return records;
    }

private:
    // A block read that did not come whole: nothing of it is shown or acted on.
    int Untrusted()
    {
        context_.err << "lumivar: the lighting controller's version or tables did not come whole (try again)\n";
        return kExitFailed;
    }

    int NoAnswer()
    {
        context_.err << "lumivar: the lighting controller did not answer (try again; after a failed update,\n"
                        "unplug it or restart the PC)\n";
        return kExitFailed;
    }

    // Why no controller could be opened: none there, no permission, or held elsewhere.
    int Diagnose()
    {
        // Each interface is opened shared and closed at once, only to learn the error. A busy
        // interface outranks a denied one, and a denied one outranks one that merely failed; the
        // last denied path is the one named.
        bool seen = false;
        std::string deniedPath;
        bool busy = false;
        for (const HidInterfaceInfo& each : context_.hid.Enumerate(kControllerVendorId, kControllerProductId)) {
            seen = true;
            HidResult result = HidResult::kOk;
            const HidServices::Handle handle = context_.hid.Open(each.path, false, result);
            if (handle != HidServices::kNoHandle) {
                context_.hid.Close(handle);
            } else if (result == HidResult::kAccessDenied) {
                deniedPath = Utf8FromWide(each.path);
            } else if (result == HidResult::kBusy) {
                busy = true;
            }
        }
        if (busy) {
            context_.err << "lumivar: the lighting controller is busy: another program holds it open\n";
            return kExitBusy;
        }
        if (!deniedPath.empty()) {
            context_.err << "lumivar: no permission to open the lighting controller (" << deniedPath << ").\n"
                         << "Install the udev rule that gives the logged-in user access, then plug the\n"
                         << "controller in again or restart:\n"
                         << "  sudo install -m 644 70-lumivar.rules /etc/udev/rules.d/\n"
                         << "  sudo udevadm control --reload && sudo udevadm trigger\n"
                         << "(the rule is in dist/linux/ of the sources and in lib/udev/rules.d/ of the\n"
                         << "installed tree)\n";
            return kExitNoPermission;
        }
        if (seen) {
            context_.err << "lumivar: the lighting controller is there but could not be opened\n";
            return kExitFailed;
        }
        context_.err << "lumivar: no lighting controller found (USB device 04d9:8008)\n";
        return kExitNoController;
    }

    CliContext& context_;
    DeviceEntry table_[1] = {{kControllerVendorId, kControllerProductId, 0}};
    // Requests run on the calling thread, one at a time, and are traced.
    ImmediateRequestWindow window_{LUMIVAR_WIDEN(__FILE__), __LINE__};
    DeviceManager manager_;
    LightingSession lights_;
};

// ---------------------------------------------------------------------------

int RunStatus(const CommandLine& line, CliContext& context)
{
    // Read-only: nothing that changes the controller is sent.
    ControllerSession session(context);
    const int result = session.ConnectReadOnly();
    if (result != kExitOk) {
        if (line.json) {
            // JSON output is still written on failure, with empty locations. found is false only
            // when no controller exists, and any failure other than permission or busy reads as
            // "no answer".
            context.out << "{\"schema\":1,\"controller\":{\"found\":" << (result == kExitNoController ? "false" : "true")
                        << ",\"error\":" << JsonString(result == kExitNoController ? "no controller"
                                                       : result == kExitNoPermission ? "no permission"
                                                       : result == kExitBusy          ? "busy"
                                                                                      : "no answer")
                        << "},\"allOn\":false,\"locations\":[]}\n";
        }
        return result;
    }

    const DeviceInfo& info = session.Link().Info();
    const std::vector<HandleConfig> records = session.Records();
    if (line.json) {
        std::ostringstream json;
        json << "{\"schema\":1,\"controller\":{\"found\":true,\"version\":" << JsonString(info.VersionText())
             << ",\"upgradeMode\":" << (info.InUpgradeMode() ? "true" : "false") << "},\"allOn\":"
             << (AllOn(records) ? "true" : "false") << ",\"locations\":[";
        for (size_t i = 0; i < records.size(); ++i) {
            const HandleConfig& r = records[i];
            // Stored colours are read only for indices that fit a one-byte location, and are null
            // otherwise.
            const auto stored = i <= 0xFF ? StoredColor(context.settings, static_cast<uint8_t>(i)) : std::nullopt;
            json << (i == 0 ? "" : ",") << "{\"index\":" << i << ",\"name\":" << JsonString(LocationName(static_cast<int>(i)))
                 << ",\"on\":" << (r.On() ? "true" : "false") << ",\"mode\":" << JsonString(ModeName(r.mode))
                 << ",\"modeCode\":" << int{r.mode}
                 << ",\"level\":" << LevelForBrightness(r.brightness, kLevelCount)
                 << ",\"brightness\":" << int{r.brightness} << ",\"color\":" << JsonString(FormatColor(RecordColor(r)))
                 << ",\"storedColor\":" << (stored ? JsonString(FormatColor(*stored)) : "null") << "}";
        }
        json << "]}\n";
        context.out << json.str();
        return kExitOk;
    }

    // The version comes from the device, so it is printed through PrintableText here, while the
    // JSON path escapes it instead.
    context.out << "Controller: found, firmware V " << PrintableText(info.VersionText())
                << (info.InUpgradeMode() ? " (in its upgrade code: a firmware update may be needed, "
                                           "lumivar firmware FILE; other commands restart it first)"
                                         : "")
                << '\n';
    PrintLocations(context.out, records);
    return kExitOk;
}

int RunSet(const SetRequest& set, CliContext& context)
{
    ControllerSession session(context);
    // Everything is checked against what the controller holds before anything is sent.
    if (const int result = session.ReadLikeWindow(); result != kExitOk) return result;
    LightingSession& lights = session.Lights();
    const std::vector<HandleConfig> before = session.Records();
    // Only the first two locations are ever targeted. A controller reporting 3 refuses location 2
    // as out of range, while its message says 3 locations.
    const size_t count = std::min<size_t>(before.size(), 2);
    if (set.location >= 0 && static_cast<size_t>(set.location) >= count) {
        context.err << "lumivar: location " << set.location << " is out of range: this controller has "
                    << before.size() << " location(s)\n";
        return kExitUsage;
    }
    std::vector<uint8_t> targets;
    for (size_t i = 0; i < count; ++i) {
        // A negative location targets every counted location.
        if (set.location < 0 || static_cast<size_t>(set.location) == i) targets.push_back(static_cast<uint8_t>(i));
    }

    // A change the lights as they are do not allow is refused as the controller would
    // refuse it (1); arguments that contradict each other are bad arguments (2).
    const bool changesLook = set.mode || set.level || set.color;
    if (changesLook) {
        // The on/off part of the request is applied to a copy first, so "--on" with a colour
        // passes even while the lights are off.
        std::vector<HandleConfig> after = before;
        for (size_t i = 0; i < after.size(); ++i) {
            const bool targeted = set.location < 0 || static_cast<size_t>(set.location) == i;
            if (set.on && targeted) after[i].SetFlag(HandleConfig::kFlagOn, *set.on);
        }
        if (!AllOn(after)) {
            context.err << "lumivar: the lights are off: mode, level and colour can be changed only while every\n"
                           "light is on (add --on)\n";
            // An explicit --off together with a look change contradicts itself (usage); otherwise
            // the lights being off is a refusal (failed).
            return set.on && !*set.on ? kExitUsage : kExitFailed;
        }
        if (set.color) {
            for (uint8_t location : targets) {
                const int mode = set.mode ? *set.mode : before[location].mode;
                if (!ModeTakesColor(mode)) {
                    context.err << "lumivar: mode " << ModeName(mode) << " of location " << int{location}
                                << " takes no colour (STATIC, BREATHE, WINK and SLIDE do)\n";
                    // The same split: a requested mode without colour is a bad argument, while the
                    // current mode refusing colour is a failure.
                    return set.mode ? kExitUsage : kExitFailed;
                }
            }
        }
    }
    // Sent only after every check, so a refused request leaves the controller untouched.
    session.FinishLikeWindow();

    // On/off goes first, so the look changes below find the lights already switched.
    if (set.on) {
        if (set.location < 0) {
            lights.SwitchAll(*set.on);
        } else {
            lights.Select(static_cast<uint8_t>(set.location));
            lights.SwitchSelected(*set.on);
        }
        lights.Apply();
    }
    if (changesLook) {
        // One change at a time, each applied as the window's timer does after a click.
        for (uint8_t location : targets) {
            // Per location the order is level, mode, colour, each applied on its own.
            lights.Select(location);
            if (set.level) {
                lights.PickLevel(*set.level);
                lights.Apply();
            }
            if (set.mode) {
                lights.PickMode(*set.mode);
                lights.Apply();
            }
            if (set.color) {
                lights.PickFullColor(*set.color);
                lights.Apply();
            }
        }
    }

    // The session now holds the link's copy, which follows only what the controller took.
    const std::vector<HandleConfig>& now = lights.Records();
    // Sizes must match before targets index into now.
    bool taken = now.size() == before.size();
    for (uint8_t location : targets) {
        if (!taken) break;
        const HandleConfig& r = now[location];
        if (set.on && r.On() != *set.on) taken = false;
        if (set.mode && r.mode != *set.mode) taken = false;
        if (set.level && r.brightness != BrightnessForLevel(*set.level)) taken = false;
        // The record holds the full colour scaled to its current level, so the request is scaled
        // the same way before comparing.
        if (set.color && RecordColor(r) != ScaleToLevel(*set.color, LevelForBrightness(r.brightness, kLevelCount))) {
            taken = false;
        }
    }
    // The state is printed whether or not every change was taken.
    PrintLocations(context.out, now);
    if (!taken) {
        context.err << "lumivar: the controller did not take every change\n";
        return kExitFailed;
    }
    return kExitOk;
}

int RunReset(CliContext& context)
{
    ControllerSession session(context);
    if (const int result = session.ConnectLikeWindow(); result != kExitOk) return result;
    // A zero result means the controller refused the defaults.
    if (session.Lights().ResetToDefault() == 0) {
        context.err << "lumivar: the controller did not take the defaults\n";
        return kExitFailed;
    }
    PrintLocations(context.out, session.Lights().Records());
    return kExitOk;
}

int RunApplySaved(CliContext& context)
{
    ControllerSession session(context);
    if (const int result = session.ConnectLikeWindow(); result != kExitOk) return result;
    LightingSession& lights = session.Lights();
    // Nothing is sent when any light is off, and this counts as success.
    if (!lights.AllOn()) {
        context.out << "The lights are off: nothing to restore.\n";
        return kExitOk;
    }
    const size_t count = std::min<size_t>(lights.Records().size(), 2);
    const bool taken = lights.ApplyStoredColors();
    const std::vector<uint32_t>& stored = lights.FullColors();
    // The stored full colours are printed for the first two locations even when the controller
    // refused some.
    for (size_t i = 0; i < std::min(count, stored.size()); ++i) {
        context.out << "Location " << i << " (" << LocationName(static_cast<int>(i))
                    << "): " << ColorWithName(ColorWordBytes(stored[i])) << '\n';
    }
    if (!taken) {
        context.err << "lumivar: the controller did not take every colour\n";
        return kExitFailed;
    }
    return kExitOk;
}

// ---------------------------------------------------------------------------
// Sleep

int RunSuspend(CliContext& context)
{
    ControllerSession session(context);
    if (const int result = session.ConnectLikeWindow(); result != kExitOk) return result;
    IniFileSettingsStore memory(context.asleepFile);
    // A second suspend before a resume keeps what the first one saw lit.
    if (memory.Read(kAsleepSection, kAsleepRecordsKey, L"", kSleepMemoryCapacity).empty()) {
        // Kept before anything is switched off: nothing lit is ever forgotten.
        if (!memory.Write(kAsleepSection, kAsleepRecordsKey, FormatSleepMemory(session.Records()))) {
            context.err << "lumivar: cannot keep the lights in " << context.asleepFile.string()
                        << ": nothing switched off\n";
            return kExitFailed;
        }
    }
    LightingSession& lights = session.Lights();
    const std::vector<HandleConfig> before = lights.Records();
    // Sends nothing when every light is already off.
    if (std::any_of(before.begin(), before.end(), [](const HandleConfig& r) { return r.On(); })) {
        lights.SwitchAll(false);
        lights.Apply();
    }
    const std::vector<HandleConfig>& now = lights.Records();
    PrintLocations(context.out, now);
    // Fails if the record count changed or any light is still on.
    if (now.size() != before.size() ||
        std::any_of(now.begin(), now.end(), [](const HandleConfig& r) { return r.On(); })) {
        context.err << "lumivar: the controller did not switch every light off\n";
        return kExitFailed;
    }
    return kExitOk;
}

int RunResume(CliContext& context)
{
    IniFileSettingsStore memory(context.asleepFile);
    // Read before connecting, so an empty memory never touches the controller.
    const std::wstring text = memory.Read(kAsleepSection, kAsleepRecordsKey, L"", kSleepMemoryCapacity);
    if (text.empty()) {
        context.out << "Nothing to restore: lumivar suspend remembered no lights.\n";
        return kExitOk;
    }
    std::vector<HandleConfig> remembered;
    if (!ParseSleepMemory(text, remembered)) {
        std::error_code ignored;
        // A damaged memory is removed, because suspend only writes when the memory is empty and
        // would otherwise keep the damaged copy forever.
        std::filesystem::remove(context.asleepFile, ignored);
        context.err << "lumivar: the memory of the lights in " << context.asleepFile.string()
                    << " is damaged: nothing restored, memory removed\n";
        return kExitFailed;
    }

    ControllerSession session(context);
    // The result is ignored: ConnectLikeWindow below diagnoses a controller that never appeared.
    session.WaitForController(kResumeTries, context.waits.reconnectPeriodMs);
    if (const int result = session.ConnectLikeWindow(); result != kExitOk) return result;   // memory kept
    SleepLighting sleep(session.Lights(), session.Manager(), context.pauses);
    // The remembered records are handed over first; Restore then works from them.
    sleep.Remember(remembered);
    const bool restored = sleep.Restore();
    const std::vector<HandleConfig> now = session.Records();
    PrintLocations(context.out, now);
    if (!restored) {
        context.err << "lumivar: the controller did not take everything back; the memory is kept for the "
                       "next resume\n";
        return kExitFailed;
    }
    std::error_code ignored;
    // Removed only after a full restore, so the next suspend records anew.
    std::filesystem::remove(context.asleepFile, ignored);
    return kExitOk;
}

// ---------------------------------------------------------------------------
// Firmware

// The progress of an update: a bar on a terminal, a line per tenth otherwise.
class ConsoleProgress final : public ProgressWindow {
public:
    ConsoleProgress(std::ostream& out, bool terminal) : out_(out), terminal_(terminal) {}

    // The lock serialises output, because this object is handed to the update and is also called
    // directly from the command's loop.
    void SendProgress(const FirmwareProgress& progress) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        switch (progress.kind) {
        case FirmwareProgress::Kind::kRestarting:
            if (progress.restartSent) out_ << kFwReset << '\n';
            break;
        case FirmwareProgress::Kind::kReconnecting:
        case FirmwareProgress::Kind::kVerifying:
            // Told once for each time the controller is waited for.
            if (progress.kind != lastStatus_) out_ << kFwReconnect << '\n';
            lastStatus_ = progress.kind;
            break;
        case FirmwareProgress::Kind::kFile:
            out_ << "File: " << Utf8FromWide(progress.file.name) << "\nSize: " << Utf8FromWide(progress.file.length)
                 << " Bytes\n";
            Show(0);
            break;
        case FirmwareProgress::Kind::kPercent:
            Show(progress.percent);
            break;
        case FirmwareProgress::Kind::kWritten:
        case FirmwareProgress::Kind::kWriteFailed:
            // On a terminal, the bar line is ended only if a bar was drawn.
            if (terminal_ && shown_ >= 0) out_ << '\n';
            break;
        }
        out_.flush();
    }

private:
    void Show(int percent)
    {
        // Terminal: a 40-cell bar redrawn over itself with '\r', so 57% fills 22 cells and leaves
        // 18 dots. Otherwise a line is printed only when the tens digit rises: 0, 5, 12, 19, 25
        // print 0, 12 and 25.
        percent = std::clamp(percent, 0, 100);
        if (terminal_) {
            constexpr int kWidth = 40;
            const int filled = percent * kWidth / 100;
            out_ << "\r[" << std::string(static_cast<size_t>(filled), '#')
                 << std::string(static_cast<size_t>(kWidth - filled), '.') << "] " << percent << "%";
        } else if (shown_ < 0 || percent / 10 > shown_ / 10) {
            out_ << "Progress: " << percent << "%\n";
        }
        shown_ = percent;
    }

    std::mutex mutex_;
    std::ostream& out_;
    const bool terminal_;
    int shown_ = -1;
    FirmwareProgress::Kind lastStatus_ = FirmwareProgress::Kind::kRestarting;
};

const char* FailureText(FirmwareStep::End end)
{
    // Every other end, kFailed included, shows the generic failure.
    switch (end) {
    case FirmwareStep::End::kReconnectFailed: return kFwReconnectFailed;
    case FirmwareStep::End::kNoInfo: return kFwNoInfo;
    default: return kFwFailed;
    }
}

int RunFirmware(const CommandLine& line, CliContext& context)
{
    // The permission is checked before the file is even read.
    if (!context.mayUpdateFirmware) {
        context.err << "lumivar: only root and members of the group '" << kFirmwareGroup
                    << "' may update the controller's firmware\n";
        return kExitNoPermission;
    }
    // The whole file first: the controller is not touched for one that cannot be written.
    FirmwareImage image;
    switch (LoadFirmwareImage(context.firmwareFile, WideFromUtf8(line.firmwareFile), image)) {
    case FirmwareImageError::kNone: break;
    case FirmwareImageError::kUnreadable:
        context.err << "lumivar: cannot read the firmware file " << line.firmwareFile << '\n';
        return kExitUsage;
    case FirmwareImageError::kEmpty:
        context.err << "lumivar: the firmware file " << line.firmwareFile << " is empty\n";
        return kExitUsage;
    case FirmwareImageError::kTooLarge:
        context.err << "lumivar: the firmware file " << line.firmwareFile << " is larger than 1 MB\n";
        return kExitUsage;
    }

    ControllerSession session(context);
    // Passing true accepts a controller in its upgrade code and leaves it there.
    if (const int result = session.ConnectLikeWindow(true); result != kExitOk) return result;
    // --yes skips the question. Without a confirm function, the update is refused; declining is
    // not an error.
    if (!line.yes) {
        if (!context.confirm) {
            context.err << "lumivar: " << kFwWarning << "\nNot on a terminal: add --yes to update.\n";
            return kExitUsage;
        }
        if (!context.confirm(std::string(kFwWarning) + "\nUpdate the firmware now? [y/N] ")) {
            context.out << "Cancelled.\n";
            return kExitOk;
        }
    }

    DeviceManager& manager = session.Manager();
    ControllerLink& link = session.Link();
    ConsoleProgress progress(context.out, context.outIsTerminal);
    // Stays kFailed unless the loop reaches kDone.
    FirmwareStep::End end = FirmwareStep::End::kFailed;
    {
        // The window's sequence, its timer's waits taken here as pauses.
        FirmwareUpdate update(context.threads, context.pauses, context.waits);
        update.Begin(&manager, &progress, std::move(image));
        // The loop runs until kDone: waits become pauses, progress is forwarded, and a transfer
        // blocks until its task ends.
        for (bool over = false; !over;) {
            const FirmwareStep step = update.Step();
            switch (step.kind) {
            case FirmwareStep::Kind::kWait: context.pauses.Sleep(step.waitMs); break;
            case FirmwareStep::Kind::kProgress: progress.SendProgress(step.progress); break;
            case FirmwareStep::Kind::kTransfer: update.Task().WaitWithMessages(); break;
            case FirmwareStep::Kind::kDone:
                end = step.end;
                over = true;
                break;
            }
        }
    }
    // Every other end is reported as a failure.
    if (end != FirmwareStep::End::kUpdated) {
        context.err << "lumivar: " << FailureText(end) << '\n';
        return kExitFailed;
    }
    context.out << kFwSucceeded << '\n';

    // As the window does after its dialog: drop the link, then find and read the
    // controller again, which shows the version now running.
    manager.Disconnect();
    context.pauses.Sleep(kAfterUpdateMs);
    // FinishConnection runs only for a controller reading as running. Success needs valid
    // information and no upgrade code, and the pause also follows the last failed try.
    for (int32_t tries = 0; tries < context.waits.reconnectTries; ++tries) {
        manager.RefreshNames();
        const LightingSession::Reading reading = session.Lights().ReadController(true);
        if (reading == LightingSession::Reading::kRunning) session.Lights().FinishConnection();
        if (reading != LightingSession::Reading::kNoController && link.Info().IsValid() &&
            !link.Info().InUpgradeMode()) {
            context.out << "Controller: firmware V " << PrintableText(link.Info().VersionText()) << '\n';
            return kExitOk;
        }
        context.pauses.Sleep(context.waits.reconnectPeriodMs);
    }
    context.err << "lumivar: the controller did not come back after the update\n";
    return kExitFailed;
}

}  // namespace

int RunCommand(const CommandLine& line, CliContext& context)
{
    // kNone reaches the usage error after the switch.
    switch (line.command) {
    case Command::kStatus: return RunStatus(line, context);
    case Command::kSet: return RunSet(line.set, context);
    case Command::kReset: return RunReset(context);
    case Command::kApplySaved: return RunApplySaved(context);
    case Command::kFirmware: return RunFirmware(line, context);
    case Command::kSuspend: return RunSuspend(context);
    case Command::kResume: return RunResume(context);
    case Command::kNone: break;
    }
    context.err << "lumivar: no command given\n";
    return kExitUsage;
}
