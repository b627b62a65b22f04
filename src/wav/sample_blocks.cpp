#include "wav/sample_blocks.h"

#include "wav/sample_convert.h"

// The conversions run in double precision, two values per SSE2 register; on
// x86-64 processors with AVX2 a second copy of each loop handles four at once,
// picked when the program loads. Both copies give the same bits: the same
// IEEE operations, no fused multiply-add. GCC only: clang 14 compiles these
// functions for AVX2 alone, without the default copy.
#if defined(__x86_64__) && defined(__linux__) && defined(__GNUC__) && !defined(__clang__)
#define WEXLO_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define WEXLO_VECTOR_CLONES
#endif

namespace wexlo::sample_blocks {

using namespace sample_convert;

WEXLO_VECTOR_CLONES void BytesToValues(const unsigned char* raw, float* values, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) values[i] = ByteToValue(raw[i]);
}

WEXLO_VECTOR_CLONES void WordsToValues(const unsigned char* raw, float* values, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) values[i] = WordToValue(LoadWord(raw + 2 * i));
}

WEXLO_VECTOR_CLONES void ValuesToBytes(const float* values, unsigned char* raw, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) raw[i] = ValueToByte(values[i]);
}

WEXLO_VECTOR_CLONES void ValuesToWords(const float* values, unsigned char* raw, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) StoreWord(raw + 2 * i, ValueToWord(values[i]));
}

}  // namespace wexlo::sample_blocks
