#pragma once
// Which vector units the processor offers, asked once. Fast paths built for them are chosen at run
// time; every build also carries the plain code, and both give the same bytes.

// The processor (and the system) can run AVX2 code.
bool CpuHasAvx2();

// GCC and Clang compile a function for AVX2 with this, whatever the build's own target.
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define FX_HAVE_AVX2_CLONES 1
#define FX_TARGET_AVX2 __attribute__((target("avx2")))
#else
#define FX_HAVE_AVX2_CLONES 0
#define FX_TARGET_AVX2
#endif

#if defined(__GNUC__)
#define FX_ALWAYS_INLINE inline __attribute__((always_inline))
#else
#define FX_ALWAYS_INLINE inline
#endif
