/*
 * Checks measureUpmix against figures worked out by hand or computed again in the test. Most tests
 * take six silent channels, replace the ones of interest, write them as WAV files into a TempDir
 * and read the report back through measure; the refusal cases call measureUpmix directly, since
 * they expect no report. Channel indices run FL, FR, FC, LFE, SL, SR throughout, so a bare 3 is
 * the LFE and 4 and 5 are the surrounds. Figures that may be missing are optionals, asserted to be
 * present before they are read.
 */
#include "report/upmix_report.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <random>

#include "signals.h"

namespace wexlo::testing {
namespace {

// All six get the same length, so a test that replaces a channel with one as long leaves the set's
// length alone.
std::array<std::vector<int>, 6> silentSet(double seconds) {
    std::array<std::vector<int>, 6> set;
    set.fill(silence(seconds));
    return set;
}

UpmixReport measure(const UpmixFiles& files) {
    std::string error;
    auto report = measureUpmix(files, error);
    EXPECT_TRUE(report) << error;
    // On failure the reason is already recorded, and an empty report lets the caller's checks run
    // on without reading an empty optional.
    return report.value_or(UpmixReport{});
}

// A -18 dBFS 1 kHz sine in one front channel reads 18 dB below the -3.01 LKFS
// that BS.1770 states for a full-scale one; in a surround it weighs +1.5 dB;
// in the LFE it does not count.
TEST(MeasureUpmix, SineLoudnessFollowsTheChannelWeights) {
    struct Case {
        std::size_t channel;
        double lufs;
    };
    const double amplitude = std::pow(10.0, -18.0 / 20.0);
    // -3.01 - 18 = -21.01 for a front channel, and 1.5 more gives -19.51 for a surround. Index 3
    // is missing because its expected loudness is infinite, which a tolerance cannot test; it
    // follows after the loop.
    for (const Case& c : {Case{0, -21.01}, Case{1, -21.01}, Case{2, -21.01}, Case{4, -19.51}, Case{5, -19.51}}) {
        SCOPED_TRACE(kUpmixChannelNames[c.channel]);
        TempDir dir;
        auto set = silentSet(10);
        set[c.channel] = sine(amplitude, 1000, 10);
        const UpmixReport report = measure(writeSet(dir, set));
        EXPECT_NEAR(report.loudnessLufs, c.lufs, 0.1);
        EXPECT_NEAR(report.channels[c.channel].peakDbfs, -18.0, 0.01);
        // At 48 samples a cycle some samples fall on the crest or very close to it, so here the
        // true peak equals the sample peak.
        EXPECT_NEAR(report.channels[c.channel].truePeakDbtp, -18.0, 0.05);
        EXPECT_EQ(report.channels[c.channel].clippedSamples, 0u);
    }
    TempDir dir;
    auto set = silentSet(10);
    // With sound in the LFE alone nothing is left to pass the gate, so the loudness is -infinity
    // although the file is not silent.
    set[3] = sine(amplitude, 1000, 10);
    EXPECT_TRUE(std::isinf(measure(writeSet(dir, set)).loudnessLufs));
}

// The same sine in both channels of a stereo source: -18.0 LUFS, 3 dB above one channel.
TEST(MeasureUpmix, SourceLoudnessAndDifference) {
    TempDir dir;
    const auto tone = sine(std::pow(10.0, -18.0 / 20.0), 1000, 10);
    auto set = silentSet(10);
    set[0] = tone;
    UpmixFiles files = writeSet(dir, set);
    files.sourceStereo = dir.file("source.wav");
    // Two equal channels double the power, which adds 3.01 dB: -21.01 + 3.01 = -18.0.
    writePcm(files.sourceStereo, 2, kRate, 16, interleave(tone, tone));
    const UpmixReport report = measure(files);
    ASSERT_TRUE(report.sourceLoudnessLufs);
    EXPECT_NEAR(*report.sourceLoudnessLufs, -18.0, 0.1);
    ASSERT_TRUE(report.loudnessDifferenceLu);
    // Set minus source: -21.01 - (-18.0) = -3.01. A negative figure means that the set is the
    // quieter one.
    EXPECT_NEAR(*report.loudnessDifferenceLu, -3.01, 0.1);
}

// A sine at a quarter of the rate sampled 45 degrees off its crests: the samples
// reach 0.707 of its amplitude, the true peak the amplitude itself.
TEST(MeasureUpmix, TruePeakFindsTheCrestBetweenSamples) {
    TempDir dir;
    auto set = silentSet(2);
    set[1] = sine(0.5, kRate / 4.0, 2, std::numbers::pi / 4);
    const UpmixReport report = measure(writeSet(dir, set));
    // 0.5 * 0.707 = 0.354, which is -9.03 dBFS; the amplitude of 0.5 itself is -6.02.
    EXPECT_NEAR(report.channels[1].peakDbfs, -9.03, 0.01);
    EXPECT_NEAR(report.channels[1].truePeakDbtp, -6.02, 0.3);
}

TEST(MeasureUpmix, FullScaleSamplesAreClipped) {
    TempDir dir;
    auto set = silentSet(1);
    std::vector<int> square(kRate);
    // Flips every 24 samples between the two ends of the 16-bit range. Both ends have to count as
    // clipped for the count to equal the length.
    for (std::size_t i = 0; i < square.size(); ++i) square[i] = (i / 24) % 2 ? 32767 : -32768;
    set[2] = square;
    set[3] = sine(1.0, 50, 1);     // touches full scale at its crests only
    set[4] = sine(0.99, 1000, 1);  // never does
    const UpmixReport report = measure(writeSet(dir, set));
    EXPECT_EQ(report.channels[2].clippedSamples, square.size());
    EXPECT_NEAR(report.channels[2].peakDbfs, 0.0, 0.001);
    EXPECT_GT(report.channels[3].clippedSamples, 0u);
    // 50 cycles have 100 crests and troughs, so the bound allows fewer than two full-scale samples
    // at each on average.
    EXPECT_LT(report.channels[3].clippedSamples, 200u);
    EXPECT_EQ(report.channels[4].clippedSamples, 0u);
    EXPECT_TRUE(std::isinf(report.channels[0].peakDbfs));
    // isinf accepts either sign; this line makes sure that silence is the negative one.
    EXPECT_LT(report.channels[0].peakDbfs, 0.0);
}

// A mono-compatible source (L = R) through the default formulas: the mix and
// difference operators halve their sum, so FL = 0.325 L - 0.175 R,
// FR = 0.325 R - 0.175 L, FC = (L + R) / 2, SL = (L - R) / 2, SR = (R - L) / 2,
// each stored truncated to 16 bits.
TEST(MeasureUpmix, FoldDownErrorOfTheDefaultFormulasOnAMonoSource) {
    TempDir dir;
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0.0, 4000.0);
    std::vector<int> mono(3 * kRate + 123);
    // Clamped to the same limit on both sides, so that toValue stays within -1 to 1.
    for (int& s : mono) s = static_cast<int>(std::clamp(noise(random), -32767.0, 32767.0));

