/*
 * Sits between the controls on screen and a LightingSession: each user action updates the
 * controls, hands the value to the session and, when the session reports a pending change, asks
 * the host to schedule an apply. Reloaded redraws everything from the session's records, editable
 * for the selected location or locked. ConnectAndRead turns the session's reading of the
 * controller into the link state and the host's notices. The session's shown level is read from
 * the selected location's level control and shared before full-colour picks and before Apply.
 */
#include "lighting/LightingPanel.h"

#include <algorithm>

LightingPanel::LightingPanel(DeviceManager& devices, SettingsStore& settings, Pauses& pauses, PanelHost& host)
    : session_(devices, settings, pauses), host_(host)
{
    session_.SetView(this);
}

int32_t LightingPanel::LevelOf(uint8_t location) const
{
    // A location beyond the level controls counts as level 0.
    return location < controls_.levelControls.size() ? controls_.levelControls[location]->Level() : 0;
}

// The session works at the level the selected location's control shows.
void LightingPanel::ShareShownLevel()
{
    const uint8_t selected = session_.Selected();
    session_.SetShownLevel(selected, LevelOf(selected));
}

void LightingPanel::Changed(bool pending)
{
    // A false result means nothing new waits to be sent, so no apply is scheduled.
    if (pending) host_.ScheduleApply();
}

void LightingPanel::ApplyModeRuleToPlate(int32_t mode)
{
    if (controls_.plate != nullptr) controls_.plate->SetColorApplicable(ModeTakesColor(mode));
}

void LightingPanel::ShowVersion()
{
    const std::string version = session_.VersionText();
    // Each byte of the version text becomes one wide character.
    host_.SetVersionText(L"V " + std::wstring(version.begin(), version.end()));
}

void LightingPanel::ShowModeButtons(int32_t selectedMode)
{
    for (size_t i = 0; i < controls_.modeButtons.size(); ++i) {
        PanelButton* button = controls_.modeButtons[i];
        // Every mode button is enabled, but one with its disabled flag set keeps its pressed state
        // untouched.
        button->EnableControl(true);
        if (!button->DisabledFlag()) button->SetButtonState(static_cast<int32_t>(i) == selectedMode ? 1 : 0);
    }
}

void LightingPanel::SetToggleStates(PanelButton* selected, PanelButton* other)
{
    // Either button may be absent; a missing one is skipped.
    if (selected != nullptr && !selected->DisabledFlag()) selected->SetButtonState(1);
    if (other != nullptr && !other->DisabledFlag()) other->SetButtonState(0);
}

// ---------------------------------------------------------------------------
// Connection

void LightingPanel::ConnectAndRead(int32_t& linkState)
{
    // The session is told whether the link is ready.
    switch (session_.ReadController(linkState == kLinkReady)) {
    case LightingSession::Reading::kNoController:
        host_.SetVersionText(L"");
        linkState = kLinkNoDevice;
        host_.ShowDeviceNotFound(true);
        return;
    case LightingSession::Reading::kUpdateNeeded:
        // The firmware command stays available on the ready link.
        host_.SetVersionText(L"");
        host_.ShowUpdateNeeded();
        return;
    case LightingSession::Reading::kRunning:
        break;
    }
    // A running controller on a link that is not ready yet is read but not finished.
    if (linkState != kLinkReady) return;
    session_.FinishConnection();
    host_.ShowDeviceNotFound(false);
}

// ---------------------------------------------------------------------------
// Showing the session

void LightingPanel::Reloaded()
{
    const bool allOn = session_.AllOn();
    const uint8_t selected = session_.Selected();
    for (size_t i = 0; i < controls_.locationButtons.size(); ++i) {
        PanelButton* button = controls_.locationButtons[i];
        // Location buttons are usable only while all lights are on, and only the selected one
        // shows pressed.
        button->EnableControl(allOn);
        if (!button->DisabledFlag()) button->SetButtonState(allOn && i == selected ? 1 : 0);
    }
    if (allOn) SetToggleStates(controls_.allOn, controls_.allOff);
    else SetToggleStates(controls_.allOff, controls_.allOn);
    ShowVersion();
    if (session_.Editable()) ShowEditable();
    else ShowLocked();
}

