#include "wav/sample_blocks.h"

#include "base/vector_clones.h"
#include "wav/sample_convert.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define WEXLO_AVX2_WORDS 1
#endif

// The loops have an AVX2 copy each (base/vector_clones.h); 16-bit writes have
// a copy of their own, below.

namespace wexlo::sample_blocks {

using namespace sample_convert;

namespace {

#ifdef WEXLO_AVX2_WORDS
// What the machine can do, found as the program loads rather than at the
// first call, which two threads may make at once.
const bool kAvx2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
const bool kSsse3 = __builtin_cpu_supports("ssse3");

// Eight values limited to -1..+1 (NaN becoming 0 first, so that min and max
// limit exactly as the selects do), widened, multiplied by `scale` and
// truncated: the same double-precision operations as ValueToWord and
// ValueToInt24. The compiler's own vectorisation of those needs twice the
// instructions.
__attribute__((target("avx2"))) inline void TruncatedAvx2(const float* values, __m256d scale, __m128i& low,
                                                          __m128i& high) {
    __m256 v = _mm256_loadu_ps(values);
    v = _mm256_and_ps(v, _mm256_cmp_ps(v, v, _CMP_ORD_Q));
    v = _mm256_min_ps(_mm256_max_ps(v, _mm256_set1_ps(-1.0f)), _mm256_set1_ps(1.0f));
    low = _mm256_cvttpd_epi32(_mm256_mul_pd(_mm256_cvtps_pd(_mm256_castps256_ps128(v)), scale));
    high = _mm256_cvttpd_epi32(_mm256_mul_pd(_mm256_cvtps_pd(_mm256_extractf128_ps(v, 1)), scale));
}

// ValueToWord eight values a step: the results lie in -32767..32767, where the
// saturating pack to 16 bits changes nothing. When written it was compared
// with ValueToWord for all 2^32 bit patterns of a float.
__attribute__((target("avx2"))) void ValuesToWordsAvx2(const float* values, unsigned char* raw, std::size_t count) {
    const __m256d scale = _mm256_set1_pd(32767.0);
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        __m128i low, high;
        TruncatedAvx2(values + i, scale, low, high);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(raw + 2 * i), _mm_packs_epi32(low, high));
    }
    for (; i < count; ++i) StoreWord(raw + 2 * i, ValueToWord(values[i]));
}

// A value stored as a 16- or 24-bit integer and read back, eight a step: the
// truncation above by `full` (32767 or 8388607), then the same
// single-precision quotient as WordToValue and Int24ToValue. The caller
// finishes the last few values one by one.
__attribute__((target("avx2"))) std::size_t QuantizeIntegersAvx2(float* values, std::size_t count, float full) {
    const __m256d scale = _mm256_set1_pd(static_cast<double>(full));
    const __m256 divisor = _mm256_set1_ps(full);
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        __m128i low, high;
        TruncatedAvx2(values + i, scale, low, high);
        const __m256 integers = _mm256_cvtepi32_ps(_mm256_setr_m128i(low, high));
        _mm256_storeu_ps(values + i, _mm256_div_ps(integers, divisor));
    }
    return i;
}
#endif

// 24-bit samples go through an int32 buffer a chunk at a time: three 32-bit
// words hold four packed samples, so packing takes whole-word loads and stores
// instead of byte moves, and the conversion runs in a loop of its own that the
// compiler vectorises. Same operations per sample as LoadInt24/Int24ToValue
// and ValueToInt24/StoreInt24, so the same bits.
constexpr std::size_t kInt24Chunk = 1024;

std::int32_t SignExtend24(std::uint32_t bits) { return static_cast<std::int32_t>(bits ^ 0x800000u) - 0x800000; }

#ifdef WEXLO_AVX2_WORDS
// Four samples a step with one byte shuffle: each sample's three bytes go to
// the top of a 32-bit word, and an arithmetic shift by 8 brings them down
// sign-extended, as SignExtend24 does. Each step loads 16 bytes for the 12 it
// uses, so it stops while 4 more bytes are certain to follow; the caller
// finishes the rest. Returns how many samples it did.
__attribute__((target("ssse3"))) std::size_t UnpackInt24Shuffled(const unsigned char* raw, std::int32_t* samples,
                                                                 std::size_t count) {
    const __m128i spread = _mm_setr_epi8(-1, 0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11);
    std::size_t i = 0;
    for (; i + 6 <= count; i += 4) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(raw + 3 * i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(samples + i), _mm_srai_epi32(_mm_shuffle_epi8(bytes, spread), 8));
    }
    return i;
}

