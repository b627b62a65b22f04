#pragma once
// Loops written for SSE2 registers get copies for AVX2 and for AVX-512 on
// x86-64, picked when the program loads, which handle two and four times as
// many values at once. Every copy gives the same bits: the same IEEE
// operations, never fused into a multiply-add, which AVX-512 would allow the
// compiler: a file that uses this builds with -ffp-contract=off. GCC only:
// clang 14 compiles such functions for AVX2 alone, without the default copy.
#if defined(__x86_64__) && defined(__linux__) && defined(__GNUC__) && !defined(__clang__)
#define WEXLO_VECTOR_CLONES __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#else
#define WEXLO_VECTOR_CLONES
#endif
