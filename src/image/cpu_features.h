#pragma once
// Which instruction-set fast paths the pixel loops may take, decided once from what the processor
// and the system support. Every fast path gives the bytes of the plain loop it stands in for; the
// plain loops remain the paths of processors without AVX2, of the 32-bit build's x87 target, and
// the references the tests hold the fast paths to.

// True when the AVX2 loops may run: the processor has AVX2, the system saves its registers, and
// AllowAvx2 has not turned it off.
bool UseAvx2();

// Tests: false makes every loop take its plain path; true returns to what the processor offers.
void AllowAvx2(bool on);

// GCC and Clang compile a function for AVX2 with this, whatever the build's own target.
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define FX_HAVE_AVX2 1
#define FX_TARGET_AVX2 __attribute__((target("avx2")))
#else
#define FX_HAVE_AVX2 0
#define FX_TARGET_AVX2
#endif

#if defined(__GNUC__)
#define FX_ALWAYS_INLINE inline __attribute__((always_inline))
#else
#define FX_ALWAYS_INLINE inline
#endif