void LightingPanel::ShowEditable()
{
    const uint8_t selected = session_.Selected();
    const std::vector<HandleConfig>& records = session_.Records();
    // Selected must index Records here; it is not checked.
    const HandleConfig& record = records[selected];
    ShowModeButtons(record.mode);

    if (PanelPlate* plate = controls_.plate) {
        ColorPlateState& state = plate->State();
        // The plate shows the preset matching the location's full colour exactly, or preset 1 when
        // none matches.
        state.shownPicture = state.lastPreset = PresetForColor(ColorWordBytes(session_.FullColor(selected)));
        plate->Redraw();
        state.on = record.On();
        if (state.on) {
            plate->SetColorApplicable(true);
        } else {
            // An off light shows the off picture over the preset just drawn.
            state.shownPicture = kPictureOff;
            plate->Redraw();
        }
        state.clickOnState = state.on;
        state.clickKind = ColorPlateState::kClickSwitched;
        state.clickedIndex = 0;
        // The mode rule has the last word: for mode 2 the plate is not colour-applicable even
        // though the light is on.
        ApplyModeRuleToPlate(record.mode);
    }

    for (size_t j = 0; j < controls_.locationGroups.size(); ++j) {
        for (PanelButton* control : controls_.locationGroups[j]) {
            // Only the selected location's group is enabled.
            control->SetDisabledFlag(j != selected);
            control->EnableControl(j == selected);
        }
    }
    // The shorter of the two lists bounds the loop.
    const size_t levels = std::min(controls_.levelControls.size(), records.size());
    for (size_t k = 0; k < levels; ++k) {
        PanelLevel* level = controls_.levelControls[k];
        level->EnableControl(k == selected);
        // Each location shows its own record's level, though only the selected one can be changed;
        // brightness 127 with eight levels shows 4.
        level->SetLevel(LevelForBrightness(records[k].brightness, level->LevelCount()));
        level->ShowLevel();
    }
}

void LightingPanel::ShowLocked()
{
    // A locked panel shows no mode pressed, every level at 0 and the plate off, with nothing
    // enabled.
    for (PanelButton* button : controls_.modeButtons) {
        if (!button->DisabledFlag()) button->SetButtonState(0);
        button->EnableControl(false);
    }
    for (PanelLevel* level : controls_.levelControls) {
        level->EnableControl(false);
        level->SetLevel(0);
        level->ShowLevel();
    }
    if (PanelPlate* plate = controls_.plate) {
        plate->State().on = false;
        plate->State().shownPicture = kPictureOff;
        plate->Redraw();
        plate->State().clickOnState = false;
    }
}

void LightingPanel::LocationSelected(uint8_t location)
{
    for (size_t i = 0; i < controls_.locationButtons.size(); ++i) {
        PanelButton* button = controls_.locationButtons[i];
        if (!button->DisabledFlag()) button->SetButtonState(i == location ? 1 : 0);
    }
}

// ---------------------------------------------------------------------------
// User actions

void LightingPanel::SelectMode(int32_t mode)
{
    ShowModeButtons(mode);
    ApplyModeRuleToPlate(mode);
    Changed(session_.PickMode(mode));
}

void LightingPanel::SwitchAll(bool on)
{
    const bool pending = session_.SwitchAll(on);
    if (on) SetToggleStates(controls_.allOn, controls_.allOff);
    else SetToggleStates(controls_.allOff, controls_.allOn);
    Changed(pending);
}

void LightingPanel::SwitchSelected(bool on)
{
    if (session_.SelectedRecord() == nullptr) return;
    if (PanelPlate* plate = controls_.plate) {
        if (on) {
            // The plate follows the mode the panel shows.
            int32_t mode = 0;
            // The first pressed mode button gives the mode; with none pressed it stays 0, the
            // static mode.
            for (size_t i = 0; i < controls_.modeButtons.size(); ++i) {
                if (controls_.modeButtons[i]->ButtonState() == 1) {
                    mode = static_cast<int32_t>(i);
                    break;
                }
            }
            plate->State().on = true;
            plate->SetColorApplicable(true);
            // The plate is first made applicable, then narrowed again by the mode rule.
            ApplyModeRuleToPlate(mode);
        } else {
            plate->State().on = false;
            plate->State().shownPicture = kPictureOff;
            plate->Redraw();
            plate->State().clickOnState = false;
        }
    }
    Changed(session_.SwitchSelected(on));
}

void LightingPanel::LevelPicked()
{
    Changed(session_.PickLevel(LevelOf(session_.Selected())));
}

void LightingPanel::ColorPicked(ChannelBytes color)
{
    Changed(session_.PickColor(color));
}

void LightingPanel::PlateClicked()
{
    if (session_.SelectedRecord() == nullptr || controls_.plate == nullptr) return;
    const ColorPlateState& plate = controls_.plate->State();
    // A click kind of 0 or less picked no preset.
    if (plate.clickKind <= 0) return;
    // A clicked index outside 1..8 picks preset 1's red.
    FullColorChosen(PresetColor(plate.clickedIndex));
}

void LightingPanel::FullColorChosen(ChannelBytes fullColor)
{
    // The level shown on screen is shared before the colour, so the session uses what the user
    // sees.
    ShareShownLevel();
    Changed(session_.PickFullColor(fullColor));
}

void LightingPanel::Apply()
{
    // The level is shared again in case the user moved the control since the last pick.
    ShareShownLevel();
    session_.Apply();
}
