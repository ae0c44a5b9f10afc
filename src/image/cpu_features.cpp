#include "image/cpu_features.h"

#include <atomic>

namespace {

bool ProcessorHasAvx2()
{
#if FX_HAVE_AVX2
    __builtin_cpu_init();
    // The compiler's check includes the system's support for the wide registers (XGETBV).
    return __builtin_cpu_supports("avx2") != 0;
#else
    return false;
#endif
}

std::atomic<bool> gAllowed{true};

}  // namespace

bool UseAvx2()
{
    static const bool available = ProcessorHasAvx2();
    return available && gAllowed.load(std::memory_order_relaxed);
}

void AllowAvx2(bool on)
{
    gAllowed.store(on, std::memory_order_relaxed);
}
