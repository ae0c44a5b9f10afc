#pragma once
// The x87 floating-point control word. The module runs every call with all exceptions masked,
// 64-bit precision and rounding to nearest.
#include <cstdint>

inline constexpr uint16_t kModuleFpuControlWord = 0x137F;

// True where the processor has an x87 unit (x86 and x86-64).
bool HasX87Unit();
// Loads the control word where there is an x87 unit; does nothing elsewhere.
void SetFpuControlWord(uint16_t word);
// The current control word, or 0 where there is no x87 unit.
uint16_t GetFpuControlWord();
