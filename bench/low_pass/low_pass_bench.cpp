// The SoX low-pass by its two routes: SoX reading and writing the files, and
// SoX getting raw samples through its standard input and output (the route
// for files past 4 GiB). Ten minutes of 48 kHz 16-bit mono.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "ops/low_pass.h"
#include "tools/command_interpreter.h"
#include "wav/wave_file.h"

namespace {

// The empty overrides drop whatever a run logs or reports as progress, so no terminal or file
// output enters the measured time.
class QuietLog : public wexlo::RunLog {
public:
    void appendLine(const std::string&) override {}
    void setProgressRange() override {}
    void setProgress(int) override {}
};

// Errors are dropped and both pickers answer nullopt, as if no file had been chosen. A failure
// therefore reaches the benchmark only as the false result of LowPassWave.
class NoMessages : public wexlo::UserMessages {
public:
    void showError(const std::string&) override {}
    void showFileError(const wexlo::FileError&) override {}
    std::optional<std::string> pickOpenFile(const wexlo::FileDialogOptions&) override { return std::nullopt; }
    std::optional<std::string> pickSaveFile(const wexlo::FileDialogOptions&) override { return std::nullopt; }
};

// The static local is initialised on the first call, so both benchmarks read one file and the ten
// minutes of samples are written once per process.
std::string input() {
    static const std::string path = [] {
        const std::string made = (std::filesystem::temp_directory_path() / "wexlo_low_pass_bench.wav").string();
        wexlo::WaveFile out;
        out.SetFormat(wexlo::WaveFormat::Pcm(16, 1, 48000));
        out.CreateOutput(made);
        std::vector<float> block(48000);
        for (int second = 0; second < 600; ++second) {
            // One block is one second. A 60 Hz sine completes exactly 60 cycles in 48000 samples,
            // so restarting i at 0 for the next block continues the wave without a step.
            for (std::size_t i = 0; i < block.size(); ++i) {
                block[i] = static_cast<float>(0.5 * std::sin(2.0 * M_PI * 60.0 * static_cast<double>(i) / 48000.0));
            }
            out.WriteValues(block.data(), block.size());
        }
        out.Close();
        return made;
    }();
    return path;
}

// The source file and the context are built before the loop, which keeps them out of the timing.
void lowPass(benchmark::State& state, wexlo::LowPassRoute route) {
    wexlo::ProjectState project;
    project.soxPath = "sox";
    wexlo::WindowFields fields;
    QuietLog log;
    NoMessages messages;
    wexlo::CommandInterpreter interpreter;
    wexlo::RunContext context{project, fields, log, messages, interpreter};
    const std::string source = input();
    const std::string output = (std::filesystem::temp_directory_path() / "wexlo_low_pass_bench_out.wav").string();
    for (auto _ : state) {
        // A failed pass marks the benchmark as an error, so its time is not taken for a result.
        if (!wexlo::LowPassWave(context, source, output, "120", route)) state.SkipWithError("the low-pass failed");
    }
    std::remove(output.c_str());
}

void Files(benchmark::State& state) { lowPass(state, wexlo::LowPassRoute::Files); }
void Streams(benchmark::State& state) { lowPass(state, wexlo::LowPassRoute::Streams); }

// SoX does its work in another process, whose CPU time is not counted here, so both routes are
// compared by wall-clock time.
BENCHMARK(Files)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Streams)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
