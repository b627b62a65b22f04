#include "app/input_check.h"

#include <vector>

#include "base/file_checks.h"
#include "wav/flac_input.h"
#include "wav/wave_file.h"

namespace wexlo {
namespace {

struct Opened {
    std::string path;
    std::uint32_t rate = 0;
};

std::optional<std::string> refuseFile(const std::string& path, Opened& opened, bool flacToo) {
    // Judged as a file first: opening a pipe or a device as audio would block or never end.
    if (auto problem = inputFileProblem(path)) return "Cannot read " + path + ": Couldn't open file (" + *problem + ")";
    WaveFile file;
    if (flacToo) {
        if (auto problem = openWaveOrFlac(file, path)) return "Cannot read " + path + ": " + *problem;
    } else if (!file.OpenInput(path)) {
        const char* error = file.LastError();
        return "Cannot read " + path + ": " + (error ? error : "unknown error");
    }
    opened = {path, file.SampleRate()};
    return std::nullopt;
}

}  // namespace

std::optional<std::string> checkInputsReadable(const WindowFields& fields, bool stereoMode) {
    std::vector<std::string> paths;
    if (stereoMode) {
        paths.push_back(fields.stereoInput);
    } else {
        for (const std::string* path : {&fields.inputFL, &fields.inputFR}) {
            if (!path->empty()) paths.push_back(*path);
        }
    }
    std::vector<Opened> opened(paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        // The stereo input may be a FLAC file; the split turns it into WAV halves.
        if (auto refusal = refuseFile(paths[i], opened[i], stereoMode)) return refusal;
    }
    // Every operation streams its two inputs sample by sample: at two rates the
    // result would be neither.
    if (opened.size() == 2 && opened[0].rate != opened[1].rate) {
        return "Cannot mix " + opened[0].path + " (" + std::to_string(opened[0].rate) + " Hz) with " +
               opened[1].path + " (" + std::to_string(opened[1].rate) + " Hz): both inputs need the same sample rate";
    }
    return std::nullopt;
}

}  // namespace wexlo
