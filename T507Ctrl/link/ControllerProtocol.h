#pragma once

#include <cstdint>

// The lighting controller as it shows on USB, and the command bytes of its frames.

inline constexpr uint16_t kControllerVendorId = 0x04D9;
inline constexpr uint16_t kControllerProductId = 0x8008;

namespace ControllerCommand {

// Reads ("get" frames).
inline constexpr uint8_t kDeviceInfo = 0x00;
inline constexpr uint8_t kVersion = 0x01;
inline constexpr uint8_t kEntries0 = 0x02;
inline constexpr uint8_t kRecords0 = 0x03;
inline constexpr uint8_t kEntries1 = 0x04;
inline constexpr uint8_t kRecords1 = 0x05;
inline constexpr uint8_t kModeState = 0x06;

// Changes ("set" frames); a code may mean another thing as a read.
inline constexpr uint8_t kUpgradeMode = 0x02;   // restart into the upgrade code
inline constexpr uint8_t kOnOff = 0x03;
inline constexpr uint8_t kColor = 0x04;
inline constexpr uint8_t kElementMask = 0x06;
inline constexpr uint8_t kEffect = 0x08;
inline constexpr uint8_t kModeLock = 0x0B;
inline constexpr uint8_t kBeginDownload = 0x82;
inline constexpr uint8_t kBlock = 0x83;
inline constexpr uint8_t kEndDownload = 0x84;
inline constexpr uint8_t kRestart = 0xFF;       // into the firmware, from either code

// The payload byte of the restarts and of the download's begin and end.
inline constexpr uint8_t kUpgradeKey = 0x10;

}  // namespace ControllerCommand
