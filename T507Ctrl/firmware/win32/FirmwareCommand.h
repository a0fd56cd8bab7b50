#pragma once

#include "firmware/win32/FirmwareDlg.h"
#include "link/LinkState.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

class DeviceManager;
class FirmwarePrompts;
class Pauses;
class RequestWindow;

// The main window's "Firmware Update" command. With a connected controller: asks for
// the file and reads it whole (refusing an unreadable, empty or too large one before
// the controller is touched), asks for confirmation, runs the firmware dialog as the
// link's request window (link state 1), then gives the link back to mainWindow, sets
// link state 0, drops the connection, waits 200 ms and sets link state 2. Unless the
// outcome is kNotRun the caller arms its connection timer so the controller is found
// and read again. Without prompts the system's dialogs ask.
FirmwareOutcome RunFirmwareCommand(HWND owner, DeviceManager& deviceManager, RequestWindow& mainWindow,
                        const std::wstring& language, const std::function<void(LinkState)>& setLinkState,
                        Pauses& pauses, FirmwarePrompts* prompts = nullptr, const FirmwareDlgTimings& timings = {});
