// The sound files of the sound folders (WAV and Ogg Vorbis) through the sound channels: opened,
// mixed, skipped unheard (an Ogg file then counts its samples), faded and looped, then closed.
// A file that opens has a rate and a channel count the mixer takes; a step never takes more
// source samples than its rate allows; nothing the decoder took outlives the file. The first
// byte of the input: bit 0 loops the sound, bit 1 fades it after the first steps, bits 2-3 the
// unheard steps between the heard ones; the rest is the file.
#include "fuzz_support.h"

#include "sound_channel.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr u32 STEP = 512; // output samples of one audio step

[[noreturn]] void fail(const char *what) {
    std::fprintf(stderr, "sound files: %s\n", what);
    std::abort();
}

void mix_step(sound_channel *ch, bool heard) {
    static i32 cells[STEP];
    std::memset(cells, 0, sizeof cells);
    const std::int64_t before = sound_channel_position(ch);
    sound_channel_mix(ch, heard ? cells : nullptr, STEP);
    const std::int64_t after = sound_channel_position(ch);
    // At most the rate's share of source samples and two to start the interpolation; a loop
    // may start again, which moves the position back.
    const std::int64_t most = static_cast<std::int64_t>(ch->sample_rate) * STEP / 22050 + 3;
    if (after > before && after - before > most) fail("a step took more samples than its rate");
    for (i32 c : cells)
        if (c > 32768 * 4 || c < -32768 * 4) fail("a mixed sample beyond four times full scale");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz_init();
    if (size == 0) return 0;
    const u8 mode = data[0];
    const std::string path = fuzz_write("fuzz.snd", data + 1, size - 1);
    sound_channel_forget_counts();
    if (!sound_channel_open(1, path.c_str(), mode & 1, 256)) {
        if (sound_channels[1].active || sound_channels[1].decoder ||
            sound_channels[1].decoder_memory || sound_channels[1].pcm)
            fail("a refused file left the channel busy");
        return 0;
    }
    sound_channel *ch = &sound_channels[1];
    if (ch->sample_rate < static_cast<int>(SOUND_CHANNEL_RATE_MIN) ||
        ch->sample_rate > static_cast<int>(SOUND_CHANNEL_RATE_MAX) || ch->channels < 1 ||
        ch->channels > static_cast<int>(SOUND_CHANNEL_COUNT_MAX))
        fail("a file outside the mixer's rates and channel counts opened");
    const int unheard = (mode >> 2) & 3;
    for (int step = 0; step < 12 && !ch->done; ++step) {
        if (step == 4 && (mode & 2)) sound_channel_fade(1, 30);
        mix_step(ch, step % (unheard + 1) == 0);
    }
    sound_channel_close(1);
    sound_channel_forget_counts();
    return 0;
}

void fuzz_seeds(std::vector<fuzz_bytes> &out) {
    // The asset pack's own music (Ogg) and effects (WAV), as tools/sound_tool.cpp wrote them.
    for (const char *name :
         {"/sound/music/20.ogg", "/sound/effects/40.wav", "/sound/effects/41.wav"}) {
        const fuzz_bytes file = fuzz_read(std::string(KESTU_ASSET_DIR) + name);
        if (file.empty()) continue;
        for (u8 mode : {0, 1, 3, 13}) {
            fuzz_bytes f = {mode};
            f.insert(f.end(), file.begin(), file.end());
            out.push_back(f);
        }
    }
}

void fuzz_dictionary(std::vector<std::string> &out) {
    out = {"RIFF",
           "WAVE",
           "fmt ",
           "data",
           "LIST",
           "OggS",
           std::string("\x01vorbis", 7),
           std::string("\x03vorbis", 7),
           std::string("\x05vorbis", 7),
           "BCV"};
}
