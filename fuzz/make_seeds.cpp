// Writes the fuzzer's seed files: small WAV files of the layouts seen in the
// wild, well-formed and not. Usage: wexlo_wav_make_seeds <folder>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "riff_builder.h"

using namespace wexlo::testing;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const Bytes stereo16 = Words({0, 1, -1, 32767, -32768, 1000, -1000, 2});
    const Bytes mono8 = {0, 1, 127, 128, 200, 254, 255};
    const Format pcm16;
    const Format pcm8{1, 1, 8000, 8, 16};
    const Bytes fmt16 = Chunk("fmt ", FormatBody(pcm16));
    const Bytes data16 = Chunk("data", stereo16);
    const Bytes odd = Chunk("junk", {1, 2, 3});
    const Bytes info = Container("LIST", "INFO", Join({Chunk("INAM", {'t', 'o', 'n', 'e', 0}), Chunk("ISFT", {'x', 0})}));

    const std::vector<std::pair<const char*, Bytes>> seeds = {
        {"pcm16_stereo.wav", SimpleWave(pcm16, stereo16)},
        {"pcm8_mono.wav", SimpleWave(pcm8, mono8)},
        {"pcm8_stereo_odd_data.wav", SimpleWave(Format{1, 2, 22050, 8, 16}, mono8)},
        {"odd_chunk_before_fmt.wav", Riff(Join({odd, fmt16, data16}))},
        {"odd_chunk_before_data.wav", Riff(Join({fmt16, odd, data16}))},
        {"data_before_fmt.wav", Riff(Join({data16, fmt16}))},
        {"list_chunks.wav", Riff(Join({fmt16, info, data16, info}))},
        {"avi_form.wav", Container("RIFF", "AVI ", Join({Container("LIST", "hdrl", Chunk("avih", Bytes(56, 0))), fmt16, data16}))},
        {"fmt14.wav", SimpleWave(Format{1, 2, 44100, 16, 14}, stereo16)},
        {"fmt18.wav", SimpleWave(Format{1, 2, 44100, 16, 18}, stereo16)},
        {"fmt40_extensible.wav", SimpleWave(Format{0xFFFE, 2, 48000, 16, 40}, stereo16)},
        {"pcm24.wav", SimpleWave(Format{1, 1, 48000, 24, 16}, Bytes(9, 0x40))},
        {"data_streaming_length.wav", Riff(Join({fmt16, Chunk("data", stereo16, {0xFFFFFFFF})}), 0xFFFFFFFF)},
        {"data_truncated.wav", Riff(Join({fmt16, Chunk("data", stereo16, {4000})}))},
        {"fmt_longer_than_file.wav", Riff(Join({Chunk("fmt ", FormatBody(pcm16), {0x7FFFFFF0}), data16}))},
        {"chunk_past_riff_end.wav", Riff(Join({fmt16, Chunk("junk", {1, 2}, {0xFFFFFFF0}), data16}))},
        {"no_data.wav", Riff(fmt16)},
        {"not_riff.wav", Join({Bytes{'R', 'I', 'F', 'X'}, Riff(Join({fmt16, data16})), })},
    };
    for (const auto& [name, bytes] : seeds) {
        const std::string path = std::string(argv[1]) + "/" + name;
        if (!WriteBytesTo(path, bytes)) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