// Four samples a step: the low three bytes of each word, side by side. Each
// step stores 16 bytes for the 12 it means (the next step writes over the
// rest), so it stops while 4 more bytes are certain to belong to the output.
__attribute__((target("ssse3"))) std::size_t PackInt24Shuffled(const std::int32_t* samples, unsigned char* raw,
                                                               std::size_t count) {
    const __m128i gather = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    std::size_t i = 0;
    for (; i + 6 <= count; i += 4) {
        const __m128i words = _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(raw + 3 * i), _mm_shuffle_epi8(words, gather));
    }
    return i;
}
#endif

bool HasShuffles() {
#ifdef WEXLO_AVX2_WORDS
    return kSsse3;
#else
    return false;
#endif
}

void UnpackInt24(const unsigned char* raw, std::int32_t* samples, std::size_t count) {
    std::size_t i = 0;
#ifdef WEXLO_AVX2_WORDS
    if (HasShuffles()) i = UnpackInt24Shuffled(raw, samples, count);
#endif
    for (; i + 4 <= count; i += 4) {
        const std::uint32_t w0 = LoadU32(raw + 3 * i);
        const std::uint32_t w1 = LoadU32(raw + 3 * i + 4);
        const std::uint32_t w2 = LoadU32(raw + 3 * i + 8);
        samples[i] = SignExtend24(w0 & 0xFFFFFFu);
        samples[i + 1] = SignExtend24((w0 >> 24) | (w1 & 0xFFFFu) << 8);
        samples[i + 2] = SignExtend24((w1 >> 16) | (w2 & 0xFFu) << 16);
        samples[i + 3] = SignExtend24(w2 >> 8);
    }
    for (; i < count; ++i) samples[i] = LoadInt24(raw + 3 * i);
}

void PackInt24(const std::int32_t* samples, unsigned char* raw, std::size_t count) {
    std::size_t i = 0;
#ifdef WEXLO_AVX2_WORDS
    if (HasShuffles()) i = PackInt24Shuffled(samples, raw, count);
#endif
    for (; i + 4 <= count; i += 4) {
        const auto a = static_cast<std::uint32_t>(samples[i]) & 0xFFFFFFu;
        const auto b = static_cast<std::uint32_t>(samples[i + 1]) & 0xFFFFFFu;
        const auto c = static_cast<std::uint32_t>(samples[i + 2]) & 0xFFFFFFu;
        const auto d = static_cast<std::uint32_t>(samples[i + 3]) & 0xFFFFFFu;
        StoreU32(raw + 3 * i, a | b << 24);
        StoreU32(raw + 3 * i + 4, b >> 8 | c << 16);
        StoreU32(raw + 3 * i + 8, c >> 16 | d << 8);
    }
    for (; i < count; ++i) StoreInt24(raw + 3 * i, samples[i]);
}

WEXLO_VECTOR_CLONES void Int24sToValues(const std::int32_t* samples, float* values, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) values[i] = Int24ToValue(samples[i]);
}

WEXLO_VECTOR_CLONES void ValuesToInt24s(const float* values, std::int32_t* samples, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) samples[i] = ValueToInt24(values[i]);
}

void Int24BytesToValues(const unsigned char* raw, float* values, std::size_t count) {
    std::int32_t samples[kInt24Chunk];
    for (std::size_t done = 0; done < count; done += kInt24Chunk) {
        const std::size_t n = count - done < kInt24Chunk ? count - done : kInt24Chunk;
        UnpackInt24(raw + 3 * done, samples, n);
        Int24sToValues(samples, values + done, n);
    }
}

void ValuesToInt24Bytes(const float* values, unsigned char* raw, std::size_t count) {
    std::int32_t samples[kInt24Chunk];
    for (std::size_t done = 0; done < count; done += kInt24Chunk) {
        const std::size_t n = count - done < kInt24Chunk ? count - done : kInt24Chunk;
        ValuesToInt24s(values + done, samples, n);
        PackInt24(samples, raw + 3 * done, n);
    }
}

}  // namespace

WEXLO_VECTOR_CLONES void BytesToValues(const unsigned char* raw, float* values, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) values[i] = ByteToValue(raw[i]);
}

// Sixteen at a time in one vector type, which the AVX-512 copy holds in one
// register (left to itself, the compiler did not vectorise this loop): the
// same conversion and quotient as WordToValue, value by value.
WEXLO_VECTOR_CLONES void WordsToValues(const unsigned char* raw, float* values, std::size_t count) {
    constexpr std::size_t kWidth = 16;
    using Words = std::int16_t __attribute__((vector_size(kWidth * sizeof(std::int16_t))));
    using Floats = float __attribute__((vector_size(kWidth * sizeof(float))));
    std::size_t i = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; i + kWidth <= count; i += kWidth) {
            Words words;
            std::memcpy(&words, raw + 2 * i, sizeof words);
            const Floats quotients = __builtin_convertvector(words, Floats) / 32767.0f;
            std::memcpy(values + i, &quotients, sizeof quotients);
        }
    }
    for (; i < count; ++i) values[i] = WordToValue(LoadWord(raw + 2 * i));
}

