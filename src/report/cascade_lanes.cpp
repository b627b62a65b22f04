#include "report/cascade_lanes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <type_traits>

#if defined(__x86_64__) || defined(__i386__)
// GCC 12 warns of an unset value inside its own AVX-512 conversions, which
// pass an undefined register as the lanes a mask would keep (none here).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#define WEXLO_X86 1
#endif

namespace wexlo {

namespace {

// A product and a sum: rounded once (a fused multiply-add), as the vector
// path does in one instruction, or, on a machine without such instructions,
// twice.
template <bool kFused, typename T>
inline T multiplyAdd(T a, T b, T c) {
    if constexpr (kFused) {
        return std::fma(a, b, c);
    } else {
        return a * b + c;
    }
}

// One field of consecutive lanes' states into a vector register, a lane
// each, as the register's floats or doubles; and back. Through references and
// memory, so that the code of any machine can call them, whatever the width.
template <typename Register>
void loadField(Register& out, const CascadeState* st, double CascadeState::*field) {
    using Value = std::remove_cvref_t<decltype(out[0])>;
    Value values[sizeof(Register) / sizeof(Value)];
    for (std::size_t k = 0; k < std::size(values); ++k) values[k] = static_cast<Value>(st[k].*field);
    std::memcpy(&out, values, sizeof out);
}

template <typename Register>
void storeField(const Register& in, CascadeState* st, double CascadeState::*field) {
    using Value = std::remove_cvref_t<decltype(in[0])>;
    Value values[sizeof(Register) / sizeof(Value)];
    std::memcpy(values, &in, sizeof in);
    for (std::size_t k = 0; k < std::size(values); ++k) st[k].*field = values[k];
}

// A group of lanes' second-section states (t1, t2) and sum of squares, of
// any width: from their states, the sum starting at zero; and back, with
// the sums.
template <typename Lanes>
void loadSecond(Lanes& l, const CascadeState* st) {
    loadField(l.t1, st, &CascadeState::t1), loadField(l.t2, st, &CascadeState::t2);
    std::memset(&l.sum, 0, sizeof l.sum);
}

template <typename Lanes>
void storeSecond(const Lanes& l, CascadeState* st, double* squares) {
    storeField(l.t1, st, &CascadeState::t1), storeField(l.t2, st, &CascadeState::t2);
    std::memcpy(squares, &l.sum, sizeof l.sum);
}

// Both sections' states (s1, s2 as well).
template <typename Lanes>
void loadBoth(Lanes& l, const CascadeState* st) {
    loadField(l.s1, st, &CascadeState::s1), loadField(l.s2, st, &CascadeState::s2);
    loadSecond(l, st);
}

template <typename Lanes>
void storeBoth(const Lanes& l, CascadeState* st, double* squares) {
    storeField(l.s1, st, &CascadeState::s1), storeField(l.s2, st, &CascadeState::s2);
    storeSecond(l, st, squares);
}

// One lane from `from` to `count`: the reference arithmetic.
template <typename First, bool kFused>
__attribute__((always_inline)) inline void runPlainAs(const Cascade& c, CascadeState& state, const float* x,
                                                      double& squares, std::size_t from, std::size_t count) {
    const auto madd = [](auto a, auto b, auto sum) { return multiplyAdd<kFused>(a, b, sum); };
    const First b0 = static_cast<First>(c.first.b0), b1 = static_cast<First>(c.first.b1),
                b2 = static_cast<First>(c.first.b2), a1 = static_cast<First>(-c.first.a1),
                a2 = static_cast<First>(-c.first.a2);
    const Biquad s = c.second;
    auto s1 = static_cast<First>(state.s1), s2 = static_cast<First>(state.s2);
    double t1 = state.t1, t2 = state.t2, sum = squares;
    for (std::size_t i = from; i < count; ++i) {
        const First v = x[i];
        const First first = madd(b0, v, s1);
        s1 = madd(a1, first, madd(b1, v, s2));
        s2 = madd(a2, first, b2 * v);
        const double mid = first;
        const double out = madd(s.b0, mid, t1);
        t1 = madd(-s.a1, out, madd(s.b1, mid, t2));
        t2 = madd(-s.a2, out, s.b2 * mid);
        sum = madd(out, out, sum);
    }
    state = {s1, s2, t1, t2};
    squares = sum;
}

template <bool kFused>
__attribute__((always_inline)) inline void runPlainLane(const Cascade& c, CascadeState& state, const float* x,
                                                        double& squares, std::size_t from, std::size_t count) {
    if (c.firstInSingle) {
        runPlainAs<float, kFused>(c, state, x, squares, from, count);
    } else {
        runPlainAs<double, kFused>(c, state, x, squares, from, count);
    }
}

void runPlainUnfused(const Cascade& c, CascadeState* states, const float* const* x, double* squares,
                     std::size_t from, std::size_t count) {
    for (std::size_t k = 0; k < kCascadeLanes; ++k) runPlainLane<false>(c, states[k], x[k], squares[k], from, count);
}

#ifdef WEXLO_X86

#define WEXLO_FMA_TARGET __attribute__((target("avx2,fma")))

// Instants of all lanes that one pass of a section covers before the next
// section's pass: its outputs stay in the first-level cache.
constexpr std::size_t kStretch = 256;

struct Lanes4 {
    __m256d s1, s2, t1, t2, sum;
};

struct Coefficients {
    __m256d fb0, fb1, fb2, fa1, fa2, sb0, sb1, sb2, sa1, sa2;  // the a's negated
};

// Four samples of four lanes, turned so that each register holds one instant
// of the four lanes.
WEXLO_FMA_TARGET inline void instants(const float* const* x, std::size_t i, __m256d out[4]) {
    __m128 r0 = _mm_loadu_ps(x[0] + i), r1 = _mm_loadu_ps(x[1] + i), r2 = _mm_loadu_ps(x[2] + i),
           r3 = _mm_loadu_ps(x[3] + i);
    _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
    out[0] = _mm256_cvtps_pd(r0), out[1] = _mm256_cvtps_pd(r1), out[2] = _mm256_cvtps_pd(r2),
    out[3] = _mm256_cvtps_pd(r3);
}

WEXLO_FMA_TARGET inline __m256d firstSection(const Coefficients& k, __m256d& s1, __m256d& s2, __m256d v) {
    const __m256d out = _mm256_fmadd_pd(k.fb0, v, s1);
    s1 = _mm256_fmadd_pd(k.fa1, out, _mm256_fmadd_pd(k.fb1, v, s2));
    s2 = _mm256_fmadd_pd(k.fa2, out, _mm256_mul_pd(k.fb2, v));
    return out;
}

WEXLO_FMA_TARGET inline void secondSection(const Coefficients& k, Lanes4& l, __m256d mid) {
    const __m256d out = _mm256_fmadd_pd(k.sb0, mid, l.t1);
    l.t1 = _mm256_fmadd_pd(k.sa1, out, _mm256_fmadd_pd(k.sb1, mid, l.t2));
    l.t2 = _mm256_fmadd_pd(k.sa2, out, _mm256_mul_pd(k.sb2, mid));
    l.sum = _mm256_fmadd_pd(out, out, l.sum);
}

// Both sections in double precision, in two passes over a stretch like
// runSingleFirst: the first section of all sixteen lanes, then the second.
WEXLO_FMA_TARGET std::size_t runVector(const Cascade& c, CascadeState* states, const float* const* x,
                                       double* squares, std::size_t count) {
    const Coefficients k{_mm256_set1_pd(c.first.b0),   _mm256_set1_pd(c.first.b1),   _mm256_set1_pd(c.first.b2),
                         _mm256_set1_pd(-c.first.a1),  _mm256_set1_pd(-c.first.a2),  _mm256_set1_pd(c.second.b0),
                         _mm256_set1_pd(c.second.b1),  _mm256_set1_pd(c.second.b2),  _mm256_set1_pd(-c.second.a1),
                         _mm256_set1_pd(-c.second.a2)};
    constexpr std::size_t kGroups = kCascadeLanes / 4;
    Lanes4 lanes[kGroups];
    for (std::size_t g = 0; g < kGroups; ++g) loadBoth(lanes[g], states + 4 * g);
    alignas(32) double mids[kStretch][kCascadeLanes];
    std::size_t i = 0;
    while (i + 4 <= count) {
        const std::size_t stretch = std::min(kStretch, (count - i) / 4 * 4);
        for (std::size_t j = 0; j < stretch; j += 4) {
            for (std::size_t g = 0; g < kGroups; ++g) {
                __m256d v[4];
                instants(x + 4 * g, i + j, v);
                for (std::size_t t = 0; t < 4; ++t) {
                    _mm256_store_pd(mids[j + t] + 4 * g, firstSection(k, lanes[g].s1, lanes[g].s2, v[t]));
                }
            }
        }
        for (std::size_t j = 0; j < stretch; ++j) {
            for (std::size_t g = 0; g < kGroups; ++g) secondSection(k, lanes[g], _mm256_load_pd(mids[j] + 4 * g));
        }
        i += stretch;
    }
    for (std::size_t g = 0; g < kGroups; ++g) storeBoth(lanes[g], states + 4 * g, squares + 4 * g);
    return i;
}

// A first section in single precision and a second that is a plain high
// pass (numerator 1, -2, 1), in two passes over a stretch of up to kStretch
// instants: the first section on two registers of eight floats, its outputs
// kept in order of instants, then the second on four registers of four
// doubles. Each pass's states fit the registers, and its groups of lanes do
// not wait on each other.
struct SingleFirst {
    __m256 b0, b1, b2, a1, a2;  // the a's negated
    __m256d a1High, a2High;     // of the second section, negated
};

// Four samples of eight lanes, as four registers of one instant each.
WEXLO_FMA_TARGET inline void instants8(const float* const* x, std::size_t i, __m256 out[4]) {
    __m128 a0 = _mm_loadu_ps(x[0] + i), a1 = _mm_loadu_ps(x[1] + i), a2 = _mm_loadu_ps(x[2] + i),
           a3 = _mm_loadu_ps(x[3] + i);
    __m128 b0 = _mm_loadu_ps(x[4] + i), b1 = _mm_loadu_ps(x[5] + i), b2 = _mm_loadu_ps(x[6] + i),
           b3 = _mm_loadu_ps(x[7] + i);
    _MM_TRANSPOSE4_PS(a0, a1, a2, a3);
    _MM_TRANSPOSE4_PS(b0, b1, b2, b3);
    out[0] = _mm256_set_m128(b0, a0), out[1] = _mm256_set_m128(b1, a1), out[2] = _mm256_set_m128(b2, a2),
    out[3] = _mm256_set_m128(b3, a3);
}

WEXLO_FMA_TARGET inline __m256 firstSection(const SingleFirst& k, __m256& s1, __m256& s2, __m256 v) {
    const __m256 out = _mm256_fmadd_ps(k.b0, v, s1);
    s1 = _mm256_fmadd_ps(k.a1, out, _mm256_fmadd_ps(k.b1, v, s2));
    s2 = _mm256_fmadd_ps(k.a2, out, _mm256_mul_ps(k.b2, v));
    return out;
}

WEXLO_FMA_TARGET inline void unitHighPass(const SingleFirst& k, __m256d mid, __m256d& t1, __m256d& t2,
                                          __m256d& sum) {
    const __m256d out = _mm256_add_pd(mid, t1);
    t1 = _mm256_fmadd_pd(k.a1High, out, _mm256_sub_pd(t2, _mm256_add_pd(mid, mid)));
    t2 = _mm256_fmadd_pd(k.a2High, out, mid);
    sum = _mm256_fmadd_pd(out, out, sum);
}

WEXLO_FMA_TARGET std::size_t runSingleFirst(const Cascade& c, CascadeState* states, const float* const* x,
                                            double* squares, std::size_t count) {
    static_assert(kCascadeLanes == 16);
    const SingleFirst k{_mm256_set1_ps(static_cast<float>(c.first.b0)),  _mm256_set1_ps(static_cast<float>(c.first.b1)),
                        _mm256_set1_ps(static_cast<float>(c.first.b2)),  _mm256_set1_ps(static_cast<float>(-c.first.a1)),
                        _mm256_set1_ps(static_cast<float>(-c.first.a2)), _mm256_set1_pd(-c.second.a1),
                        _mm256_set1_pd(-c.second.a2)};
    __m256 s1a, s2a, s1b, s2b;
    loadField(s1a, states, &CascadeState::s1), loadField(s2a, states, &CascadeState::s2);
    loadField(s1b, states + 8, &CascadeState::s1), loadField(s2b, states + 8, &CascadeState::s2);
    Lanes4 second[4];
    for (std::size_t g = 0; g < 4; ++g) loadSecond(second[g], states + 4 * g);
    alignas(32) float mids[kStretch][kCascadeLanes];
    std::size_t i = 0;
    while (i + 4 <= count) {
        const std::size_t stretch = std::min(kStretch, (count - i) / 4 * 4);
        for (std::size_t j = 0; j < stretch; j += 4) {
            __m256 va[4], vb[4];
            instants8(x, i + j, va);
            instants8(x + 8, i + j, vb);
            for (std::size_t t = 0; t < 4; ++t) {
                _mm256_store_ps(mids[j + t], firstSection(k, s1a, s2a, va[t]));
                _mm256_store_ps(mids[j + t] + 8, firstSection(k, s1b, s2b, vb[t]));
            }
        }
        for (std::size_t j = 0; j < stretch; ++j) {
            for (std::size_t g = 0; g < 4; ++g) {
                const __m256d mid = _mm256_cvtps_pd(_mm_load_ps(mids[j] + 4 * g));
                unitHighPass(k, mid, second[g].t1, second[g].t2, second[g].sum);
            }
        }
        i += stretch;
    }
    storeField(s1a, states, &CascadeState::s1), storeField(s2a, states, &CascadeState::s2);
    storeField(s1b, states + 8, &CascadeState::s1), storeField(s2b, states + 8, &CascadeState::s2);
    for (std::size_t g = 0; g < 4; ++g) storeSecond(second[g], states + 4 * g, squares + 4 * g);
    return i;
}

#define WEXLO_AVX512_TARGET __attribute__((target("avx512f,avx512dq,avx2,fma")))

// runSingleFirst for registers of AVX-512, which hold all sixteen lanes of
// the first section (floats) and eight of the second (doubles): both sections
// fit the registers at once, so they run in one pass over the instants, each
// instant's second section beside the next one's first (which waits on its
// own last output). The same operations on each lane as runSingleFirst.
struct SingleFirst512 {
    __m512 b0, b1, b2, a1, a2;  // the a's negated
    __m512d a1High, a2High;     // of the second section, negated
};

struct HighLanes8 {
    __m512d t1, t2, sum;
};

WEXLO_AVX512_TARGET inline __m512 firstSection(const SingleFirst512& k, __m512& s1, __m512& s2, __m512 v) {
    const __m512 out = _mm512_fmadd_ps(k.b0, v, s1);
    s1 = _mm512_fmadd_ps(k.a1, out, _mm512_fmadd_ps(k.b1, v, s2));
    s2 = _mm512_fmadd_ps(k.a2, out, _mm512_mul_ps(k.b2, v));
    return out;
}

WEXLO_AVX512_TARGET inline void unitHighPass(const SingleFirst512& k, __m512d mid, HighLanes8& l) {
    const __m512d out = _mm512_add_pd(mid, l.t1);
    l.t1 = _mm512_fmadd_pd(k.a1High, out, _mm512_sub_pd(l.t2, _mm512_add_pd(mid, mid)));
    l.t2 = _mm512_fmadd_pd(k.a2High, out, mid);
    l.sum = _mm512_fmadd_pd(out, out, l.sum);
}

WEXLO_AVX512_TARGET std::size_t runSingleFirst512(const Cascade& c, CascadeState* states, const float* const* x,
                                                  double* squares, std::size_t count) {
    static_assert(kCascadeLanes == 16);
    const SingleFirst512 k{_mm512_set1_ps(static_cast<float>(c.first.b0)),  _mm512_set1_ps(static_cast<float>(c.first.b1)),
                           _mm512_set1_ps(static_cast<float>(c.first.b2)),  _mm512_set1_ps(static_cast<float>(-c.first.a1)),
                           _mm512_set1_ps(static_cast<float>(-c.first.a2)), _mm512_set1_pd(-c.second.a1),
                           _mm512_set1_pd(-c.second.a2)};
    __m512 s1, s2;
    loadField(s1, states, &CascadeState::s1), loadField(s2, states, &CascadeState::s2);
    HighLanes8 low, high;
    loadSecond(low, states), loadSecond(high, states + 8);
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        __m256 va[4], vb[4];
        instants8(x, i, va);
        instants8(x + 8, i, vb);
        for (std::size_t t = 0; t < 4; ++t) {
            const __m512 v = _mm512_insertf32x8(_mm512_castps256_ps512(va[t]), vb[t], 1);
            const __m512 mid = firstSection(k, s1, s2, v);
            unitHighPass(k, _mm512_cvtps_pd(_mm512_castps512_ps256(mid)), low);
            unitHighPass(k, _mm512_cvtps_pd(_mm512_extractf32x8_ps(mid, 1)), high);
        }
    }
    storeField(s1, states, &CascadeState::s1), storeField(s2, states, &CascadeState::s2);
    storeSecond(low, states, squares), storeSecond(high, states + 8, squares + 8);
    return i;
}

// runVector for registers of AVX-512: eight lanes to a register, both
// sections in one pass over the instants, as in runSingleFirst512.
struct Coefficients512 {
    __m512d fb0, fb1, fb2, fa1, fa2, sb0, sb1, sb2, sa1, sa2;  // the a's negated
};

struct Lanes8 {
    __m512d s1, s2, t1, t2, sum;
};

WEXLO_AVX512_TARGET inline void bothSections(const Coefficients512& k, Lanes8& l, __m512d v) {
    const __m512d mid = _mm512_fmadd_pd(k.fb0, v, l.s1);
    l.s1 = _mm512_fmadd_pd(k.fa1, mid, _mm512_fmadd_pd(k.fb1, v, l.s2));
    l.s2 = _mm512_fmadd_pd(k.fa2, mid, _mm512_mul_pd(k.fb2, v));
    const __m512d out = _mm512_fmadd_pd(k.sb0, mid, l.t1);
    l.t1 = _mm512_fmadd_pd(k.sa1, out, _mm512_fmadd_pd(k.sb1, mid, l.t2));
    l.t2 = _mm512_fmadd_pd(k.sa2, out, _mm512_mul_pd(k.sb2, mid));
    l.sum = _mm512_fmadd_pd(out, out, l.sum);
}

WEXLO_AVX512_TARGET std::size_t runVector512(const Cascade& c, CascadeState* states, const float* const* x,
                                             double* squares, std::size_t count) {
    static_assert(kCascadeLanes == 16);
    const Coefficients512 k{_mm512_set1_pd(c.first.b0),   _mm512_set1_pd(c.first.b1),   _mm512_set1_pd(c.first.b2),
                            _mm512_set1_pd(-c.first.a1),  _mm512_set1_pd(-c.first.a2),  _mm512_set1_pd(c.second.b0),
                            _mm512_set1_pd(c.second.b1),  _mm512_set1_pd(c.second.b2),  _mm512_set1_pd(-c.second.a1),
                            _mm512_set1_pd(-c.second.a2)};
    Lanes8 low, high;
    loadBoth(low, states), loadBoth(high, states + 8);
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        __m256 va[4], vb[4];
        instants8(x, i, va);
        instants8(x + 8, i, vb);
        for (std::size_t t = 0; t < 4; ++t) {
            bothSections(k, low, _mm512_cvtps_pd(va[t]));
            bothSections(k, high, _mm512_cvtps_pd(vb[t]));
        }
    }
    storeBoth(low, states, squares), storeBoth(high, states + 8, squares + 8);
    return i;
}

