#include "image/cpu_features.h"

namespace {

bool AskAvx2()
{
#if FX_HAVE_AVX2_CLONES
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
#else
    return false;
#endif
}

}  // namespace

bool CpuHasAvx2()
{
    static const bool has = AskAvx2();
    return has;
}
