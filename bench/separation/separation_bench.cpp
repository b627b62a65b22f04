// The Separation set against the default formulas and FFmpeg's surround filter
// with its defaults, on test signals of our own, each run as a user would:
// both sets by wexlo-run itself, FFmpeg by its command line. Prints one table
// of measures.
//
// usage: wexlo_separation_bench [--minutes N]   (N = 0 skips the timing)

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench_measures.h"
#include "bench_signals.h"
#include "wav/wave_file.h"

namespace wexlo::bench {
namespace {

namespace fs = std::filesystem;

// The Separation set's surrounds are its ambience this much late ("AL^15").
constexpr int kSurroundDelayMs = 15;

// 32 bits means float samples and any other width PCM. The first channel sets the number of
// frames, so the others must be at least as long. A failing Close counts as a failed write.
void write(const std::string& path, const std::vector<const std::vector<float>*>& channels, std::uint16_t bits = 32) {
    WaveFile file;
    const auto count = static_cast<std::uint16_t>(channels.size());
    file.SetFormat(bits == 32 ? WaveFormat::Float(32, count, kRate) : WaveFormat::Pcm(bits, count, kRate));
    if (!file.CreateOutput(path)) throw std::runtime_error(path + ": " + file.LastError());
    std::vector<const float*> planes;
    for (const auto* c : channels) planes.push_back(c->data());
    if (!file.WriteFrames(planes.data(), channels.front()->size()) || !file.Close())
        throw std::runtime_error(path + ": " + file.LastError());
}

// Loads the whole file and splits its interleaved values: in a stereo file the even indices go to
// the first channel and the odd ones to the second.
std::vector<std::vector<float>> read(const std::string& path) {
    WaveFile file;
    if (!file.OpenInput(path)) throw std::runtime_error(path + ": " + file.LastError());
    const std::size_t channels = file.channels();
    std::vector<float> values(file.SampleCount64());
    file.ReadValues(values.data(), values.size());
    std::vector<std::vector<float>> out(channels);
    for (std::size_t i = 0; i < values.size(); ++i) out[i % channels].push_back(values[i]);
    return out;
}

// The value is the raw status of std::system, so callers only compare it with 0.
int run(const std::string& command) { return std::system(command.c_str()); }

// Single quotes keep spaces and shell characters in a path literal; the path itself must contain
// no single quote.
std::string quoted(const std::string& s) { return "'" + s + "'"; }

// wexlo-run over a stereo file with the given options; its six channel files
// are named after `out`.
void runWexlo(const std::string& options, const std::string& in, const std::string& out) {
    // The options are left unquoted so that the shell splits them into separate arguments. Only
    // standard output is discarded, so error messages still reach the terminal.
    if (run(std::string(WEXLO_RUN) + " --no-config -q " + options + " -s " + quoted(in) + " -o " + quoted(out) +
            " >/dev/null") != 0)
        throw std::runtime_error("wexlo-run " + options + " failed on " + in);
}

// The order must match the enum Channel: the same index picks the file suffix here and the channel
// in a Set51.
const char* const kChannelNames[] = {"FL", "FR", "FC", "LFE", "SL", "SR"};

// A set made by wexlo-run from dir/in.wav, its channels in the order of Channel.
Set51 runSet(const fs::path& dir, const std::string& options, const std::string& name) {
    // The name keeps the files of different sets apart in the shared directory. A later signal
    // reuses the same names, which works because the samples are already in memory by then.
    runWexlo(options, (dir / "in.wav").string(), (dir / (name + ".wav")).string());
    Set51 set;
    // Each file holds one channel, hence the [0].
    for (std::size_t c = 0; c < 6; ++c) set[c] = read((dir / (name + "_" + kChannelNames[c] + ".wav")).string())[0];
    return set;
}

// With no options the program runs its default formulas.
Set51 classicSet(const fs::path& dir) { return runSet(dir, "", "classic"); }

Set51 separationSet(const fs::path& dir) { return runSet(dir, "--preset separation", "separation"); }

// The six separation streams themselves as channels, one lone operand each:
// FL' = DL, FR' = DR, FC' = CE, LFE' = LO, SL' = AL, SR' = AR.
Set51 streamsSet(const fs::path& dir) {
    return runSet(dir,
                  "--formula-fl DL --formula-fr DR --formula-fc CE --formula-lfe LO --formula-sl AL --formula-sr AR",
                  "streams");
}

// The shell's own lookup is used, so nothing is started; a status of 0 means the program was
// found.
bool haveFfmpeg() { return run("command -v ffmpeg >/dev/null 2>&1") == 0; }

Set51 ffmpegSet(const fs::path& dir) {
    const std::string out = (dir / "ffmpeg.wav").string();
    // -y replaces the file of the signal before, and -nostdin keeps FFmpeg from reading the
    // terminal. Float output avoids rounding to 16 bits, which would count as artefact.
    if (run("ffmpeg -nostdin -v error -y -i " + quoted((dir / "in.wav").string()) + " -af surround -c:a pcm_f32le " +
            quoted(out)) != 0)
        throw std::runtime_error("ffmpeg failed");
    auto channels = read(out);  // 5.1: FL FR FC LFE BL BR
    Set51 set;
    // Channels beyond the sixth are ignored, and missing ones stay empty.
    for (std::size_t c = 0; c < 6 && c < channels.size(); ++c) set[c] = std::move(channels[c]);
    return set;
}

// One processor under test. make reads in.wav from the directory, so the signal must have been
// written there first; the signal itself is passed too, though the present entries do not use it.
struct Contender {
    std::string name;
    std::function<Set51(const fs::path&, const TestSignal&)> make;
    std::vector<int> lags;  // delays at which the stems may appear in the outputs
};

// For ratios of energies, hence the factor 10: a ratio of 100 is 20 dB. The lower limit turns a
// ratio of 0 into -300 dB instead of minus infinity.
double db(double ratio) { return 10.0 * std::log10(std::max(ratio, 1e-30)); }

std::string fixed(double v, int decimals = 1) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    return text;
}

// The lag at which a set's FC follows the centre of the input, for a
// processor whose delay is not known.
int lagOf(const Set51& set, const TestSignal& centre) {
    int best = 0;
    double bestValue = 0;
    const auto& x = centre.mix.left;
    // Tries each shift of up to 2048 samples, about 43 ms at 48 kHz, either way; a positive lag
    // means that the output comes later than the input.
    for (int lag = -2048; lag <= 2048; lag += 1) {
        double s = 0;
        // Starting at 2048 and stopping 2048 before the end keeps i + lag inside FC for each lag
        // tried, provided FC is as long as the input. One second of signal is compared.
        for (std::size_t i = 2048; i + 2048 < x.size() && i < 2048 + kRate; ++i)
            s += static_cast<double>(x[i]) * set[FC][static_cast<std::size_t>(static_cast<int>(i) + lag)];
        // The magnitude is compared, so an inverted output is found as well. The sums are not
        // normalised, since only their position matters.
        if (std::fabs(s) > bestValue) {
            bestValue = std::fabs(s);
            best = lag;
        }
    }
    return best;
}

// One line of the final table; values holds one cell per contender, in the order of the
// contenders.
struct Row {
    std::string measure;
    std::vector<std::string> values;
    std::string ideal;
    std::string goal;
};

}  // namespace

