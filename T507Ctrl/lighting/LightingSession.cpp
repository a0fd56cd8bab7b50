#include "lighting/LightingSession.h"

#include "link/ConnectionStep.h"
#include "link/ControllerLink.h"
#include "link/DebugTrace.h"
#include "link/DeviceManager.h"

#include <algorithm>
#include <array>

namespace {

constexpr uint8_t kEntryOwnerByte = 4;
constexpr uint8_t kNoOwner = 0xFF;

// What the reset gives each location: its element mask bytes, lights on, static blue.
constexpr std::array<std::array<uint8_t, 2>, 2> kDefaultMasks = {{{0x00, 0x04}, {0xFF, 0x03}}};
constexpr ChannelBytes kDefaultColor{0, 0, 255};
constexpr uint16_t kDefaultTiming1 = 48000;

void SetRecordColor(HandleConfig& record, ChannelBytes color)
{
    record.red = color.red;
    record.green = color.green;
    record.blue = color.blue;
}

ChannelBytes RecordColor(const HandleConfig& record) { return {record.red, record.green, record.blue}; }

// Every entry of bank 0 says that no location owns its element (also when there are
// none): a controller that was never set up.
bool NoElementAssigned(const DeviceInfo& info)
{
    for (size_t i = 0; i < info.EntryCount(); ++i) {
        const uint8_t* entry = info.Entry(i, 0);
        if (entry == nullptr || entry[kEntryOwnerByte] != kNoOwner) return false;
    }
    return true;
}

}  // namespace

LightingSession::LightingSession(DeviceManager& devices, SettingsStore& settings, Pauses& pauses)
    : devices_(devices), fullBrightness_(settings), pauses_(pauses)
{
}

ControllerLink* LightingSession::Link() const
{
    return devices_.Controller();
}

// Changes to one location act on the selected one, 0 or 1.
bool LightingSession::OneLocationSelected() const
{
    return selected_ <= 1 && selected_ < records_.size();
}

const HandleConfig* LightingSession::SelectedRecord() const
{
    return OneLocationSelected() ? &records_[selected_] : nullptr;
}

HandleConfig* LightingSession::EditedRecord()
{
    return OneLocationSelected() ? &records_[selected_] : nullptr;
}

double LightingSession::SelectedBrightness() const
{
    const HandleConfig* record = SelectedRecord();
    return record != nullptr ? record->brightness / 255.0 : 0.0;
}

bool LightingSession::AllOn() const
{
    return std::all_of(records_.begin(), records_.end(), [](const HandleConfig& r) { return r.On(); });
}

int32_t LightingSession::Level(uint8_t location) const
{
    return location < levels_.size() ? levels_[location] : 0;
}

void LightingSession::SetShownLevel(uint8_t location, int32_t level)
{
    if (location < levels_.size()) levels_[location] = level;
}

uint32_t LightingSession::FullColor(uint8_t location) const
{
    return location < fullColors_.size() ? fullColors_[location] : MakeColorWord(PresetColor(1));
}

std::string LightingSession::VersionText() const
{
    // A version that did not come whole is not told at all.
    ControllerLink* link = Link();
    return link != nullptr && versionRead_ ? link->Info().VersionText() : std::string();
}

bool LightingSession::AddChange(ChangeKind kind)
{
    pending_.Add(kind);
    return true;
}

// ---------------------------------------------------------------------------
// Connection

LightingSession::Reading LightingSession::ReadController(bool ready)
{
    if (ready && devices_.IsConnected() == 0) {
        devices_.Connect(0);
    } else if (!ready && devices_.IsConnected() != 0) {
        devices_.Disconnect();
    }

    ControllerLink* link = Link();
    updateNeeded_ = false;
    versionRead_ = false;
    tablesReported_ = false;
    unanswered_ = false;
    ConnectionStep step(devices_);
    if (devices_.IsConnected() != 0 && link != nullptr) {
        DeviceInfo& info = link->Info();
        link->ReadDeviceInfo();
        if (info.InUpgradeMode() && !updateIncomplete_ && !restartSent_) {
            // Left in its upgrade code (an update that failed or was cancelled). Restarted
            // once only: found in its upgrade code again, now or when it is back later,
            // it has no firmware to start, and another restart would only take it off
            // the bus again, away from the update it needs.
            restartSent_ = true;
            link->Restart();
            info.Reset();
            pauses_.Sleep(kStepPauseMs);
            devices_.Disconnect();
            pauses_.Sleep(kStepPauseMs);
            // Back under a new path, and a boot loader may name itself differently.
            devices_.RefreshNames();
            devices_.Connect(0);
            pauses_.Sleep(kStepPauseMs);
            if (devices_.IsConnected() != 0) link->ReadDeviceInfo();
        }
    }
    if (step.Overrun()) {
        unanswered_ = true;
        devices_.Disconnect();
    }
    // Also when the controller did not come back from its upgrade code.
    if (devices_.IsConnected() == 0 || link == nullptr) return Reading::kNoController;
    if (link->Info().InUpgradeMode()) {
        // Its firmware is gone: nothing to light until a whole one is written.
        updateNeeded_ = true;
        records_.clear();
        levels_.clear();
        return Reading::kUpdateNeeded;
    }
    restartSent_ = false;
    versionRead_ = link->ReadVersion() != 0;
    // A read that failed leaves the tables as empty as a factory-fresh controller's:
    // only tables the controller reported may start the reset.
    tablesReported_ = !step.Overrun() && link->ReadModeState() != 0 && !step.Overrun() && link->ReadTables() != 0;
    if (step.Overrun()) {
        // Whatever came in time is not acted on.
        unanswered_ = true;
        versionRead_ = false;
        tablesReported_ = false;
        devices_.Disconnect();
        records_.clear();
        levels_.clear();
        return Reading::kNoController;
    }
    return Reading::kRunning;
}

