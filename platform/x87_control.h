#pragma once
// The x87 floating-point control word, and the floating-point state a thread computes with. The
// module runs every call with all exceptions masked, 64-bit precision and rounding to nearest.
#include <cstdint>

inline constexpr uint16_t kModuleFpuControlWord = 0x137F;

// True where the processor has an x87 unit (x86 and x86-64).
bool HasX87Unit();
// Loads the control word where there is an x87 unit; does nothing elsewhere.
void SetFpuControlWord(uint16_t word);
// The current control word, or 0 where there is no x87 unit.
uint16_t GetFpuControlWord();

// The x87 control word and the SSE control and status register (MXCSR): what a job posted to
// another thread computes with, so it rounds as its poster does. Zero where a unit is missing.
struct FloatState {
    uint16_t x87 = 0;
    uint32_t mxcsr = 0;
};

// This thread's state.
FloatState GetFloatState();
// Loads a state that GetFloatState gave (on this thread or another).
void SetFloatState(const FloatState& state);

// This thread computes with `state` for the object's life and with its own again afterwards.
class ScopedFloatState {
public:
    explicit ScopedFloatState(const FloatState& state) : own_(GetFloatState()) { SetFloatState(state); }
    ~ScopedFloatState() { SetFloatState(own_); }
    ScopedFloatState(const ScopedFloatState&) = delete;
    ScopedFloatState& operator=(const ScopedFloatState&) = delete;

private:
    FloatState own_;
};
