// Reads a 16-bit stereo file and writes it out again in one run: one sample per
// call, one block per call, one fread/fwrite per sample without the file layer,
// and a plain byte copy of the file. After the run it prints how they compare.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "wav/sample_convert.h"
#include "wav/wave_file.h"

namespace {

constexpr std::uint32_t kRate = 44100;
constexpr std::size_t kFrames = kRate * 30;  // 30 seconds of stereo: about 5 MB
constexpr std::size_t kBlock = 4096;         // samples per block call

struct Files {
    std::string input;
    std::string output;
};

void Put(std::FILE* file, const void* bytes, std::size_t count) { std::fwrite(bytes, 1, count, file); }

void Put32(std::FILE* file, std::uint32_t value) {
    const unsigned char b[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                                static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
    Put(file, b, 4);
}

void Put16(std::FILE* file, std::uint16_t value) {
    const unsigned char b[2] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8)};
    Put(file, b, 2);
}

// A stereo file of a slow sweep, written here so the benchmark needs no data files.
const Files& TestFiles() {
    static const Files files = [] {
        // A memory-backed folder where there is one, so that disk speed does not blur the comparison.
        const char* env = std::getenv("TMPDIR");
        std::string root = env != nullptr ? env : std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp";
        std::string pattern = root + "/wexlo-bench-XXXXXX";
        const char* dir = mkdtemp(pattern.data());
        if (dir == nullptr) std::abort();
        Files f{std::string(dir) + "/in.wav", std::string(dir) + "/out.wav"};
        std::FILE* file = std::fopen(f.input.c_str(), "wb");
        if (file == nullptr) std::abort();
        const std::uint32_t dataLength = static_cast<std::uint32_t>(kFrames * 4);
        Put(file, "RIFF", 4);
        Put32(file, dataLength + 36);
        Put(file, "WAVEfmt ", 8);
        Put32(file, 16);
        Put16(file, 1);
        Put16(file, 2);
        Put32(file, kRate);
        Put32(file, kRate * 4);
        Put16(file, 4);
        Put16(file, 16);
        Put(file, "data", 4);
        Put32(file, dataLength);
        for (std::size_t i = 0; i < kFrames * 2; ++i) Put16(file, static_cast<std::uint16_t>(i * 37));
        std::fclose(file);
        return f;
    }();
    return files;
}

void Finish(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kFrames * 4));
}

// Opens the input, creates an output of its format, lets copy move the samples, closes.
template <typename Copy>
void CopyWave(benchmark::State& state, Copy copy) {
    const Files& files = TestFiles();
    for (auto _ : state) {
        wexlo::WaveFile in;
        wexlo::WaveFile out;
        if (!in.OpenInput(files.input)) {
            state.SkipWithError("cannot open the input");
            break;
        }
        out.TakeFormatFrom(in);
        if (!out.CreateOutput(files.output)) {
            state.SkipWithError("cannot create the output");
            break;
        }
        copy(in, out);
        out.Close();
    }
    Finish(state);
}

void PerSample(benchmark::State& state) {
    CopyWave(state, [](wexlo::WaveFile& in, wexlo::WaveFile& out) {
        const std::uint32_t count = in.SampleCount();
        for (std::uint32_t i = 0; i < count; ++i) {
            float value;
            in.ReadValue(value);
            out.WriteValue(value);
        }
    });
}
BENCHMARK(PerSample)->Unit(benchmark::kMillisecond);

void Block(benchmark::State& state) {
    std::vector<float> values(kBlock);
    CopyWave(state, [&values](wexlo::WaveFile& in, wexlo::WaveFile& out) {
        std::size_t left = in.SampleCount();
        while (left > 0) {
            const std::size_t count = left < kBlock ? left : kBlock;
            in.ReadValues(values.data(), count);
            out.WriteValues(values.data(), count);
            left -= count;
        }
    });
}
BENCHMARK(Block)->Unit(benchmark::kMillisecond);

// The per-sample path as the file layer first had it: one fread and one fwrite
// per sample, through the same conversions. Kept as a second baseline.
void PerSampleStdio(benchmark::State& state) {
    const Files& files = TestFiles();
    std::vector<char> inBuffer(256 * 1024);
    std::vector<char> outBuffer(256 * 1024);
    for (auto _ : state) {
        std::FILE* in = std::fopen(files.input.c_str(), "rb");
        std::FILE* out = std::fopen(files.output.c_str(), "wb");
        std::setvbuf(in, inBuffer.data(), _IOFBF, inBuffer.size());
        std::setvbuf(out, outBuffer.data(), _IOFBF, outBuffer.size());
        unsigned char header[44];
        std::fread(header, 1, sizeof header, in);
        std::fwrite(header, 1, sizeof header, out);
        unsigned char bytes[2];
        while (std::fread(bytes, 1, 2, in) == 2) {
            const float value = wexlo::sample_convert::WordToValue(wexlo::sample_convert::LoadWord(bytes));
            wexlo::sample_convert::StoreWord(bytes, wexlo::sample_convert::ValueToWord(value));
            std::fwrite(bytes, 1, 2, out);
        }
        std::fclose(in);
        std::fclose(out);
    }
    Finish(state);
}
BENCHMARK(PerSampleStdio)->Unit(benchmark::kMillisecond);

// The floor: the same bytes copied without conversion, in blocks of the same byte size.
void ByteCopy(benchmark::State& state) {
    const Files& files = TestFiles();
    std::vector<char> bytes(kBlock * 2);
    for (auto _ : state) {
        std::FILE* in = std::fopen(files.input.c_str(), "rb");
        std::FILE* out = std::fopen(files.output.c_str(), "wb");
        std::size_t got;
        while ((got = std::fread(bytes.data(), 1, bytes.size(), in)) > 0) std::fwrite(bytes.data(), 1, got, out);
        std::fclose(in);
        std::fclose(out);
    }
    Finish(state);
}
BENCHMARK(ByteCopy)->Unit(benchmark::kMillisecond);

// Keeps each benchmark's wall and CPU time per iteration (the median when
// repeated) for the comparison at the end.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (single || median) {
                wall[run.run_name.function_name] = run.GetAdjustedRealTime();
                cpu[run.run_name.function_name] = run.GetAdjustedCPUTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> wall;
    std::map<std::string, double> cpu;
};

void PrintRatios(const char* label, std::map<std::string, double>& t) {
    if (!t.count("PerSample") || !t.count("Block") || !t.count("ByteCopy")) return;
    std::printf("%s: block path %.1fx faster than per-sample (goal >= 20x), %.2fx the byte copy (goal <= 3x)", label,
                t["PerSample"] / t["Block"], t["Block"] / t["ByteCopy"]);
    if (t.count("PerSampleStdio"))
        std::printf("; %.1fx faster than one fread/fwrite per sample", t["PerSampleStdio"] / t["Block"]);
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    PrintRatios("wall time", reporter.wall);
    PrintRatios("CPU time ", reporter.cpu);
    std::filesystem::remove_all(std::filesystem::path(TestFiles().input).parent_path());
    benchmark::Shutdown();
    return 0;
}
