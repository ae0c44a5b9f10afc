// The x87 control word through fldcw / fnstcw, and MXCSR through ldmxcsr / stmxcsr, where the
// processor has the unit.
#include "x87_control.h"

#if defined(__i386__) || defined(__x86_64__)
#define FX_HAS_X87 1
#else
#define FX_HAS_X87 0
#endif

bool HasX87Unit()
{
    return FX_HAS_X87 != 0;
}

void SetFpuControlWord(uint16_t word)
{
#if FX_HAS_X87
    __asm__ __volatile__("fldcw %0" : : "m"(word));
#else
    (void)word;
#endif
}

uint16_t GetFpuControlWord()
{
#if FX_HAS_X87
    uint16_t word = 0;
    // Volatile keeps the compiler from merging two reads into one, since it cannot see that fldcw
    // changes the word between them.
    __asm__ __volatile__("fnstcw %0" : "=m"(word));
    return word;
#else
    // Without the unit, 0 means no reading; HasX87Unit tells the cases apart.
    return 0;
#endif
}

namespace {

bool HasSse()
{
#if defined(__x86_64__)
    return true;
#elif defined(__i386__)
    // 32-bit processors may lack SSE, where stmxcsr and ldmxcsr are invalid instructions; the
    // processor is asked once and the answer kept.
    static const bool has = __builtin_cpu_supports("sse") != 0;
    return has;
#else
    return false;
#endif
}

}  // namespace

FloatState GetFloatState()
{
    FloatState state;
    state.x87 = GetFpuControlWord();
#if FX_HAS_X87
    if (HasSse())
        __asm__ __volatile__("stmxcsr %0" : "=m"(state.mxcsr));
#endif
    return state;
}

void SetFloatState(const FloatState& state)
{
    SetFpuControlWord(state.x87);
#if FX_HAS_X87
    // Same test as in GetFloatState, so an mxcsr that was not read is not loaded. Reserved bits
    // set in mxcsr make ldmxcsr fault.
    if (HasSse())
        __asm__ __volatile__("ldmxcsr %0" : : "m"(state.mxcsr));
#endif
}
