/*
 * Checks the output name, opens the six inputs, settles one output format from what they hold,
 * then moves blocks from JoinInputs to a JoinWriter until the longest file is used up. The format
 * depends on totals that opening the inputs gathers, and the writer needs it before its first
 * block. A JoinOutcome is filled in along the way: format and notes are set before writing starts,
 * and later failures clear the notes again. The commit comes last, once the writer has finished
 * without error.
 */
#include "join/join_channels.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "base/file_checks.h"
#include "base/replace_file.h"
#include "join/join_inputs.h"
#include "join/join_mark.h"
#include "join/join_writer.h"
#include "wav/wave_format.h"

namespace wexlo {

namespace {

// Bounds the memory of a block: 16384 frames of six channels take 384 KiB as 32-bit integers and
// 768 KiB as doubles.
constexpr std::size_t kBlockFrames = 16384;

// The output keeps the widest kind of the six: floats of the widest float
// width, else integers of the widest integer width. FLAC holds integers of 16
// or 24 bits here (what players read), so floats and 32-bit samples go to 24.
JoinFormat formatFor(const JoinInputs& inputs, bool flac, JoinLayout layout, JoinOutcome& outcome) {
    JoinFormat format;
    format.sampleRate = inputs.sampleRate();
    format.channelMask = channelMaskOf(layout);
    format.frames = inputs.frames();
    if (!flac) {
        format.samples = {inputs.anyFloat(), std::max<std::uint16_t>(inputs.widestBits(), 8)};
        outcome.format = std::to_string(format.samples.bits) + (format.samples.isFloat ? "-bit float WAV" : "-bit WAV");
        return format;
    }
    // Six 16-bit or A-law files give 16 bits; a single 24-bit or float file among them gives 24.
    format.samples = {false, static_cast<std::uint16_t>(!inputs.anyFloat() && inputs.widestBits() <= 16 ? 16 : 24)};
    outcome.format = std::to_string(format.samples.bits) + "-bit FLAC";
    if (inputs.anyFloat()) {
        outcome.notes.push_back(
            "Note: the channel files hold floating-point samples; FLAC stores them as 24-bit integers, "
            "and values beyond full scale are clipped");
    } else if (inputs.widestBits() > 24) {
        outcome.notes.push_back("Note: the channel files hold 32-bit samples; FLAC stores them as 24-bit integers");
    }
    return format;
}

}  // namespace

const char* layoutName(JoinLayout layout) { return layout == JoinLayout::Side ? "5.1(side)" : "5.1"; }

// The first four speakers make 0x0F; the side pair adds 0x600, the back pair 0x30. The channel
// order in the file is the same for both.
std::uint32_t channelMaskOf(JoinLayout layout) {
    const std::uint32_t front = kSpeakerFrontLeft | kSpeakerFrontRight | kSpeakerFrontCenter | kSpeakerLowFrequency;
    return layout == JoinLayout::Side ? front | kSpeakerSideLeft | kSpeakerSideRight
                                      : front | kSpeakerBackLeft | kSpeakerBackRight;
}

// Only the last extension counts, so "a.flac.wav" is a WAV name. A bare ".flac" has no extension
// for std::filesystem and counts as WAV too.
bool isFlacName(const std::string& path) {
    std::string extension = std::filesystem::path(path).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".flac";
}

JoinOutcome joinChannels(const std::array<std::string, 6>& channelFiles, const std::string& output, JoinLayout layout,
                         const std::vector<std::string>& sources, JoinReplace replace,
                         const std::function<bool()>& stopRequested) {
    JoinOutcome outcome;
    if (output.empty()) {
        outcome.error = "No name given for the 5.1 file";
        return outcome;
    }
    for (const std::string& channel : channelFiles) {
        if (sameFile(channel, output)) {
            outcome.error = "The 5.1 file \"" + output + "\" would replace its own channel file";
            return outcome;
        }
    }
    for (const std::string& source : sources) {
        if (!source.empty() && sameFile(source, output)) {
            outcome.error = "The 5.1 file \"" + output + "\" would replace the recording \"" + source + "\"";
            return outcome;
        }
    }
    JoinInputs inputs;
    if (!inputs.open(channelFiles)) {
        outcome.error = inputs.error();
        return outcome;
    }
    // JoinReplace::Any lifts only this check; the channel files and the sources above are refused
    // either way.
    if (replace == JoinReplace::OwnOnly && !joinMayReplace(output)) {
        outcome.error = "The 5.1 file \"" + output + "\" would replace a file that no join made";
        return outcome;
    }
    const bool flac = isFlacName(output);
    const JoinFormat format = formatFor(inputs, flac, layout, outcome);
    if (inputs.lengthsDiffer()) {
        outcome.notes.push_back("Note: the channel files differ in length; the shorter ones end in silence");
    }

    // Declared before the writer, so on an early return the writer is destroyed first and has let
    // go of the staging file when the target's destructor runs.
    ReplaceFile target(output);
    std::unique_ptr<JoinWriter> writer = flac ? makeFlacJoinWriter() : makeWavJoinWriter();
    target.markCreated();
    auto failed = [&](const std::string& text) {
        outcome.error = "Couldn't write the 5.1 file \"" + output + "\": " + text;
        outcome.notes.clear();
        return outcome;
    };
    if (!writer->create(target.stagingPath(), format)) return failed(writer->error());

    JoinBlock block;
    // With no frames at all the loop is skipped, and the file is still created, finished and
    // committed.
    for (std::uint64_t done = 0; done < inputs.frames();) {
        // Asked before each block, the first included, but not after the last one: from there the
        // file is completed.
        if (stopRequested && stopRequested()) {
            writer.reset();
            outcome.stopped = true;
            outcome.error = "stopped; the file was not made";
            outcome.notes.clear();
            return outcome;
        }
        // 40000 frames go as 16384, 16384 and 7232. The minimum is taken in 64 bits, before
        // narrowing to size_t.
        const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(kBlockFrames, inputs.frames() - done));
        if (!inputs.read(block, count, format.samples)) {
            writer.reset();
            outcome.error = inputs.error();
            outcome.notes.clear();
            return outcome;
        }
        if (!writer->write(block, count)) return failed(writer->error());
        done += count;
    }
    if (!writer->finish()) return failed(writer->error());
    if (!target.commit()) return failed(systemReason(errno));
    outcome.written = true;
    return outcome;
}

}  // namespace wexlo
