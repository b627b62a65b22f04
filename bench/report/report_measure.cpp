// wexlo-report-measure OUTPUT.wav [STEREO-SOURCE.wav] [--json]
// Measures OUTPUT_FL.wav ... OUTPUT_SR.wav (and the source) and prints the
// report: the report on demand of an earlier run's files.

#include <cstdio>
#include <string>

#include "report/upmix_report.h"

// The first argument other than --json is the output path and the next one the source; a further
// path replaces the source. The exit status is 2 without an output path, 1 when the measurement
// fails and 0 once the report is printed.
int main(int argc, char** argv) {
    std::string output, source;
    bool json = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--json")
            json = true;
        else if (output.empty())
            output = argument;
        else
            source = argument;
    }
    if (output.empty()) {
        std::fputs("usage: wexlo-report-measure OUTPUT.wav [STEREO-SOURCE.wav] [--json]\n", stderr);
        return 2;
    }
    // "mix.wav" gives the stem "mix" and so mix_FL.wav and its siblings; a name without the
    // extension is used whole.
    const std::string stem =
        output.size() > 4 && output.ends_with(".wav") ? output.substr(0, output.size() - 4) : output;
    wexlo::UpmixFiles files;
    for (std::size_t c = 0; c < 6; ++c) files.channels[c] = stem + "_" + wexlo::kUpmixChannelNames[c] + ".wav";
    // Stays an empty string when no source was given.
    files.sourceStereo = source;

    std::string error;
    const auto report = wexlo::measureUpmix(files, error);
    if (!report) {
        std::fprintf(stderr, "wexlo-report-measure: %s\n", error.c_str());
        return 1;
    }
    std::fputs((json ? wexlo::formatReportJson(*report) : wexlo::formatReportTable(*report)).c_str(), stdout);
    return 0;
}
