#pragma once
// The report's inputs read block by block: one file, and the stereo source
// as two channels. After its last frame a file reads as silence, so files of
// different lengths stay in step; samples that are not finite (a float file
// can hold them) read as silence too, and are counted.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "report/upmix_report.h"
#include "wav/wave_file.h"

namespace wexlo {

class BlockReader {
public:
    // Opens `path`, which must have `channels` channels; `label` names it in
    // error texts ("FL", "source") and `rule` says what a file of its kind
    // has ("a channel file is mono").
    bool open(const std::string& path, const std::string& label, std::uint16_t channels, const char* rule,
              std::string& error);
    // Channel file `path` of the set, named `name` ("FL" ...): it must be given and mono.
    bool openChannel(const std::string& path, const std::string& name, std::string& error);

    std::uint16_t channels() const { return file_.channels(); }
    std::uint32_t sampleRate() const { return file_.SampleRate(); }
    std::uint64_t frames() const { return frames_; }
    std::uint64_t nonFinite() const { return nonFinite_; }

    // Reads `frames` frames, interleaved, into `values` (frames * channels()).
    bool read(float* values, std::size_t frames, std::string& error);

private:
    WaveFile file_;
    std::string path_;
    std::string label_;
    std::uint64_t frames_ = 0;
    std::uint64_t remaining_ = 0;
    std::uint64_t nonFinite_ = 0;
};

// The stereo source of a report as two channels, from one stereo file or from
// a left and a right mono file; after its end it reads as silence.
class SourceInput {
public:
    // False with a reason in `error` ("source: ...") when the files cannot be
    // opened or are not a stereo file or a pair of mono files at one rate.
    bool open(const UpmixFiles& files, std::string& error);

    std::uint32_t sampleRate() const { return left_.sampleRate(); }
    std::uint64_t frames() const;

    bool read(float* left, float* right, std::size_t frames, std::string& error);
    std::uint64_t nonFinite() const { return left_.nonFinite() + right_.nonFinite(); }

private:
    bool stereo_ = false;
    BlockReader left_;  // the stereo file, or the left one
    BlockReader right_;
    std::vector<float> interleaved_;  // a block of the stereo file
};

// "48000 Hz", as the report's texts give a rate.
std::string rateText(std::uint32_t rate);

}  // namespace wexlo