// Only called where the machine has fused multiply-adds, so they are inlined.
WEXLO_FMA_TARGET void runPlainFused(const Cascade& c, CascadeState* states, const float* const* x, double* squares,
                                    std::size_t from, std::size_t count) {
    for (std::size_t k = 0; k < kCascadeLanes; ++k) runPlainLane<true>(c, states[k], x[k], squares[k], from, count);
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

#ifdef WEXLO_X86
// What the machine can do, found as the program loads rather than at the
// first call, which two threads may make at once.
const bool kFused = (__builtin_cpu_init(), __builtin_cpu_supports("fma"));
const bool kVectors = kFused && __builtin_cpu_supports("avx2");
const bool kWideVectors = kVectors && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq");
#endif

}  // namespace

// Transposed direct form II, both sections.
double runCascadeInDouble(const Cascade& cascade, CascadeState& state, const float* x, std::size_t count) {
    const Biquad a = cascade.first, b = cascade.second;
    double s1 = state.s1, s2 = state.s2, t1 = state.t1, t2 = state.t2, sum = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        const double v = x[i];
        const double mid = a.b0 * v + s1;
        s1 = a.b1 * v - a.a1 * mid + s2;
        s2 = a.b2 * v - a.a2 * mid;
        const double out = b.b0 * mid + t1;
        t1 = b.b1 * mid - b.a1 * out + t2;
        t2 = b.b2 * mid - b.a2 * out;
        sum += out * out;
    }
    state = {s1, s2, t1, t2};
    return sum;
}

