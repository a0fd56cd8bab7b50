#pragma once

#include "base/Pauses.h"
#include "base/SettingsStore.h"
#include "firmware/FirmwareFile.h"
#include "firmware/FirmwareUpdate.h"
#include "firmware/TaskThreads.h"
#include "link/HidServices.h"
#include "linux/CommandLine.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

// Everything a command reaches the machine and the user through.
struct CliContext {
    HidServices& hid;
    SettingsStore& settings;
    Pauses& pauses;
    TaskThreads& threads;
    FirmwareFile& firmwareFile;
    std::ostream& out;
    std::ostream& err;
    bool outIsTerminal = false;
    // Asks a yes/no question on the terminal; empty when there is no terminal to ask.
    std::function<bool(const std::string& question)> confirm;
    FirmwareWaits waits;
    // Where `suspend` keeps what was lit until `resume`.
    std::filesystem::path asleepFile;
    // Rewriting the controller's firmware is for root and the members of the group the
    // udev rule names (kFirmwareGroup), as Windows asks for an administrator.
    bool mayUpdateFirmware = true;
};

// The group of the udev rule whose members may update the controller's firmware.
inline constexpr const char* kFirmwareGroup = "lumivar";

// Runs one parsed command (not help or version) and gives its exit code.
int RunCommand(const CommandLine& line, CliContext& context);
