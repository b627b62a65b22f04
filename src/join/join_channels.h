#pragma once
// The six channel files of a set joined into one interleaved 5.1 file: a WAV
// file with an extensible header, or a FLAC file, chosen by the extension of
// the output name. Reads and writes block by block, so memory stays flat
// whatever the length; the output is written under its staging name and
// takes its final name only when complete.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace wexlo {

// Where the two surround channels are said to stand.
enum class JoinLayout { Side, Back };

// "5.1(side)" or "5.1", as players and FFmpeg name the layouts.
const char* layoutName(JoinLayout layout);
// FL FR FC LFE and the two surrounds, as side (0x60F) or back (0x3F) speakers.
std::uint32_t channelMaskOf(JoinLayout layout);

// True when the output name ends in ".flac" (any case); every other name is a WAV file.
bool isFlacName(const std::string& path);

struct JoinOutcome {
    bool written = false;
    std::string error;               // why nothing was written; empty when written
    std::vector<std::string> notes;  // what the user should know of a written file
    std::string format;              // what was written: "24-bit WAV", "16-bit FLAC" ...
    bool stopped = false;            // asked to stop: nothing was written, nothing is left behind
};

// Whether the join may replace a file that no earlier join made (see join_mark.h).
enum class JoinReplace { OwnOnly, Any };

// Joins the channel files, given in the order FL FR FC LFE SL SR, into
// `output`. Every file must be a readable mono WAV file of one sample rate;
// an output that is one of the six files or one of `sources` (the recording
// the set was made from) is refused, and so, unless `replace` is Any, is any
// existing file that is not an earlier join's. The samples are copied, not
// computed (see join_inputs.h): the sample width is the widest of the six
// (FLAC: 16 bits, or 24 for anything wider, float included).
// Shorter channel files are filled with silence to the longest. Between
// blocks it asks `stopRequested`, and stops without a file when told to.
JoinOutcome joinChannels(const std::array<std::string, 6>& channelFiles, const std::string& output, JoinLayout layout,
                         const std::vector<std::string>& sources = {}, JoinReplace replace = JoinReplace::OwnOnly,
                         const std::function<bool()>& stopRequested = nullptr);

}  // namespace wexlo
