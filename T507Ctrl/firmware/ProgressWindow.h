#pragma once

#include <cstdint>
#include <string>

// What a firmware update reports when its download starts: the file's name without
// its folder and its length in decimal.
struct FirmwareFileTexts {
    std::wstring name;
    std::wstring length;
};

// One report of a firmware update, from the writing task or from the sequence around it.
struct FirmwareProgress {
    enum class Kind {
        kRestarting,     // the controller is told to restart into its upgrade code
        kReconnecting,   // one look for the controller back in its upgrade code
        kFile,           // the download starts: file
        kPercent,        // percent of the image written
        kWritten,        // the image went through and the restart was sent
        kWriteFailed,    // the download stopped; nothing restarts the controller
        kVerifying,      // waiting for the restarted controller to run its firmware
    };

    Kind kind = Kind::kRestarting;
    int32_t percent = 0;
    FirmwareFileTexts file;
    // kRestarting: a restart command went out (one found in its upgrade code needs none).
    bool restartSent = false;
};

// Where a task reports its progress: the firmware dialog and the command's console in
// the programs, a recorder in tests. The sender waits until the report is handled.
class ProgressWindow {
public:
    virtual ~ProgressWindow() = default;
    virtual void SendProgress(const FirmwareProgress& progress) = 0;
};
