#include "app/input_check.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/file_checks.h"
#include "wav/flac_input.h"
#include "wav/wave_file.h"

namespace wexlo {
namespace {

struct Input {
    std::string path;
    const char* role;  // "stereo", "FL", "FR"
    std::uint32_t rate = 0;
};

// The samples of a float file that are NaN or infinite (the WAV layer reads them as 0).
std::optional<std::uint64_t> countNotFinite(WaveFile& file) {
    const SampleKind kind = file.sampleKind();
    if (kind != SampleKind::F32 && kind != SampleKind::F64) return 0;
    const std::size_t width = SampleBytes(kind);
    std::vector<unsigned char> raw(width * 16384);
    std::uint64_t left = file.SampleCount64();
    std::uint64_t count = 0;
    while (left > 0) {
        const std::size_t samples = static_cast<std::size_t>(std::min<std::uint64_t>(left, raw.size() / width));
        if (!file.ReadBytes(raw.data(), samples * width)) return std::nullopt;
        for (std::size_t i = 0; i < samples; ++i) {
            const unsigned char* at = raw.data() + i * width;
            bool finite = true;
            if (kind == SampleKind::F32) {
                float value;
                std::memcpy(&value, at, sizeof value);
                finite = std::isfinite(value);
            } else {
                double value;
                std::memcpy(&value, at, sizeof value);
                finite = std::isfinite(value);
            }
            count += finite ? 0 : 1;
        }
        left -= samples;
    }
    return count;
}

std::optional<std::string> checkOne(Input& input, std::vector<std::string>& notes) {
    const std::string& path = input.path;
    // Judged as a file first: opening a pipe or a device as audio would block or never end.
    if (auto problem = inputFileProblem(path)) return "Cannot read " + path + ": Couldn't open file (" + *problem + ")";
    const bool stereo = std::strcmp(input.role, "stereo") == 0;
    WaveFile file;
    if (stereo) {
        // The stereo input may be a FLAC file; the split turns it into WAV halves.
        if (auto problem = openWaveOrFlac(file, path)) return "Cannot read " + path + ": " + *problem;
    } else if (!file.OpenInput(path)) {
        const char* error = file.LastError();
        return "Cannot read " + path + ": " + (error ? error : "unknown error");
    }
    const std::string channels = std::to_string(file.channels()) + (file.channels() == 1 ? " channel" : " channels");
    if (stereo && file.channels() > 2) {
        return "Cannot use " + path + " as the stereo input: it has " + channels +
               "; the stereo input takes a file of two channels (or one)";
    }
    if (!stereo && file.channels() != 1) {
        return "Cannot use " + path + " as the " + input.role + " input: it has " + channels +
               "; give a mono file there, or a stereo file as the stereo input";
    }
    // Whole frames, counted as the split and the operators count them.
    if (file.channels() == 0 || file.SampleCount64() / file.channels() == 0) {
        return "Cannot read " + path + ": the file holds no samples";
    }
    const std::uint64_t frames = file.FrameCount64();
    const std::uint64_t stated = file.statedDataLength();
    if (file.blockAlign() != 0 && stated / file.blockAlign() > frames) {
        notes.push_back(path + " ends after " + std::to_string(frames) + " of " +
                        std::to_string(stated / file.blockAlign()) + " frames");
    }
    const auto notFinite = countNotFinite(file);
    if (!notFinite) return "Cannot read " + path + ": " + (file.LastError() ? file.LastError() : "unknown error");
    if (*notFinite > 0) {
        notes.push_back(path + " holds " + std::to_string(*notFinite) +
                        (*notFinite == 1 ? " sample that is" : " samples that are") +
                        " not a finite number (NaN or infinity), treated as silence");
    }
    input.rate = file.SampleRate();
    return std::nullopt;
}

}  // namespace

InputCheck checkInputs(const WindowFields& fields, bool stereoMode) {
    std::vector<Input> inputs;
    if (stereoMode) {
        inputs.push_back({fields.stereoInput, "stereo"});
    } else {
        if (!fields.inputFL.empty()) inputs.push_back({fields.inputFL, "FL"});
        // One file for both sides is looked at, and noted, once.
        if (!fields.inputFR.empty() && fields.inputFR != fields.inputFL) inputs.push_back({fields.inputFR, "FR"});
    }
    InputCheck check;
    for (Input& input : inputs) {
        if (auto refusal = checkOne(input, check.notes)) {
            check.refusal = refusal;
            return check;
        }
    }
    // Every operation streams its two inputs sample by sample: at two rates the
    // result would be neither.
    if (inputs.size() == 2 && inputs[0].rate != inputs[1].rate) {
        check.refusal = "Cannot mix " + inputs[0].path + " (" + std::to_string(inputs[0].rate) + " Hz) with " +
                        inputs[1].path + " (" + std::to_string(inputs[1].rate) +
                        " Hz): both inputs need the same sample rate";
    }
    return check;
}

}  // namespace wexlo