void LightingSession::FinishConnection()
{
    ControllerLink* link = Link();
    if (link == nullptr) return;
    if (tablesReported_ && NoElementAssigned(link->Info())) ResetToDefault();
    if (link->SetModeLock(1, 0) == 0) DEBUG_TRACE(L"Failed to lock to 2D mode\r\n");
    selected_ = 0;
    Reload();
}

// ---------------------------------------------------------------------------
// State

void LightingSession::Reload()
{
    records_.clear();
    if (ControllerLink* link = Link()) {
        const DeviceInfo& info = link->Info();
        for (size_t i = 0; i < info.LocationCount(); ++i) {
            const HandleConfig* record = info.Configuration(i, 0);
            if (record == nullptr) break;
            records_.push_back(*record);
        }
    }
    const bool editable = Editable();
    if (editable && fullColors_.empty()) LoadFullColors();
    levels_.assign(records_.size(), 0);
    if (editable) {
        for (size_t k = 0; k < records_.size(); ++k) levels_[k] = LevelForBrightness(records_[k].brightness, kLevelCount);
    }
    if (view_ != nullptr) view_->Reloaded();
}

void LightingSession::LoadFullColors()
{
    fullColors_.clear();
    for (size_t i = 0; i < records_.size(); ++i) {
        const auto location = static_cast<uint8_t>(i);
        fullColors_.push_back(MakeColorWord(fullBrightness_.Read(location, &records_[i])));
    }
}

uint32_t LightingSession::FullColorOf(uint8_t location)
{
    if (fullColors_.empty()) LoadFullColors();
    return FullColor(location);
}

void LightingSession::StoreFullColor(uint8_t location, uint32_t colorWord)
{
    if (fullColors_.empty()) LoadFullColors();
    if (location < fullColors_.size()) fullColors_[location] = colorWord;
    fullBrightness_.Write(location, ColorWordBytes(colorWord));
}

// ---------------------------------------------------------------------------
// The owner's changes

void LightingSession::Select(uint8_t location)
{
    selected_ = location;
    pending_.Clear();  // changes not yet applied belong to the other location
    Reload();
    if (view_ != nullptr) view_->LocationSelected(location);
}

bool LightingSession::SwitchAll(bool on)
{
    for (HandleConfig& record : records_) record.SetFlag(HandleConfig::kFlagOn, on);
    selected_ = on ? 0 : kNoLocation;
    return AddChange(ChangeKind::OnOff);
}

bool LightingSession::SwitchSelected(bool on)
{
    HandleConfig* record = EditedRecord();
    if (record == nullptr) return false;
    record->SetFlag(HandleConfig::kFlagOn, on);
    return AddChange(ChangeKind::OnOff);
}

bool LightingSession::PickMode(int32_t mode)
{
    HandleConfig* record = EditedRecord();
    if (record == nullptr) return false;
    record->mode = static_cast<uint8_t>(mode);
    return AddChange(ChangeKind::Mode);
}

bool LightingSession::PickLevel(int32_t level)
{
    HandleConfig* record = EditedRecord();
    if (record == nullptr) return false;
    SetShownLevel(selected_, level);
    record->brightness = BrightnessForLevel(level);
    return AddChange(ChangeKind::Brightness);
}

bool LightingSession::PickColor(ChannelBytes color)
{
    HandleConfig* record = EditedRecord();
    if (record == nullptr) return false;
    SetRecordColor(*record, color);
    StoreFullColor(selected_, TracedFullValueColor(color));
    return AddChange(ChangeKind::Color);
}

bool LightingSession::PickFullColor(ChannelBytes fullColor)
{
    HandleConfig* record = EditedRecord();
    if (record == nullptr) return false;
    StoreFullColor(selected_, MakeColorWord(fullColor));
    SetRecordColor(*record, ScaleToLevel(fullColor, Level(selected_)));
    return AddChange(ChangeKind::Color);
}

// ---------------------------------------------------------------------------
// Apply

