#pragma once
// Whole buffers of samples converted at once, for the block path: the same
// conversions as sample_convert.h, element by element, in plain loops.

#include <cstddef>

#include "wav/wave_format.h"

namespace wexlo::sample_blocks {

void BytesToValues(const unsigned char* raw, float* values, std::size_t count);
void WordsToValues(const unsigned char* raw, float* values, std::size_t count);
void ValuesToBytes(const float* values, unsigned char* raw, std::size_t count);
void ValuesToWords(const float* values, unsigned char* raw, std::size_t count);

// Any kind of sample: raw holds count samples of SampleBytes(kind) bytes each.
void ToValues(SampleKind kind, const unsigned char* raw, float* values, std::size_t count);
// False, writing nothing, for the kinds that are only ever read (A-law, mu-law) and None.
bool FromValues(SampleKind kind, const float* values, unsigned char* raw, std::size_t count);

// Each value as FromValues and then ToValues would leave it, without the stored
// bytes between, for every kind that is written (integers and 32-bit float; a
// 64-bit float is left to the round trip); false, changing nothing, otherwise.
bool QuantizeInPlace(SampleKind kind, float* values, std::size_t count);

}  // namespace wexlo::sample_blocks