// Runs each contender over each signal, collects rows of formatted cells and prints them at the
// end. The centre source comes first because it yields the delay of FFmpeg's filter, which the
// projections on the stems need. The sets of the mix and the music are kept, since several rows
// read them. Errors leave as exceptions for the program's entry point to report.
int main(int argc, char** argv) {
    int minutes = 10;
    // The bound i + 1 < argc guarantees a value after the option, so a trailing --minutes is
    // ignored. Text that is not a number becomes 0 and skips the timing.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--minutes") minutes = std::atoi(argv[i + 1]);

    // The process id gives runs at the same time separate directories.
    const fs::path dir = fs::temp_directory_path() / ("wexlo-separation-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);

    // The order matters: later code takes index 1 for the Separation set and index 2 for FFmpeg.
    // The surround lag of the Separation set is 48000 * 15 / 1000 = 720 samples.
    std::vector<Contender> contenders = {
        // "^0.08" delays by 0.08 ms, rounded up to whole samples: 4 at 48 kHz.
        {"default set", [](const fs::path& d, const TestSignal&) { return classicSet(d); }, {0, 4}},
        {"Separation",
         [](const fs::path& d, const TestSignal&) { return separationSet(d); },
         {0, static_cast<int>(kRate) * kSurroundDelayMs / 1000}},
    };
    // FFmpeg goes last, so the other indices hold without it. Its lag of 0 is a placeholder until
    // the centre source has been measured.
    if (haveFfmpeg())
        contenders.push_back(
            {"FFmpeg surround", [](const fs::path& d, const TestSignal&) { return ffmpegSet(d); }, {0}});

    // Every contender over one signal.
    auto over = [&](const TestSignal& signal) {
        // in.wav is replaced for each signal, so afterwards it holds the last one passed here. It
        // is written as float, which keeps the input free of 16-bit rounding.
        write((dir / "in.wav").string(), {&signal.mix.left, &signal.mix.right});
        std::vector<Set51> sets;
        for (auto& c : contenders) sets.push_back(c.make(dir, signal));
        return sets;
    };

    const TestSignal centre = centreSource();
    const auto centreSets = over(centre);
    // This must come before the projections: at a wrong lag the stems would not line up with the
    // output, and most of it would be taken for artefact.
    if (contenders.size() > 2) contenders[2].lags = {lagOf(centreSets[2], centre)};

    std::vector<Row> rows;
    auto row = [&](std::string measure, std::string ideal, std::string goal) {
        // The cells start as empty strings, one per contender, so that they can be assigned by
        // index.
        rows.push_back(
            {std::move(measure), std::vector<std::string>(contenders.size()), std::move(ideal), std::move(goal)});
        return &rows.back();
    };

    // Panned sources on the wrong speakers.
    {
        // A source halfway to one side may use that side and the centre; the hard positions and
        // the middle allow one speaker only.
        const std::vector<std::pair<double, std::vector<Channel>>> positions = {
            {-1.0, {FL}}, {-0.5, {FL, FC}}, {0.0, {FC}}, {0.5, {FC, FR}}, {1.0, {FR}}};
        std::vector<double> sum(contenders.size(), 0.0);
        for (const auto& [position, allowed] : positions) {
            const auto sets = over(pannedSource(position));
            // The shares are added per contender, so each position has the same weight in the
            // mean.
            for (std::size_t c = 0; c < sets.size(); ++c) sum[c] += wrongShare(sets[c], allowed);
        }
        Row* r = row("panned sources on wrong speakers, mean of 5 (%)", "0", "<= 8");
        for (std::size_t c = 0; c < sum.size(); ++c)
            r->values[c] = fixed(100.0 * sum[c] / static_cast<double>(positions.size()));
    }
    {
        // The ratio compares FC with the summed energy of both sides: 100 times as much gives 20
        // dB. With nothing in FL and FR but sound in FC the cell reads "inf".
        Row* r = row("centre source: FC against FL+FR (dB)", "inf", ">= 20");
        for (std::size_t c = 0; c < centreSets.size(); ++c)
            r->values[c] =
                fixed(db(energy(centreSets[c][FC]) / (energy(centreSets[c][FL]) + energy(centreSets[c][FR]))));
    }
    const TestSignal mixed = mix();
    const auto mixSets = over(mixed);
    const TestSignal song = music();
    const auto musicSets = over(song);
    std::vector<StemProjection> mixStems, musicStems;
    for (std::size_t c = 0; c < contenders.size(); ++c) {
        // Each contender is projected at its own lags. Stems at a delay not listed there would end
        // up in the artefact, not in the stem's share.
        mixStems.push_back(projectOnStems(mixSets[c], mixed.stems, contenders[c].lags));
        musicStems.push_back(projectOnStems(musicSets[c], song.stems, contenders[c].lags));
    }
    {
        Row* direct = row("mix: direct stems in SL+SR against their front (dB)", "-inf", "<= -20");
        Row* ambient = row("mix: share of the ambience in SL+SR (%)", "100", ">= 45");
        for (std::size_t c = 0; c < contenders.size(); ++c) {
            double surround = 0, front = 0, ambienceSurround = 0, ambienceAll = 0;
            for (std::size_t k = 0; k < mixed.stems.size(); ++k) {
                const auto& e = mixStems[c].energy;
                if (mixed.stems[k].ambience) {
                    ambienceSurround += e[SL][k] + e[SR][k];
                    // The LFE is left out of the total, so ambience in the low band does not lower
                    // the share.
                    for (Channel ch : {FL, FR, FC, SL, SR}) ambienceAll += e[ch][k];
                } else {
                    surround += e[SL][k] + e[SR][k];
                    front += e[FL][k] + e[FR][k] + e[FC][k];
                }
            }
            direct->values[c] = fixed(db(surround / front));
            ambient->values[c] = fixed(100.0 * ambienceSurround / ambienceAll);
        }
    }
    const TestSignal room = uncorrelatedAmbience();
    const auto roomSets = over(room);
    {
        // kRate / 1000 is 48 samples, so the search covers one millisecond either way and also
        // finds a correlation hidden by a small offset.
        Row* r = row("uncorrelated ambience: SL/SR correlation (+-1 ms)", "0", "within +-0.15");
        for (std::size_t c = 0; c < roomSets.size(); ++c)
            r->values[c] = fixed(peakCorrelation(roomSets[c][SL], roomSets[c][SR], kRate / 1000), 2);
    }
    {
        Row* r = row("signal-to-artefact ratio, mix / music (dB)", "inf", ">= 30");
        for (std::size_t c = 0; c < contenders.size(); ++c) {
            // The energies of all stems over five channels, without the LFE, against what the
            // projection could not explain. A residual of one thousandth of the stem energy gives
            // 30 dB.
            auto sar = [](const StemProjection& p) {
                double target = 0, artefact = 0;
                for (Channel ch : {FL, FR, FC, SL, SR}) {
                    for (double e : p.energy[ch]) target += e;
                    artefact += p.artefact[ch];
                }
                return db(target / artefact);
            };
            r->values[c] = fixed(sar(mixStems[c])) + " / " + fixed(sar(musicStems[c]));
        }
    }
    {
        Row* r = row("musical noise: kurtosis out / in, ambience", "1", "<= 1.1");
        // The input's own kurtosis is the reference, averaged over both sides. Isolated bursts
        // left by spectral processing make the tails heavier and raise the ratio above 1.
        const double in = 0.5 * (kurtosis(room.mix.left) + kurtosis(room.mix.right));
        for (std::size_t c = 0; c < roomSets.size(); ++c)
            r->values[c] = fixed(0.5 * (kurtosis(roomSets[c][SL]) + kurtosis(roomSets[c][SR])) / in, 2);
    }
    {
        Row* r = row("LFE energy above 120 Hz, music (dB)", "-inf", "<= -30");
        // shareAbove gives a fraction of the channel's whole energy, so a thousandth above 120 Hz
        // reads -30 dB whatever the level of the LFE.
        for (std::size_t c = 0; c < musicSets.size(); ++c)
            r->values[c] = fixed(db(shareAbove(musicSets[c][LFE], 120.0, kRate)));
    }
    {
        const TestSignal split = bassAndTreble();
        const auto splitSets = over(split);
        Row* r = row("LFE energy above 120 Hz, bass and treble (dB)", "-inf", "<= -30");
        for (std::size_t c = 0; c < splitSets.size(); ++c)
            r->values[c] = fixed(db(shareAbove(splitSets[c][LFE], 120.0, kRate)));
        // The streams of the same signal, each the lone operand of a channel:
        // the parts must add up to each input in every sample (the others
        // have no such parts).
        const Set51 streams = streamsSet(dir);
        // The streams were made from in.wav as over(split) left it, so no other signal may be
        // written between the two calls.
        double worst = 0;
        for (std::size_t i = 0; i < split.mix.left.size(); ++i) {
            // The sums are formed in double, so that the addition here adds almost nothing to the
            // rounding already in the float streams.
            const double left = static_cast<double>(streams[FL][i]) + streams[FC][i] + streams[SL][i];
            const double right = static_cast<double>(streams[FR][i]) + streams[FC][i] + streams[SR][i];
            worst = std::max({worst, std::fabs(left - split.mix.left[i]), std::fabs(right - split.mix.right[i])});
        }
        Row* identity = row("bass and treble: largest |FL - (DL+CE+AL)|, |FR - (DR+CE+AR)|", "0", "float rounding");
        // Only index 1, the Separation set, has these parts; the other cells show a dash.
        for (auto& v : identity->values) v = "-";
        char text[32];
        std::snprintf(text, sizeof text, "%.1e", worst);
        identity->values[1] = text;
    }
    {
        Row* r = row("BS.1770 loudness of the set minus the source, mix / music (LU)", "0", "within +-0.5");
        // The reference is the stereo input measured with the same meter, so a difference of 0
        // means that the set plays as loud as its source.
        const double mixSource = loudness(mixed.mix, kRate);
        const double musicSource = loudness(song.mix, kRate);
        for (std::size_t c = 0; c < contenders.size(); ++c)
            r->values[c] = fixed(loudness(mixSets[c], kRate) - mixSource) + " / " +
                           fixed(loudness(musicSets[c], kRate) - musicSource);
    }

    // Time of a long file: the whole Separation-set run, against FFmpeg's
    // filter on the same stereo file, and the default run.
    if (minutes > 0) {
        // The cast comes first so that the product is computed in std::size_t: ten minutes are
        // 28800000 samples per channel.
        const std::size_t count = static_cast<std::size_t>(minutes) * 60 * kRate;
        const std::string in = (dir / "long.wav").string();
        {
            // Building the pair in a lambda frees the separate voice as soon as it has been added.
            const Stereo pair = [&] {
                Stereo s = ambience(count, 21, 0.1f);
                const auto voice = pan(modulatedNoise(count, 22), 0.0);
                for (std::size_t i = 0; i < count; ++i) {
                    s.left[i] += voice.left[i];
                    s.right[i] += voice.right[i];
                }
                return s;
            }();
            write(in, {&pair.left, &pair.right}, 16);
        }  // the signal leaves memory before the timing
        auto seconds = [](const std::function<void()>& f) {
            // Dirty pages of the files written before are flushed first, so
            // that no contender waits for the writeback of another's files.
            ::sync();
            // The clock starts after the flush, so the waiting is not counted; a steady clock is
            // not affected by changes of the system time.
            const auto start = std::chrono::steady_clock::now();
            f();
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        };
        // Each contender twice, taking turns, and the faster time of each:
        // the first run of the machine's memory or of a program pays for
        // pages that the later ones find ready.
        const bool ffmpeg = haveFfmpeg();
        // The huge start value loses against the first measured time, so std::min needs no special
        // case for the first round.
        double separation = 1e300, classic = 1e300, surround = 1e300;
        for (int round = 0; round < 2; ++round) {
            separation =
                std::min(separation,
                         seconds([&] { runWexlo("--preset separation", in, (dir / "long_separation.wav").string()); }));
            classic = std::min(classic, seconds([&] { runWexlo("", in, (dir / "long_classic.wav").string()); }));
            if (ffmpeg)
                surround = std::min(
                    surround, seconds([&] {
                        if (run("ffmpeg -nostdin -v error -y -i " + quoted(in) + " -af surround -c:a pcm_s16le " +
                                quoted((dir / "long_ffmpeg.wav").string())) != 0)
                            throw std::runtime_error("ffmpeg failed on " + in);
                    }));
        }
        std::printf("time of a %d-minute 48 kHz stereo file (best of 2): Separation set %.2f s, default set %.2f s",
                    minutes, separation, classic);
        // Without FFmpeg its time keeps the start value, so neither it nor a ratio built on it is
        // printed.
        if (ffmpeg)
            std::printf(", FFmpeg surround %.2f s; Separation / FFmpeg = %.2f (goal <= 0.25), default / FFmpeg = %.2f",
                        surround, separation / surround, classic / surround);
        std::printf(", Separation / default = %.2f\n\n", separation / classic);
    }

    // Prints a Markdown table. The separator line needs as many cells as the heading: two in
    // front, one per contender and one for the goal.
    std::printf("| measure | ideal |");
    for (const auto& c : contenders) std::printf(" %s |", c.name.c_str());
    std::printf(" goal (Separation) |\n|---|---|");
    for (std::size_t c = 0; c < contenders.size(); ++c) std::printf("---|");
    std::printf("---|\n");
    for (const auto& r : rows) {
        std::printf("| %s | %s |", r.measure.c_str(), r.ideal.c_str());
        for (const auto& v : r.values) std::printf(" %s |", v.c_str());
        std::printf(" %s |\n", r.goal.c_str());
    }
    // The files can go now because the table was made from samples already in memory.
    fs::remove_all(dir);
    return 0;
}

}  // namespace wexlo::bench

// The program's entry point; the main inside the namespace is an ordinary function. Exceptions
// from failed commands and files end here as a message and exit status 1.
int main(int argc, char** argv) {
    try {
        return wexlo::bench::main(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "wexlo_separation_bench: %s\n", e.what());
        return 1;
    }
}