bool LightingSession::Apply()
{
    if (updateNeeded_) {   // a boot loader takes no lighting commands
        pending_.Clear();
        return false;
    }
    const std::vector<ChangeKind> kinds = pending_.Kinds();
    for (ChangeKind kind : kinds) {
        RunStep(kind);
        pauses_.Sleep(kStepPauseMs);
    }
    pending_.Clear();
    Reload();
    return true;
}

void LightingSession::RunStep(ChangeKind kind)
{
    switch (kind) {
    case ChangeKind::OnOff: SendOnOff(); break;
    case ChangeKind::Brightness: SendBrightness(); break;
    case ChangeKind::Mode: SendMode(); break;
    case ChangeKind::Color: SendColor(); break;
    }
}

void LightingSession::SendOnOff()
{
    ControllerLink* link = Link();
    if (link == nullptr) return;
    for (size_t i = 0; i < records_.size(); ++i) {
        const HandleConfig& record = records_[i];
        const auto location = static_cast<uint16_t>(i);
        for (int repeat = 0; repeat < 2; ++repeat) {
            if (link->SetOnOff(location, record.On()) == 0) return;
            pauses_.Sleep(kSwitchPauseMs);
        }
        if (record.On()) {
            pauses_.Sleep(kSwitchPauseMs);
            if (link->SetColor(location, record.red, record.green, record.blue, true) == 0) return;
        }
    }
}

// The per-location steps act on the location selected when they run; switching all off
// before they run leaves none, and then there is nothing to send.
void LightingSession::SendBrightness()
{
    ControllerLink* link = Link();
    HandleConfig* record = EditedRecord();
    if (link == nullptr || record == nullptr) return;
    if (link->SetEffect(selected_, ControllerLink::kEffectBrightness, 0, 0, 0, 0, record->brightness, false,
                        false) == 0) {
        return;
    }
    SetRecordColor(*record, ScaleToLevel(ColorWordBytes(FullColorOf(selected_)), Level(selected_)));
    if (link->SetColor(selected_, record->red, record->green, record->blue, true) == 0) return;
    SendMode();
}

void LightingSession::SendMode()
{
    ControllerLink* link = Link();
    HandleConfig* record = EditedRecord();
    if (link == nullptr || record == nullptr) return;
    const ModeEffect effect = EffectForMode(record->mode, Level(selected_));
    link->SetEffect(selected_, effect.fieldMask, record->mode, effect.timing1, effect.timing2, 0, 0, false, false);
}

void LightingSession::SendColor()
{
    ControllerLink* link = Link();
    HandleConfig* record = EditedRecord();
    if (link == nullptr || record == nullptr) return;
    link->SetColor(selected_, record->red, record->green, record->blue, true);
}

// ---------------------------------------------------------------------------
// Reset to default, stored colours

int32_t LightingSession::ResetToDefault()
{
    ControllerLink* link = Link();
    if (devices_.IsConnected() == 0 || link == nullptr || updateNeeded_) return 0;

    int32_t result = 0;
    for (uint16_t location = 0; location < 2; ++location) {
        result = ResetLocation(*link, location);
        if (result == 0) {
            // What was already sent stays; the session is left as it was.
            DEBUG_TRACE(L"ResetToDefault failed!!\r\n");
            return 0;
        }
    }
    fullColors_.clear();
    selected_ = 0;
    Reload();
    return result;
}

int32_t LightingSession::ResetLocation(ControllerLink& link, uint16_t location)
{
    const auto& mask = kDefaultMasks[location];
    if (link.SetElementMask(location, mask.data(), mask.size(), true, true) == 0) return 0;
    for (int repeat = 0; repeat < 2; ++repeat) {
        if (link.SetOnOff(location, true) == 0) break;  // a failure only ends the repeats
        pauses_.Sleep(kSwitchPauseMs);
    }
    if (link.SetColor(location, kDefaultColor.red, kDefaultColor.green, kDefaultColor.blue, true) == 0) return 0;
    pauses_.Sleep(kStepPauseMs);
    const int32_t result = link.SetEffect(location, 0x3F, kModeStatic, kDefaultTiming1, 0, 0, 255, false, false);
    if (result == 0) return 0;
    pauses_.Sleep(kStepPauseMs);
    fullBrightness_.Write(static_cast<uint8_t>(location), kDefaultColor);
    return result;
}

bool LightingSession::ApplyStoredColors()
{
    if (!AllOn()) return true;
    const size_t count = std::min<size_t>(records_.size(), 2);
    bool taken = true;
    for (size_t i = 0; i < count; ++i) {
        const auto location = static_cast<uint8_t>(i);
        Select(location);   // loads the stored colours, deriving missing ones
        if (location >= fullColors_.size()) continue;
        const ChannelBytes color = ColorWordBytes(fullColors_[location]);
        PickFullColor(color);
        Apply();
        // The reloaded records follow only what the controller took.
        taken = taken && location < records_.size() &&
                RecordColor(records_[location]) ==
                    ScaleToLevel(color, LevelForBrightness(records_[location].brightness, kLevelCount));
    }
    return taken;
}