void runCascadeLanes(const Cascade& cascade, CascadeState* states, const float* const* x, double* squares,
                     std::size_t count, LanePath path) {
    [[maybe_unused]] FlushDenormals flush;
    std::size_t done = 0;
    for (std::size_t k = 0; k < kCascadeLanes; ++k) squares[k] = 0.0;
#ifdef WEXLO_X86
    if (kVectors && path != LanePath::Plain) {
        const Biquad& second = cascade.second;
        const bool unitHighPass = second.b0 == 1.0 && second.b1 == -2.0 && second.b2 == 1.0;
        if (cascade.firstInSingle && unitHighPass && kWideVectors && path == LanePath::Best) {
            done = runSingleFirst512(cascade, states, x, squares, count);
        } else if (cascade.firstInSingle && unitHighPass) {
            done = runSingleFirst(cascade, states, x, squares, count);
        } else if (!cascade.firstInSingle && kWideVectors && path == LanePath::Best) {
            done = runVector512(cascade, states, x, squares, count);
        } else if (!cascade.firstInSingle) {
            done = runVector(cascade, states, x, squares, count);
        }
    }
    if (kFused) {
        runPlainFused(cascade, states, x, squares, done, count);
        return;
    }
#endif
    runPlainUnfused(cascade, states, x, squares, done, count);
}

}  // namespace wexlo
