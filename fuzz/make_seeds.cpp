// Writes the fuzzer's seed files: small WAV files of the layouts seen in the
// wild, well-formed and not. Usage: wexlo_wav_make_seeds <folder>

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "riff_builder.h"

using namespace wexlo::testing;

// Assembles every seed in memory from a few shared sample blocks and chunks, then writes them one
// by one into the folder named by the only argument. Exits with 2 on wrong usage and 1 on a failed
// write, so a calling script can tell the two apart.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    // Eight 16-bit words, 16 bytes or four stereo frames, including both ends of the range. The
    // ds64 values below repeat these sizes, so change them together.
    const Bytes stereo16 = Words({0, 1, -1, 32767, -32768, 1000, -1000, 2});
    // Seven bytes on purpose: the data length is odd, and read as 8-bit stereo it leaves half a
    // frame after three whole ones.
    const Bytes mono8 = {0, 1, 127, 128, 200, 254, 255};
    const Format pcm16;
    const Format pcm8{1, 1, 8000, 8, 16};
    const Bytes fmt16 = Chunk("fmt ", FormatBody(pcm16));
    const Bytes data16 = Chunk("data", stereo16);
    // RIFF chunks start on even offsets, so a reader that steps over this by its length of 3 alone
    // lands one byte short of the next chunk.
    const Bytes odd = Chunk("junk", {1, 2, 3});
    // INAM's body is five bytes, so the odd-length case also occurs inside a list.
    const Bytes info =
        Container("LIST", "INFO", Join({Chunk("INAM", {'t', 'o', 'n', 'e', 0}), Chunk("ISFT", {'x', 0})}));

    // Twelve bytes divide evenly into four 24-bit or three 32-bit samples, which lets the seeds of
    // both widths share them.
    const Bytes samples24 = {0x00, 0x00, 0x80, 0xFF, 0xFF, 0x7F, 0x01, 0x00, 0x00, 0xFF, 0xFF, 0xFF};
    const Bytes floats = {0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0xC0, 0x7F,
                          0x00, 0x00, 0x80, 0x7F, 0xCD, 0xCC, 0xCC, 0xBD};
    const Bytes doubles = {0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0x9A, 0x99, 0x99, 0x99, 0x99, 0x99, 0xB9, 0xBF};
    const Bytes codes = {0xD5, 0x55, 0xAA, 0x2A, 0xFF, 0x7F, 0x80, 0x00};
    // Extensible formats at a fixed two channels and 48000 Hz; seeds that need another layout
    // build their own Format.
    auto ext = [](std::uint16_t bits, std::uint16_t sub, std::uint16_t valid, std::uint32_t mask) {
        Format f{0xFFFE, 2, 48000, bits, 40};
        f.sub = sub;
        f.valid = valid;
        f.mask = mask;
        return f;
    };
    // The 64-bit sizes an RF64 file keeps here while its 32-bit fields hold 0xFFFFFFFF. Each goes
    // in low half first; the second is the 16 data bytes, the third their 4 frames.
    Bytes ds64;
    for (std::uint64_t v : {std::uint64_t{4 + 36 + 24 + 8 + 16}, std::uint64_t{16}, std::uint64_t{4}}) {
        Append32(ds64, static_cast<std::uint32_t>(v));
        Append32(ds64, static_cast<std::uint32_t>(v >> 32));
    }
    Append32(ds64, 1);  // one table entry
    AppendId(ds64, "LIST");
    Append32(ds64, 4);
    Append32(ds64, 0);
    // As long as a ds64 body without table entries: three 8-byte values and a 4-byte count make
    // 28.
    Bytes junkTail(28, 0);

    // A number passed after a chunk's body is the length it claims, as in 4000 for 16 bytes of
    // data. In ext_bad_guid.wav, byte 50 lies in the subformat GUID, which starts at 44 (12
    // header, 8 chunk header, 24 into the body); the format code in its first two bytes stays
    // intact.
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
        {"pcm24_stereo.wav", SimpleWave(Format{1, 2, 48000, 24}, samples24)},
        {"pcm32_mono.wav", SimpleWave(Format{1, 1, 48000, 32}, samples24)},
        {"pcm20_in_24.wav", SimpleWave(Format{1, 1, 48000, 20}, samples24)},
        {"float32.wav", Riff(Join({Chunk("fmt ", FormatBody(Format{3, 2, 44100, 32, 18})), Chunk("fact", {2, 0, 0, 0}), Chunk("data", floats)}))},
        {"float64.wav", SimpleWave(Format{3, 1, 44100, 64, 18}, doubles)},
        {"alaw.wav", SimpleWave(Format{6, 1, 8000, 8, 18}, codes)},
        {"mulaw.wav", SimpleWave(Format{7, 2, 8000, 8, 18}, codes)},
        {"ima_adpcm.wav", SimpleWave(Format{0x11, 1, 8000, 4, 20}, codes)},
        {"ext_pcm24_valid20.wav", Riff(Join({Chunk("JUNK", junkTail), Chunk("fmt ", FormatBody(ext(24, 1, 20, 0x3))), Chunk("data", samples24)}))},
        {"ext_pcm16_6ch.wav", SimpleWave([] { Format f{0xFFFE, 6, 48000, 16, 40}; f.mask = 0x60F; return f; }(), stereo16)},
        {"ext_float32.wav", SimpleWave(ext(32, 3, 32, 0), floats)},
        {"ext_float64.wav", SimpleWave(ext(64, 3, 64, 0), doubles)},
        {"ext_alaw.wav", SimpleWave([] { Format f{0xFFFE, 1, 8000, 8, 40}; f.sub = 6; return f; }(), codes)},
        {"ext_bad_guid.wav", [&] { Bytes b = SimpleWave(ext(16, 1, 16, 3), stereo16); b[50] = 0x42; return b; }()},
        {"ext_short.wav", SimpleWave(Format{0xFFFE, 2, 48000, 16, 24}, stereo16)},
        {"rf64.wav", Container("RF64", "WAVE", Join({Chunk("ds64", ds64), Chunk("fmt ", FormatBody(pcm16)), Chunk("data", stereo16, {0xFFFFFFFF}), Chunk("LIST", {0, 0, 0, 0})}), 0xFFFFFFFF)},
        {"rf64_no_ds64.wav", Container("RF64", "WAVE", Join({fmt16, Chunk("data", stereo16, {0xFFFFFFFF})}), 0xFFFFFFFF)},
        {"not_riff.wav", Join({Bytes{'R', 'I', 'F', 'X'}, Riff(Join({fmt16, data16})), })},
    };
    for (const auto& [name, bytes] : seeds) {
        const std::string path = std::string(argv[1]) + "/" + name;
        // The first failure ends the run; seeds written before it stay in the folder.
        if (!WriteBytesTo(path, bytes)) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
