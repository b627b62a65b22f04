#include "report/cascade_lanes.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define WEXLO_X86 1
#endif

namespace wexlo {

namespace {

// One lane from `from` to `count`: the reference arithmetic.
void runPlain(const Cascade& c, CascadeState& state, const float* x, double& squares, std::size_t from,
              std::size_t count) {
    const Biquad f = c.first, s = c.second;
    double s1 = state.s1, s2 = state.s2, t1 = state.t1, t2 = state.t2, sum = squares;
    for (std::size_t i = from; i < count; ++i) {
        const double v = x[i];
        const double mid = f.b0 * v + s1;
        s1 = f.b1 * v - f.a1 * mid + s2;
        s2 = f.b2 * v - f.a2 * mid;
        const double out = s.b0 * mid + t1;
        t1 = s.b1 * mid - s.a1 * out + t2;
        t2 = s.b2 * mid - s.a2 * out;
        sum += out * out;
    }
    state = {s1, s2, t1, t2};
    squares = sum;
}

#ifdef WEXLO_X86

struct Lanes4 {
    __m256d s1, s2, t1, t2, sum;
};

struct Coefficients {
    __m256d fb0, fb1, fb2, fa1, fa2, sb0, sb1, sb2, sa1, sa2;
};

// The plain loop's operations, in its order, on four lanes. With a second
// section whose numerator is 1, -2, 1 (a plain high pass) the products by
// those are exact, and written as what they give.
template <bool kUnitHighPass>
__attribute__((target("avx2"))) inline void step(const Coefficients& k, Lanes4& l, __m256d v) {
    const __m256d mid = _mm256_add_pd(_mm256_mul_pd(k.fb0, v), l.s1);
    l.s1 = _mm256_add_pd(_mm256_sub_pd(_mm256_mul_pd(k.fb1, v), _mm256_mul_pd(k.fa1, mid)), l.s2);
    l.s2 = _mm256_sub_pd(_mm256_mul_pd(k.fb2, v), _mm256_mul_pd(k.fa2, mid));
    if constexpr (kUnitHighPass) {
        const __m256d out = _mm256_add_pd(mid, l.t1);
        const __m256d minusTwice = _mm256_xor_pd(_mm256_add_pd(mid, mid), _mm256_set1_pd(-0.0));
        l.t1 = _mm256_add_pd(_mm256_sub_pd(minusTwice, _mm256_mul_pd(k.sa1, out)), l.t2);
        l.t2 = _mm256_sub_pd(mid, _mm256_mul_pd(k.sa2, out));
        l.sum = _mm256_add_pd(l.sum, _mm256_mul_pd(out, out));
    } else {
        const __m256d out = _mm256_add_pd(_mm256_mul_pd(k.sb0, mid), l.t1);
        l.t1 = _mm256_add_pd(_mm256_sub_pd(_mm256_mul_pd(k.sb1, mid), _mm256_mul_pd(k.sa1, out)), l.t2);
        l.t2 = _mm256_sub_pd(_mm256_mul_pd(k.sb2, mid), _mm256_mul_pd(k.sa2, out));
        l.sum = _mm256_add_pd(l.sum, _mm256_mul_pd(out, out));
    }
}

__attribute__((target("avx2"))) Lanes4 load(const CascadeState* st) {
    return {_mm256_set_pd(st[3].s1, st[2].s1, st[1].s1, st[0].s1), _mm256_set_pd(st[3].s2, st[2].s2, st[1].s2, st[0].s2),
            _mm256_set_pd(st[3].t1, st[2].t1, st[1].t1, st[0].t1), _mm256_set_pd(st[3].t2, st[2].t2, st[1].t2, st[0].t2),
            _mm256_setzero_pd()};
}

__attribute__((target("avx2"))) void store(const Lanes4& l, CascadeState* st, double* squares) {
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
__attribute__((target("avx2"))) inline void instants(const float* const* x, std::size_t i, __m256d out[4]) {
    __m128 r0 = _mm_loadu_ps(x[0] + i), r1 = _mm_loadu_ps(x[1] + i), r2 = _mm_loadu_ps(x[2] + i),
           r3 = _mm_loadu_ps(x[3] + i);
    _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
    out[0] = _mm256_cvtps_pd(r0), out[1] = _mm256_cvtps_pd(r1), out[2] = _mm256_cvtps_pd(r2),
    out[3] = _mm256_cvtps_pd(r3);
}

template <bool kUnitHighPass>
__attribute__((target("avx2"))) std::size_t runAvx2(const Cascade& c, CascadeState* states, const float* const* x,
                                                    double* squares, std::size_t count) {
    const Coefficients k{_mm256_set1_pd(c.first.b0),  _mm256_set1_pd(c.first.b1),  _mm256_set1_pd(c.first.b2),
                         _mm256_set1_pd(c.first.a1),  _mm256_set1_pd(c.first.a2),  _mm256_set1_pd(c.second.b0),
                         _mm256_set1_pd(c.second.b1), _mm256_set1_pd(c.second.b2), _mm256_set1_pd(c.second.a1),
                         _mm256_set1_pd(c.second.a2)};
    constexpr std::size_t kGroups = kCascadeLanes / 4;
    Lanes4 lanes[kGroups];
    for (std::size_t g = 0; g < kGroups; ++g) lanes[g] = load(states + 4 * g);
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        __m256d v[kGroups][4];
        for (std::size_t g = 0; g < kGroups; ++g) instants(x + 4 * g, i, v[g]);
        for (int t = 0; t < 4; ++t) {
            for (std::size_t g = 0; g < kGroups; ++g) step<kUnitHighPass>(k, lanes[g], v[g][t]);
        }
    }
    for (std::size_t g = 0; g < kGroups; ++g) store(lanes[g], states + 4 * g, squares + 4 * g);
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
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2 && path == LanePath::Best) {
        const Biquad& second = cascade.second;
        const bool unitHighPass = second.b0 == 1.0 && second.b1 == -2.0 && second.b2 == 1.0;
        done = unitHighPass ? runAvx2<true>(cascade, states, x, squares, count)
                            : runAvx2<false>(cascade, states, x, squares, count);
    }
#endif
    for (std::size_t k = 0; k < kCascadeLanes; ++k) runPlain(cascade, states[k], x[k], squares[k], done, count);
}

}  // namespace wexlo