    const auto toValue = [](int s) { return s / 32767.0; };
    // The cast cuts towards zero, so -2.7 is stored as -2 and 2.7 as 2.
    const auto store = [](double v) { return static_cast<int>(v * 32767.0); };
    std::array<std::vector<int>, 6> set;
    double difference = 0.0, source = 0.0;
    for (int s : mono) {
        const double l = toValue(s), r = toValue(s);
        const int fl = store(0.325 * l - 0.175 * r), fr = store(0.325 * r - 0.175 * l), fc = store((l + r) / 2);
        const int sl = store((l - r) / 2), sr = store((r - l) / 2);
        // The LFE gets the centre's signal at full level. The sums below leave it out, so the
        // figures agree only if measureUpmix keeps the LFE out of its fold-down as well.
        for (auto [c, v] : {std::pair{0, fl}, {1, fr}, {2, fc}, {3, fc}, {4, sl}, {5, sr}}) set[c].push_back(v);
        const double lo = toValue(fl) + 0.707 * toValue(fc) + 0.707 * toValue(sl);
        const double ro = toValue(fr) + 0.707 * toValue(fc) + 0.707 * toValue(sr);
        // Errors and source energy are summed over both sides before the division, so this is one
        // ratio for the pair and not a mean of two.
        difference += (lo - l) * (lo - l) + (ro - r) * (ro - r);
        source += l * l + r * r;
    }
    // As a ratio it does not depend on the scale: dividing samples by 32767 here or by 32768
    // elsewhere gives the same result.
    const double expected = 10.0 * std::log10(difference / source);
    // Checks the test's own sum against the closed form. With L = R, FL is 0.15 L, FC is L and SL
    // is 0, so the error is 0.143 L, about -16.9 dB; the tolerance covers the truncation.
    EXPECT_NEAR(expected, 20.0 * std::log10(1.0 - 0.15 - 0.707), 0.05);  // Lo = 0.857 L

