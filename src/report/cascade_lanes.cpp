#include "report/cascade_lanes.h"

#include <cmath>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define WEXLO_X86 1
#endif

namespace wexlo {

namespace {

// One lane from `from` to `count`: the reference arithmetic. Each product
// and the sum it goes into are rounded once (a fused multiply-add), as the
// vector path does in one instruction.
void runPlain(const Cascade& c, CascadeState& state, const float* x, double& squares, std::size_t from,
              std::size_t count) {
    const Biquad f = c.first, s = c.second;
    double s1 = state.s1, s2 = state.s2, t1 = state.t1, t2 = state.t2, sum = squares;
    for (std::size_t i = from; i < count; ++i) {
        const double v = x[i];
        const double mid = std::fma(f.b0, v, s1);
        s1 = std::fma(-f.a1, mid, std::fma(f.b1, v, s2));
        s2 = std::fma(-f.a2, mid, f.b2 * v);
        const double out = std::fma(s.b0, mid, t1);
        t1 = std::fma(-s.a1, out, std::fma(s.b1, mid, t2));
        t2 = std::fma(-s.a2, out, s.b2 * mid);
        sum = std::fma(out, out, sum);
    }
    state = {s1, s2, t1, t2};
    squares = sum;
}

#ifdef WEXLO_X86

#define WEXLO_FMA_TARGET __attribute__((target("avx2,fma")))

struct Lanes4 {
    __m256d s1, s2, t1, t2, sum;
};

struct Coefficients {
    __m256d fb0, fb1, fb2, fa1, fa2, sb0, sb1, sb2, sa1, sa2;  // the a's negated
};

// The plain loop's operations, in its order, on four lanes. With a second
// section whose numerator is 1, -2, 1 (a plain high pass) the products by
// those are exact, and written as what they give.
template <bool kUnitHighPass>
WEXLO_FMA_TARGET inline void step(const Coefficients& k, Lanes4& l, __m256d v) {
    const __m256d mid = _mm256_fmadd_pd(k.fb0, v, l.s1);
    l.s1 = _mm256_fmadd_pd(k.fa1, mid, _mm256_fmadd_pd(k.fb1, v, l.s2));
    l.s2 = _mm256_fmadd_pd(k.fa2, mid, _mm256_mul_pd(k.fb2, v));
    __m256d out;
    if constexpr (kUnitHighPass) {
        out = _mm256_add_pd(mid, l.t1);
        l.t1 = _mm256_fmadd_pd(k.sa1, out, _mm256_sub_pd(l.t2, _mm256_add_pd(mid, mid)));
        l.t2 = _mm256_fmadd_pd(k.sa2, out, mid);
    } else {
        out = _mm256_fmadd_pd(k.sb0, mid, l.t1);
        l.t1 = _mm256_fmadd_pd(k.sa1, out, _mm256_fmadd_pd(k.sb1, mid, l.t2));
        l.t2 = _mm256_fmadd_pd(k.sa2, out, _mm256_mul_pd(k.sb2, mid));
    }
    l.sum = _mm256_fmadd_pd(out, out, l.sum);
}

WEXLO_FMA_TARGET Lanes4 load(const CascadeState* st) {
    return {_mm256_set_pd(st[3].s1, st[2].s1, st[1].s1, st[0].s1), _mm256_set_pd(st[3].s2, st[2].s2, st[1].s2, st[0].s2),
            _mm256_set_pd(st[3].t1, st[2].t1, st[1].t1, st[0].t1), _mm256_set_pd(st[3].t2, st[2].t2, st[1].t2, st[0].t2),
            _mm256_setzero_pd()};
}

WEXLO_FMA_TARGET void store(const Lanes4& l, CascadeState* st, double* squares) {
    alignas(32) double s1[4], s2[4], t1[4], t2[4], sum[4];
    _mm256_store_pd(s1, l.s1), _mm256_store_pd(s2, l.s2), _mm256_store_pd(t1, l.t1), _mm256_store_pd(t2, l.t2);
    _mm256_store_pd(sum, l.sum);
    for (int k = 0; k < 4; ++k) {
        st[k] = {s1[k], s2[k], t1[k], t2[k]};
        squares[k] = sum[k];
    }
}

// Four samples of four lanes, turned so that each register holds one instant
// of the four lanes.
WEXLO_FMA_TARGET inline void instants(const float* const* x, std::size_t i, __m256d out[4]) {
    __m128 r0 = _mm_loadu_ps(x[0] + i), r1 = _mm_loadu_ps(x[1] + i), r2 = _mm_loadu_ps(x[2] + i),
           r3 = _mm_loadu_ps(x[3] + i);
    _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
    out[0] = _mm256_cvtps_pd(r0), out[1] = _mm256_cvtps_pd(r1), out[2] = _mm256_cvtps_pd(r2),
    out[3] = _mm256_cvtps_pd(r3);
}

template <bool kUnitHighPass>
WEXLO_FMA_TARGET std::size_t runVector(const Cascade& c, CascadeState* states, const float* const* x,
                                       double* squares, std::size_t count) {
    const Coefficients k{_mm256_set1_pd(c.first.b0),   _mm256_set1_pd(c.first.b1),   _mm256_set1_pd(c.first.b2),
                         _mm256_set1_pd(-c.first.a1),  _mm256_set1_pd(-c.first.a2),  _mm256_set1_pd(c.second.b0),
                         _mm256_set1_pd(c.second.b1),  _mm256_set1_pd(c.second.b2),  _mm256_set1_pd(-c.second.a1),
                         _mm256_set1_pd(-c.second.a2)};
    // Two groups of four lanes at a time, all the way: their states stay in
    // registers, and each group's next step overlaps the other's.
    std::size_t i = 0;
    for (std::size_t g = 0; g < kCascadeLanes; g += 8) {
        Lanes4 a = load(states + g), b = load(states + g + 4);
        for (i = 0; i + 4 <= count; i += 4) {
            __m256d va[4], vb[4];
            instants(x + g, i, va);
            instants(x + g + 4, i, vb);
            for (int t = 0; t < 4; ++t) {
                step<kUnitHighPass>(k, a, va[t]);
                step<kUnitHighPass>(k, b, vb[t]);
            }
        }
        store(a, states + g, squares + g);
        store(b, states + g + 4, squares + g + 4);
    }
    return i;
}

// Denormal inputs and results taken as zero, for as long as this lives.
class FlushDenormals {
public:
    FlushDenormals() : saved_(_mm_getcsr()) { _mm_setcsr(saved_ | 0x8040u); }
    ~FlushDenormals() { _mm_setcsr(saved_); }
    FlushDenormals(const FlushDenormals&) = delete;
    FlushDenormals& operator=(const FlushDenormals&) = delete;

private:
    unsigned saved_;
};

#else

struct FlushDenormals {};

#endif

}  // namespace

void runCascadeLanes(const Cascade& cascade, CascadeState* states, const float* const* x, double* squares,
                     std::size_t count, LanePath path) {
    [[maybe_unused]] FlushDenormals flush;
    std::size_t done = 0;
    for (std::size_t k = 0; k < kCascadeLanes; ++k) squares[k] = 0.0;
#ifdef WEXLO_X86
    static const bool vectors = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    if (vectors && path == LanePath::Best) {
        const Biquad& second = cascade.second;
        const bool unitHighPass = second.b0 == 1.0 && second.b1 == -2.0 && second.b2 == 1.0;
        done = unitHighPass ? runVector<true>(cascade, states, x, squares, count)
                            : runVector<false>(cascade, states, x, squares, count);
    }
#endif
    for (std::size_t k = 0; k < kCascadeLanes; ++k) runPlain(cascade, states[k], x[k], squares[k], done, count);
}

}  // namespace wexlo
