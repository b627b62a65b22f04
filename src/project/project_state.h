#pragma once
// The record every subsystem reads or writes. Two lifetimes are kept apart:
// ProjectState lives for the whole process, WindowFields only as long as the
// main window (or the command-line runner's session) that owns it.

#include <string>

namespace wexlo {

// Main-window fields: the four project paths and the nine names a run derives.
struct WindowFields {
    std::string stereoInput;
    std::string inputFL;
    std::string inputFR;
    std::string outputPath;

    std::string outFL;
    std::string outFR;
    std::string outFC;
    std::string outLFE;
    std::string outSL;
    std::string outSR;
    std::string outAc3_1;
    std::string outAc3_2;
    std::string outMux;
};

// Process-wide fields.
struct ProjectState {
    std::string formulaFL;
    std::string formulaFR;
    std::string formulaFC;
    std::string formulaLFE;
    std::string formulaSL;
    std::string formulaSR;

    std::string polishFL;
    std::string polishFR;
    std::string polishFC;
    std::string polishLFE;
    std::string polishSL;
    std::string polishSR;

    std::string ac3Path1;
    std::string ac3Path2;
    std::string editPath;
    std::string soxPath;

    // AC3 encoder options; empty means not set (the encoder's own default).
    std::string ac3BitRate;  // kb/s
    std::string dialNorm;    // dialogue normalisation, dB

    std::string projectPath;
    std::string settingsPath;
    std::string commandLine;

    // The operators of each channel's Polish form, counted with it.
    int operatorCountFL = 0;
    int operatorCountFR = 0;
    int operatorCountFC = 0;
    int operatorCountLFE = 0;
    int operatorCountSL = 0;
    int operatorCountSR = 0;
};

// Sets the six default formulas, but only when all six are empty.
void setDefaultFormulas(ProjectState& state);

// File New: empties the formulas, the tool paths, the AC3 values and the four project paths.
// Leaves projectPath, settingsPath, Polish forms, derived names and numbers.
void clearForNewProject(ProjectState& state, WindowFields& fields);

// Sets the nine derived output names from outputPath.
void deriveOutputNames(WindowFields& fields);

// The file of the channel with tag `channelTag` ("_FL", ...) for `outputPath`:
// its name without the extension, the tag, ".wav".
std::string channelFileFor(const std::string& outputPath, const std::string& channelTag);

}  // namespace wexlo
