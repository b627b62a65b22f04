#pragma once
// Two biquads in cascade (transposed direct form II), run over sixteen lanes
// at once: each lane its own signal, state and sum of the squares of its
// output. A single filter spends most of its time waiting on its own last
// output; the lanes are pieces of one long signal (or of two), so sixteen such
// waits overlap, four lanes to a register of doubles (eight of floats) where
// the machine has AVX2, eight (sixteen) where it has AVX-512.
//
// Each lane's arithmetic is the plain loop's for that lane, step for step,
// each product rounded together with its sum (fused multiply-adds), so both
// paths give the same bits. A machine without fused multiply-adds (x86 before
// about 2013) runs the plain loop with products and sums rounded apart: its
// figures may differ from others' in the last digits. Numbers too small to
// matter (denormals) are taken as zero while the lanes run: a decayed filter
// state would otherwise crawl through them.

#include <cstddef>

namespace wexlo {

struct Biquad {
    double b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
};

struct Cascade {
    Biquad first, second;
    // The first section in single precision (its coefficients and state
    // rounded to float), the second in double. For a first section whose
    // poles lie well inside the unit circle, where float's rounding stays
    // near float's own precision; a pole near 1 amplifies it many times.
    bool firstInSingle = false;
};

// s1, s2: the first section's state (floats held in doubles when the first
// section runs in single precision); t1, t2: the second's.
struct CascadeState {
    double s1 = 0, s2 = 0, t1 = 0, t2 = 0;
};

inline constexpr std::size_t kCascadeLanes = 16;

// One lane in plain double precision, both sections, whatever
// `firstInSingle` says, each product rounded apart from its sum: the
// reference the lanes are held against, and the filter of the few samples a
// pass leaves (the gates, the silence after a short file). Returns the sum of
// the squares of the output.
double runCascadeInDouble(const Cascade& cascade, CascadeState& state, const float* x, std::size_t count);

enum class LanePath { Best, Avx2, Plain };

// Filters `count` samples of each of the kCascadeLanes lanes (x[k] and
// states[k] for lane k) and sets squares[k] to the sum of the squares of lane
// k's output, summed in order. Avx2 and Plain (for the tests): AVX2 at most,
// as on a machine without AVX-512, and without vector registers, as on one
// without AVX2.
void runCascadeLanes(const Cascade& cascade, CascadeState* states, const float* const* x, double* squares,
                     std::size_t count, LanePath path = LanePath::Best);

}  // namespace wexlo
