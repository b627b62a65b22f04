#pragma once
// Loops written for SSE2 registers get a second copy for AVX2 on x86-64,
// picked when the program loads, which handles twice as many values at once.
// Both copies give the same bits: the same IEEE operations, no fused
// multiply-add. GCC only: clang 14 compiles such functions for AVX2 alone,
// without the default copy.
#if defined(__x86_64__) && defined(__linux__) && defined(__GNUC__) && !defined(__clang__)
#define WEXLO_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define WEXLO_VECTOR_CLONES
#endif
