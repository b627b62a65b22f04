#pragma once
// The header an output carries in front of its samples, built from the format
// and the data length. Every writer of WAVE files uses this, so the layouts and
// the switch to RF64 live in one place.
//
// Layouts:
// - plain 8/16-bit PCM (and a file never given a format): the classic 44 bytes,
//   "RIFF", "fmt " of 16 bytes, "data"; odd data gets no pad byte;
// - float (tag 3) and extensible: "RIFF", a "JUNK" chunk that keeps room for a
//   "ds64" chunk, "fmt " of 18 or 40 bytes, "fact" for float samples, "data";
//   odd data gets its pad byte;
// - RF64, once a length no longer fits in 32 bits: "RF64", "ds64" with the
//   64-bit lengths, the 32-bit fields 0xFFFFFFFF. The reserved layouts turn
//   into it in place; the classic layout grows by the 36 bytes of "ds64", so its
//   samples must move (see WaveFile::WriteHeader).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "wav/wave_format.h"

namespace wexlo {

// The largest RIFF or data length a 32-bit field holds; 0xFFFFFFFF itself
// means "unknown" to readers of streamed files, so it is never written as a length.
inline constexpr std::uint64_t kLargest32BitLength = 0xFFFFFFFEull;

// Size of the "ds64" chunk (and of the "JUNK" chunk that stands in for it), header included.
inline constexpr std::size_t kDs64ChunkSize = 8 + 28;

// True when the format gets the classic 44-byte header while its data fits 32 bits.
bool HasClassicHeader(const WaveFormat& format);

// True when the header for this data length is an RF64 one.
bool NeedsRf64(const WaveFormat& format, std::uint64_t dataLength);

// True when an odd data length is followed by a pad byte.
bool PadsOddData(const WaveFormat& format, std::uint64_t dataLength);

// The whole header; its size is where the samples start.
std::vector<unsigned char> BuildHeader(const WaveFormat& format, std::uint64_t dataLength);

// The header of an output whose data length is not known: both lengths say
// 0xFFFFFFFF, which readers take as "up to the end of the file".
std::vector<unsigned char> BuildStreamingHeader(const WaveFormat& format);

}  // namespace wexlo
