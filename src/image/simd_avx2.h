#pragma once
// How the AVX2 loops are compiled: each is a function of its own with the target attribute, so the
// rest of the module keeps the build's baseline (x87 on the 32-bit target) and the processor check
// of UseAvx2 (image/cpu_features.h) decides at run time whether one is called.
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define FX_HAVE_AVX2 1
#define FX_AVX2 __attribute__((target("avx2")))
#else
#define FX_HAVE_AVX2 0
#define FX_AVX2
#endif