WEXLO_VECTOR_CLONES void ValuesToBytes(const float* values, unsigned char* raw, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) raw[i] = ValueToByte(values[i]);
}

void ValuesToWords(const float* values, unsigned char* raw, std::size_t count) {
#ifdef WEXLO_AVX2_WORDS
    if (kAvx2) {
        ValuesToWordsAvx2(values, raw, count);
        return;
    }
#endif
    for (std::size_t i = 0; i < count; ++i) StoreWord(raw + 2 * i, ValueToWord(values[i]));
}

void ToValues(SampleKind kind, const unsigned char* raw, float* values, std::size_t count) {
    switch (kind) {
        case SampleKind::U8: BytesToValues(raw, values, count); return;
        case SampleKind::S16: WordsToValues(raw, values, count); return;
        case SampleKind::S24: Int24BytesToValues(raw, values, count); return;
        case SampleKind::S32:
            for (std::size_t i = 0; i < count; ++i) values[i] = Int32ToValue(LoadInt32(raw + 4 * i));
            return;
        case SampleKind::F32:
            for (std::size_t i = 0; i < count; ++i) values[i] = LoadFloat(raw + 4 * i);
            return;
        case SampleKind::F64:
            for (std::size_t i = 0; i < count; ++i) values[i] = LoadDouble(raw + 8 * i);
            return;
        case SampleKind::ALaw:
            for (std::size_t i = 0; i < count; ++i) values[i] = WordToValue(ALawToWord(raw[i]));
            return;
        case SampleKind::MuLaw:
            for (std::size_t i = 0; i < count; ++i) values[i] = WordToValue(MuLawToWord(raw[i]));
            return;
        case SampleKind::None: break;
    }
    for (std::size_t i = 0; i < count; ++i) values[i] = 0.0f;
}

namespace {

// How many leading values the AVX2 loop has done (0 without AVX2).
std::size_t QuantizeIntegersQuickly(float* values, std::size_t count, float full) {
#ifdef WEXLO_AVX2_WORDS
    if (kAvx2) return QuantizeIntegersAvx2(values, count, full);
#endif
    static_cast<void>(values);
    static_cast<void>(count);
    static_cast<void>(full);
    return 0;
}

WEXLO_VECTOR_CLONES void QuantizeBytes(float* values, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) values[i] = ByteToValue(ValueToByte(values[i]));
}

WEXLO_VECTOR_CLONES void QuantizeInt32s(float* values, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) values[i] = Int32ToValue(ValueToInt32(values[i]));
}

}  // namespace

bool QuantizeInPlace(SampleKind kind, float* values, std::size_t count) {
    switch (kind) {
        case SampleKind::U8: QuantizeBytes(values, count); return true;
        case SampleKind::S16:
            for (std::size_t i = QuantizeIntegersQuickly(values, count, 32767.0f); i < count; ++i) {
                values[i] = WordToValue(ValueToWord(values[i]));
            }
            return true;
        case SampleKind::S24:
            for (std::size_t i = QuantizeIntegersQuickly(values, count, 8388607.0f); i < count; ++i) {
                values[i] = Int24ToValue(ValueToInt24(values[i]));
            }
            return true;
        case SampleKind::S32: QuantizeInt32s(values, count); return true;
        case SampleKind::F32:
            for (std::size_t i = 0; i < count; ++i) values[i] = FiniteOrZero(values[i]);
            return true;
        default: return false;
    }
}

bool FromValues(SampleKind kind, const float* values, unsigned char* raw, std::size_t count) {
    switch (kind) {
        case SampleKind::U8: ValuesToBytes(values, raw, count); return true;
        case SampleKind::S16: ValuesToWords(values, raw, count); return true;
        case SampleKind::S24: ValuesToInt24Bytes(values, raw, count); return true;
        case SampleKind::S32:
            for (std::size_t i = 0; i < count; ++i) StoreInt32(raw + 4 * i, ValueToInt32(values[i]));
            return true;
        case SampleKind::F32:
            for (std::size_t i = 0; i < count; ++i) StoreFloat(raw + 4 * i, FiniteOrZero(values[i]));
            return true;
        case SampleKind::F64:
            for (std::size_t i = 0; i < count; ++i) StoreDouble(raw + 8 * i, FiniteOrZero(values[i]));
            return true;
        case SampleKind::ALaw:
        case SampleKind::MuLaw:
        case SampleKind::None: break;
    }
    return false;
}

}  // namespace wexlo::sample_blocks
