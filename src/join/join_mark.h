#pragma once
// The mark a join leaves in its 5.1 file, so that a later join knows the file
// at its output name is one it may replace, and every other file (the user's
// recording, above all) is left alone unless the user says otherwise.
//
// WAV: a private chunk "wxjn" after the samples, holding the length of the
// data chunk it was written with. Players skip chunks they do not know, and an
// editor that saves the file again drops it; a file cut short no longer
// matches its length.
// FLAC: the Vorbis comment WEXLO_JOIN, holding the MD5 of the audio that the
// stream's header carries. A tag editor keeps both, and any change to the
// audio (an editor's save included) changes the MD5, so the mark no longer fits.

#include <array>
#include <cstdint>
#include <string>

namespace wexlo {

enum class ExistingOutput {
    None,         // nothing at the name (or a link to nothing): free to write
    EarlierJoin,  // a file whose mark fits it
    Foreign,      // anything else, including what cannot be read
};

ExistingOutput existingOutputAt(const std::string& path);

// True when a join may write `path` without asking: nothing is there, or an
// earlier join's file. The window asks the user before replacing anything else.
bool joinMayReplace(const std::string& path);

// Appends the mark to a complete WAV file written by the join (extensible or
// RF64 layout) and brings the RIFF length up to date. False with errno set
// when the file cannot be written. A file whose RIFF length would pass 32
// bits by the mark alone stays as it is, unmarked; so does a device.
bool appendWavJoinMark(const std::string& path);

// The Vorbis comment of the FLAC mark: its name, and the placeholder value
// the writer puts in before the MD5 is known.
inline constexpr const char* kFlacJoinTag = "WEXLO_JOIN";
inline constexpr const char* kFlacJoinPlaceholder = "00000000000000000000000000000000";

// The MD5 of a FLAC stream's header as the mark writes it: 32 lower-case hex digits.
std::string flacJoinValue(const std::array<std::uint8_t, 16>& md5);

}  // namespace wexlo
