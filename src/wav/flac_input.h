#pragma once
// FLAC files read as the stereo input. libFLAC decodes the stream, and a
// ByteSource shows the WaveFile reader the WAV file of the same samples: a
// header built from the stream's format, then the samples in WAV byte order,
// decoded as they are read. Everything downstream (formats, conversions,
// block reads) is then exactly that of the WAV input, so a 16-bit FLAC file
// splits into the halves a 16-bit WAV file of its samples gives.
//
// Widths that are not whole bytes (12, 20 bits) sit in the next container
// with their bits at the top, as a WAV file stores them.

#include <optional>
#include <string>

#include "wav/wave_file.h"

namespace wexlo {

// True when the file begins as a FLAC stream does (after an ID3v2 tag, which
// some taggers put in front).
bool isFlacFile(const std::string& path);

// Opens `path` as a WAV file or, when it is a FLAC file, as the WAV file of its
// samples. Nothing when open; otherwise why not, to follow "Cannot read PATH: ":
// the WAV reader's failure for a WAV file, what is wrong with a FLAC file, and
// for any other format its name ("an MP3 file; WAV and FLAC files are read").
std::optional<std::string> openWaveOrFlac(WaveFile& file, const std::string& path);

}  // namespace wexlo
