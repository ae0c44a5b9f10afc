#pragma once
// The settings store: the module's options as 4-byte binary values under one key of the local
// machine, "Software\Wexan Software Inc.\Talmo FX(tm)     \GQLm". Failures are silent: a key
// that cannot be opened reads as missing, and a missing value reads as on.
#include <cstdint>
#include <string>

#include "settings/mem_handle.h"
#include "settings_registry.h"

// The four-character code whose bytes, most significant first, spell GQLm.
inline constexpr uint32_t kSettingsCode = 0x47514C6Du;
inline constexpr int16_t kSettingMultiprocessing = 888;
inline constexpr int16_t kSettingMmx = 999;

// Bits of word 2 (byte 8) of the global data.
inline constexpr uint32_t kOptionMultiprocessingBit = 0x1;
inline constexpr uint32_t kOptionMmxBit = 0x2;

// "Software\Wexan Software Inc.\Talmo FX(tm)     \" followed by the code's four characters.
std::string SettingsKeyPath(uint32_t code);

// The key for reading (access 0x20019); null when it cannot be opened.
RegKey OpenSettingsKey(uint32_t code);
// The key for writing, made when missing (access 0xF003F); null when that fails.
RegKey CreateSettingsKey(uint32_t code);
// Writes the block of data as binary value "<id>" of the key, MemHandleSize(data) bytes. Silent.
void WriteSetting(MemHandle* data, uint32_t code, int16_t id);
// Value "<id>" of the key in a new MemHandle of the value's size (the caller disposes of it);
// null when the key or the value is missing.
MemHandle* ReadSetting(uint32_t code, int16_t id);

// One option as the module reads it: on when the value is missing or has no block, or when its
// first 32-bit word is non-zero. A value shorter than 4 bytes counts as followed by zero bytes
// (copied into a zeroed word: nothing is read past the value).
bool ReadOptionSetting(int16_t id);
// Word 2 of a fresh global-data block: bit 0 multiprocessing, bit 1 MMX, both read from the store.
uint32_t ReadOptionBits();
// Writes an option: 4 bytes, -1 for on and 0 for off. A block that cannot be made skips the write.
void WriteOptionSetting(int16_t id, bool on);