    UpmixFiles stereo = writeSet(dir, set);
    stereo.sourceStereo = dir.file("mono.wav");
    writePcm(stereo.sourceStereo, 2, kRate, 16, interleave(mono, mono));
    UpmixFiles pair = stereo;
    // The pair takes the place of the stereo file, so its path is emptied; the six channel files
    // are shared by both runs.
    pair.sourceStereo.clear();
    pair.sourceLeft = dir.file("mono_L.wav");
    pair.sourceRight = dir.file("mono_R.wav");
    writePcm(pair.sourceLeft, 1, kRate, 16, mono);
    writePcm(pair.sourceRight, 1, kRate, 16, mono);

    for (const UpmixFiles& files : {stereo, pair}) {
        const UpmixReport report = measure(files);
        ASSERT_TRUE(report.foldDownErrorDb);
        // Both ways of giving the source hold the same samples and must lead to the same figure.
        EXPECT_NEAR(*report.foldDownErrorDb, expected, 1e-6);
    }
}

TEST(MeasureUpmix, FoldDownEqualToTheSourceHasNoError) {
    TempDir dir;
    auto set = silentSet(1);
    // With centre and surrounds silent, the fold-down is FL and FR unchanged. The difference is
    // exactly zero, and its logarithm -infinity.
    set[0] = sine(0.3, 440, 1);
    set[1] = sine(0.2, 660, 1);
    UpmixFiles files = writeSet(dir, set);
    files.sourceStereo = dir.file("source.wav");
    writePcm(files.sourceStereo, 2, kRate, 16, interleave(set[0], set[1]));
    const UpmixReport report = measure(files);
    ASSERT_TRUE(report.foldDownErrorDb);
    EXPECT_TRUE(std::isinf(*report.foldDownErrorDb) && *report.foldDownErrorDb < 0);
}

// A tone below the corner, even close to it, stays out of the share above
// 120 Hz; one above it is all of it. The tones fade in and out over half a
// second: an abrupt start would spread energy across the spectrum.
TEST(MeasureUpmix, LfeShareAbove120Hz) {
    struct Case {
        double hz;
        // Bounds in dB, both inclusive. -0.01 dB is about 99.8 % of the energy, -60 dB a millionth
        // of it.
        double lowestDb, highestDb;
    };
    // As a lower bound it lets any figure through, -infinity too.
    const double none = -std::numeric_limits<double>::infinity();
    for (const Case& c : {Case{40, none, -60}, Case{100, none, -60}, Case{140, -0.01, 0.0}, Case{1000, -0.01, 0.0}}) {
        SCOPED_TRACE(c.hz);
        TempDir dir;
        auto set = silentSet(4);
        set[3] = sine(0.5, c.hz, 4);
        const std::size_t fade = kRate / 2;
        // The gain rises along half a cosine, 0 at the first sample and 0.5 halfway, and is
        // mirrored at the end. Of the four seconds, three keep their full level.
        for (std::size_t i = 0; i < fade; ++i) {
            const double gain =
                0.5 - 0.5 * std::cos(std::numbers::pi * static_cast<double>(i) / static_cast<double>(fade));
            set[3][i] = static_cast<int>(std::lround(set[3][i] * gain));
            set[3][set[3].size() - 1 - i] = static_cast<int>(std::lround(set[3][set[3].size() - 1 - i] * gain));
        }
        const UpmixReport report = measure(writeSet(dir, set));
        ASSERT_TRUE(report.lfeAbove120HzDb);
        EXPECT_GE(*report.lfeAbove120HzDb, c.lowestDb);
        EXPECT_LE(*report.lfeAbove120HzDb, c.highestDb);
    }
}

// A float file may hold NaN and infinity: they count as silence, and a note
// says how many there were, where the figures would otherwise read "nan".
TEST(MeasureUpmix, SamplesThatAreNotNumbersCountAsSilence) {
    TempDir dir;
    UpmixFiles files;
    const std::vector<float> tone = [] {
        // Three seconds at kRate. A step of 0.1 radian gives about 63 samples a cycle, so the peak
        // comes out very close to 0.25.
        std::vector<float> out(48000 * 3);
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = 0.25f * static_cast<float>(std::sin(0.1 * static_cast<double>(i)));
        return out;
    }();
    for (std::size_t c = 0; c < 6; ++c) {
        std::vector<float> samples = tone;
        // One bad sample in FR, two in SL and one in the source: these make up the 4 and the
        // separate counts in the note below.
        if (c == 1) samples[100] = std::numeric_limits<float>::quiet_NaN();
        if (c == 4)
            samples[7] = std::numeric_limits<float>::infinity(), samples[9] = -std::numeric_limits<float>::infinity();
        files.channels[c] = dir.file(std::string("f_") + kUpmixChannelNames[c] + ".wav");
        writeFloat(files.channels[c], 1, kRate, samples);
    }
    std::vector<float> source;
    // Each value goes in twice, once for left and once for right.
    for (float v : tone) source.push_back(v), source.push_back(v);
    // Index 1 is the right sample of the first frame.
    source[1] = std::numeric_limits<float>::quiet_NaN();
    files.sourceStereo = dir.file("source.wav");
    writeFloat(files.sourceStereo, 2, kRate, source);

    const UpmixReport report = measure(files);
    for (const ChannelMeasures& row : report.channels) {
        // Still 0.25, or -12.04 dBFS, in all six rows: an infinity taken at its value would have
        // become the peak of SL.
        EXPECT_NEAR(row.peakDbfs, 20.0 * std::log10(0.25), 0.01) << row.name;
        EXPECT_TRUE(std::isfinite(row.truePeakDbtp)) << row.name;
    }
    EXPECT_TRUE(std::isfinite(report.loudnessLufs));
    ASSERT_TRUE(report.sourceLoudnessLufs && report.loudnessDifferenceLu && report.foldDownErrorDb);
    EXPECT_TRUE(std::isfinite(*report.loudnessDifferenceLu) && std::isfinite(*report.foldDownErrorDb));
    // Matched as a whole, so the wording, the order (channels first, then the source) and leaving
    // out channels without bad samples all matter.
    const std::string note =
        "4 samples were not a finite number (NaN or infinity) and counted as silence: FR 1, SL 2, source 1.";
    EXPECT_NE(std::find(report.notes.begin(), report.notes.end(), note), report.notes.end());
}

TEST(MeasureUpmix, SurroundCorrelation) {
    struct Case {
        double sign;
        double correlation;
    };
    for (const Case& c : {Case{1, 1.0}, Case{-1, -1.0}}) {
        TempDir dir;
        auto set = silentSet(1);
        set[4] = sine(0.3, 440, 1);
        for (int s : set[4]) set[5].push_back(static_cast<int>(c.sign * s));
        // silentSet had already filled this channel with kRate zeros and the loop appended after
        // them. Without removing them the tone would start a second after the one in SL.
        set[5].erase(set[5].begin(), set[5].begin() + kRate);
        const UpmixReport report = measure(writeSet(dir, set));
        ASSERT_TRUE(report.surroundCorrelation);
        EXPECT_NEAR(*report.surroundCorrelation, c.correlation, 1e-9);
    }
    TempDir dir;
    auto set = silentSet(1);
    set[4] = sine(0.3, 440, 1);
    set[5] = sine(0.3, 440, 1, std::numbers::pi / 2);  // quadrature: uncorrelated
    // A missing figure turns into 9, far outside the tolerance, so it fails the test as a wrong
    // one does.
    EXPECT_NEAR(measure(writeSet(dir, set)).surroundCorrelation.value_or(9), 0.0, 0.01);
}

// The surrounds are read apart from the LFE; an LFE longer than they are still
// sets the length, and the silence after their end counts in the correlation.
TEST(MeasureUpmix, SurroundCorrelationCountsSilenceUpToTheLongestFile) {
    TempDir dir;
    auto set = silentSet(1);
    // Three seconds against one for the surrounds, so the LFE alone sets the length.
    set[3] = sine(0.1, 50, 3);
    set[4] = sine(0.3, 440, 1);
    set[5] = sine(0.3, 440, 1, 1.0);
    // Whole cycles of a sine have a mean of zero, and then n drops out of the formula and the
    // padding would not show. The offsets make the result depend on it; 0.3 of full scale plus
    // 6000 still fits in 16 bits.
    for (std::size_t i = 0; i < set[4].size(); ++i) set[4][i] += 6000, set[5][i] += 3000;  // means that do not vanish
    // n covers all three seconds although the loop adds up one: the silent frames add nothing to
    // the sums and count only here.
    double n = 3.0 * kRate, x = 0, y = 0, xx = 0, yy = 0, xy = 0;
    for (std::size_t i = 0; i < set[4].size(); ++i) {
        const double a = set[4][i] / 32768.0, b = set[5][i] / 32768.0;
        x += a, y += b, xx += a * a, yy += b * b, xy += a * b;
    }
    // Pearson's correlation from running sums, with the means taken out at the end.
    const double expected = (xy - x * y / n) / std::sqrt((xx - x * x / n) * (yy - y * y / n));
    const UpmixReport report = measure(writeSet(dir, set));
    EXPECT_EQ(report.frames, 3u * kRate);
    ASSERT_TRUE(report.surroundCorrelation);
    EXPECT_NEAR(*report.surroundCorrelation, expected, 1e-9);
}

// Silence leaves no LFE energy to take a share of and no variance to correlate, so these figures
// are absent, not zero or -infinity.
TEST(MeasureUpmix, WithoutSourceOrSignalFiguresAreNotAvailable) {
    TempDir dir;
    const UpmixReport report = measure(writeSet(dir, silentSet(1)));
    EXPECT_FALSE(report.sourceLoudnessLufs);
    EXPECT_FALSE(report.loudnessDifferenceLu);
    EXPECT_FALSE(report.foldDownErrorDb);
    EXPECT_FALSE(report.lfeAbove120HzDb);
    EXPECT_FALSE(report.surroundCorrelation);
    EXPECT_EQ(report.notes.size(), 3u);
    EXPECT_EQ(report.frames, kRate);
}

// Files of different lengths stay in step: the short one is silent after its end.
TEST(MeasureUpmix, ShorterFilesCountAsSilentAfterTheirEnd) {
    TempDir dir;
    auto set = silentSet(3);
    set[0] = sine(0.5, 1000, 0.5);
    // An empty file is accepted as a channel and counts as silence for the whole length.
    set[5] = silence(0);
    const UpmixReport report = measure(writeSet(dir, set));
    // The report's frames are those of the longest file, while each row keeps the length of its
    // own file.
    EXPECT_EQ(report.frames, 3u * kRate);
    EXPECT_EQ(report.channels[0].frames, kRate / 2);
    EXPECT_EQ(report.channels[5].frames, 0u);
    EXPECT_NEAR(report.channels[0].peakDbfs, -6.02, 0.01);
    const auto noted = std::find_if(report.notes.begin(), report.notes.end(), [](const std::string& note) {
        return note.find("differ in length") != std::string::npos;
    });
    EXPECT_NE(noted, report.notes.end());
}

TEST(MeasureUpmix, RefusesSetsItCannotMeasure) {
    struct Case {
        const char* what;
        // Changes one thing in a set that was just written whole, so that the refusal can come
        // from that change alone.
        std::function<void(const TempDir&, UpmixFiles&)> spoil;
        const char* expected;
    };
    const Case cases[] = {
        {"missing channel file", [](const TempDir&, UpmixFiles& f) { std::filesystem::remove(f.channels[4]); },
         "SL: couldn't open"},
        // Opening a pipe for reading would wait for a writer that never comes.
        {"pipe as a channel file",
         [](const TempDir&, UpmixFiles& f) {
             // The regular file has to go first, as mkfifo fails on a path that exists.
             std::filesystem::remove(f.channels[2]);
             // ASSERT_EQ returns from the function it stands in, which must return void: here that
             // is the lambda, and the loop goes on.
             ASSERT_EQ(mkfifo(f.channels[2].c_str(), 0600), 0);
         },
         "FC: couldn't open"},
        {"folder as a channel file",
         [](const TempDir&, UpmixFiles& f) {
             std::filesystem::remove(f.channels[0]);
             std::filesystem::create_directory(f.channels[0]);
         },
         "FL: couldn't open"},
        {"no path", [](const TempDir&, UpmixFiles& f) { f.channels[3].clear(); }, "LFE: no file given"},
        {"stereo channel file",
         [](const TempDir&, UpmixFiles& f) { writePcm(f.channels[1], 2, kRate, 16, std::vector<int>(100)); }, "FR: "},
        {"rates differ",
         [](const TempDir&, UpmixFiles& f) { writePcm(f.channels[5], 1, 44100, 16, std::vector<int>(100)); },
         "differ in sample rate"},
        {"source missing", [](const TempDir& d, UpmixFiles& f) { f.sourceStereo = d.file("none.wav"); },
         "source: couldn't open"},
        {"mono source as stereo", [](const TempDir&, UpmixFiles& f) { f.sourceStereo = f.channels[0]; },
         "a stereo source has 2"},
        {"source in another format",
         [](const TempDir& d, UpmixFiles& f) {
             f.sourceStereo = d.file("source.mp3");
             // Begins with the marker of an ID3 tag, so neither the name nor the content is that
             // of a WAV or FLAC file.
             std::ofstream(f.sourceStereo, std::ios::binary) << "ID3\x04" << std::string(200, '\0');
         },
         "WAV and FLAC files are read"},
        {"stereo file in a mono pair",
         [](const TempDir& d, UpmixFiles& f) {
             f.sourceLeft = d.file("left.wav");
             // The right file is a valid mono one, so the message has to name the left.
             f.sourceRight = f.channels[1];
             writePcm(f.sourceLeft, 2, kRate, 16, std::vector<int>(200));
         },
         "source left: "},
        {"half a source pair", [](const TempDir&, UpmixFiles& f) { f.sourceLeft = f.channels[0]; }, "both needed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case, so that no removed file or pipe carries over into the next.
        TempDir dir;
        UpmixFiles files = writeSet(dir, silentSet(0.1));
        c.spoil(dir, files);
        std::string error;
        EXPECT_FALSE(measureUpmix(files, error));
        // Only a part of the message is compared: enough to tell which file or rule was at fault.
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
}

// A source at another rate still has a loudness, but nothing to fold down against.
TEST(MeasureUpmix, SourceAtAnotherRate) {
    TempDir dir;
    UpmixFiles files = writeSet(dir, silentSet(1));
    files.sourceStereo = dir.file("source.wav");
    // One second of stereo at a constant value. Only the presence of a loudness is checked below,
    // not its size.
    writePcm(files.sourceStereo, 2, 44100, 16, std::vector<int>(2 * 44100, 1000));
    const UpmixReport report = measure(files);
    EXPECT_TRUE(report.sourceLoudnessLufs);
    EXPECT_FALSE(report.foldDownErrorDb);
    // Looks at the first note only, so the order in which notes are added matters here.
    EXPECT_NE(report.notes.front().find("44100 Hz"), std::string::npos);
}

}  // namespace
}  // namespace wexlo::testing
