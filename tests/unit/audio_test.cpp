// The audio step: pacing against the clock, blocks and the ring, the host queue's cap, the WAV
// capture and its header, and the mix of the OPL2, DMA samples and sound channels, measured
// on the produced samples.
#include "audio.h"
#include "ports.h"
#include "sound_channel.h"
#include "sound_chips.h"

#include "process_state.h"
#include "sdl_host.h"
#include "sound_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace {

constexpr u32 T0 = 10000; // the machine clock at boot, ms

// A host queue that records what it is given.
std::vector<i16> queued;
std::vector<u32> block_sizes;
u32 fake_queued_bytes_value = 0;
u32 fake_queued_bytes() {
    return fake_queued_bytes_value;
}
void fake_queue(const i16 *samples, u32 bytes) {
    queued.insert(queued.end(), samples, samples + bytes / 2);
    block_sizes.push_back(bytes / 2);
}
const audio_queue_ops fake_ops = {fake_queued_bytes, fake_queue};

u32 get32(const u8 *p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<u32>(p[3]) << 24);
}

std::vector<u8> read_file(const std::string &path) {
    std::vector<u8> b;
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) return b;
    int c;
    while ((c = std::fgetc(f)) != EOF) b.push_back(static_cast<u8>(c));
    std::fclose(f);
    return b;
}

std::vector<u8> wav_bytes(u32 rate, int value, int n) {
    std::vector<u8> b;
    auto put16 = [&](u32 v) {
        b.push_back(static_cast<u8>(v));
        b.push_back(static_cast<u8>(v >> 8));
    };
    auto put32 = [&](u32 v) {
        put16(v & 0xFFFF);
        put16(v >> 16);
    };
    auto id = [&](const char *s) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<u8>(s[i]));
    };
    id("RIFF");
    put32(36 + 2u * n);
    id("WAVE");
    id("fmt ");
    put32(16);
    put16(1);
    put16(1);
    put32(rate);
    put32(rate * 2);
    put16(2);
    put16(16);
    id("data");
    put32(2u * n);
    for (int i = 0; i < n; ++i) put16(static_cast<u16>(value));
    return b;
}

class AudioTest : public ::testing::Test {
  protected:
    std::string wav_path;
    std::vector<std::string> files;
    kestu_test::kept_values as_found; // the DSP, whose running block would outlive the test

    void SetUp() override {
        as_found.keep(sb_dsp);
        wav_path = sound_test_path("capture.wav");
        setenv("KESTU_NO_AUDIO", "1", 1);
        setenv("KESTU_WAV", wav_path.c_str(), 1);
        opl_reset();
        sb_dsp_reset();
        std::memset(dma_channels, 0, sizeof dma_channels);
        std::memset(mix_ring, 0, sizeof mix_ring);
        audio_boot_at(T0);
        unsetenv("KESTU_WAV");
        queued.clear();
        block_sizes.clear();
        fake_queued_bytes_value = 0;
        audio_queue = &fake_ops;
    }
    void TearDown() override {
        audio_queue = nullptr;
        audio_shutdown();
        for (int c = 0; c < SOUND_CHANNELS; ++c) sound_channel_close(c);
        std::remove(wav_path.c_str());
        for (const std::string &f : files) std::remove(f.c_str());
        as_found.restore();
    }
    std::string write_file(const std::vector<u8> &b) {
        const std::string path = sound_test_path("source" + std::to_string(files.size()) + ".wav");
        std::FILE *f = std::fopen(path.c_str(), "wb");
        std::fwrite(b.data(), 1, b.size(), f);
        std::fclose(f);
        files.push_back(path);
        return path;
    }
};

// Channel 0 as a plain sine: the carrier at attack 15, sustain 0, the modulator silent.
void opl_program_tone(int ch, int fnum, int block) {
    const int slot = opl_slot_base[ch] + 3;
    opl_write(static_cast<u8>(0x20 + slot), 0x21);
    opl_write(static_cast<u8>(0x60 + slot), 0xF0);
    opl_write(static_cast<u8>(0xA0 + ch), static_cast<u8>(fnum));
    opl_write(static_cast<u8>(0xB0 + ch), static_cast<u8>(0x20 | (block << 2) | (fnum >> 8)));
}

double measured_hz(const std::vector<i16> &s, std::size_t from) {
    long first = -1, last = -1, count = 0;
    for (std::size_t i = from + 1; i < s.size(); ++i) {
        if (s[i - 1] <= 0 && s[i] > 0) {
            if (first < 0) first = static_cast<long>(i);
            last = static_cast<long>(i);
            ++count;
        }
    }
    return count < 2 ? 0 : (count - 1) * 22050.0 / static_cast<double>(last - first);
}

// The share of the signal's power at one frequency (a single DFT bin).
double share_at(const std::vector<i16> &s, double hz) {
    double re = 0, im = 0, total = 0;
    const double n = static_cast<double>(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double a = 2 * 3.14159265358979323846 * hz * static_cast<double>(i) / 22050.0;
        re += s[i] * std::cos(a);
        im -= s[i] * std::sin(a);
        total += static_cast<double>(s[i]) * s[i];
    }
    return total == 0 ? 0 : 2 * (re * re + im * im) / (n * n) / (total / n);
}

int peak(const std::vector<i16> &s, std::size_t from) {
    int p = 0;
    for (std::size_t i = from; i < s.size(); ++i) p = std::max(p, std::abs(static_cast<int>(s[i])));
    return p;
}

TEST_F(AudioTest, PacingAgainstTheClock) {
    audio_step(T0);
    EXPECT_EQ(mix_samples_done, 1837u) << "83 ms of lead at the first step";
    audio_step(T0);
    EXPECT_EQ(mix_samples_done, 1837u) << "nothing more in the same millisecond";
    audio_step(T0 + 1);
    EXPECT_EQ(mix_samples_done, 1837u + 22);
    audio_step(T0 + 1000);
    EXPECT_EQ(mix_samples_done, 1837u + 22050);
    EXPECT_EQ(queued.size(), mix_samples_done);
    for (u32 n : block_sizes) EXPECT_LE(n, 1024u);
}

TEST_F(AudioTest, AChainedProgramsBootContinuesTheStream) {
    audio_step(T0 + 100);
    const std::uint64_t done = mix_samples_done;
    audio_boot_at(T0 + 200);
    EXPECT_EQ(audio_start_ms, T0);
    EXPECT_EQ(mix_samples_done, done);
    EXPECT_EQ(audio_output_on(), 1) << "the capture is still open";
}

TEST_F(AudioTest, ABacklogOfMoreThanASecondIsSkipped) {
    audio_step(T0);
    audio_step(T0 + 5000);
    EXPECT_EQ(mix_samples_done, 5000u * 22050 / 1000 + 1837);
    EXPECT_EQ(queued.size(), 1837u + 1837u) << "only the lead is produced after the skip";
}

TEST_F(AudioTest, BlocksStopAtTheRingsEnd) {
    audio_step(T0);
    mix_samples_done = 44000;
    block_sizes.clear();
    audio_step(T0 + 1922); // due 42380, target 44217
    EXPECT_EQ(block_sizes, (std::vector<u32>{100, 117}));
}

TEST_F(AudioTest, QueueCap) {
    fake_queued_bytes_value = 88200;
    audio_step(T0);
    EXPECT_TRUE(queued.empty()) << "two seconds queued: the blocks are dropped";
    EXPECT_EQ(mix_samples_done, 1837u) << "but the mix goes on";
    fake_queued_bytes_value = 88199;
    audio_step(T0 + 10);
    EXPECT_EQ(queued.size(), 220u);
}

TEST_F(AudioTest, ClampsAndClearsTheRing) {
    mix_ring[0] = 40000;
    mix_ring[1] = -40000;
    mix_ring[2] = 1234;
    audio_step(T0);
    ASSERT_GE(queued.size(), 3u);
    EXPECT_EQ(queued[0], 32767);
    EXPECT_EQ(queued[1], -32768);
    EXPECT_EQ(queued[2], 1234);
    EXPECT_EQ(mix_ring[0], 0);
    EXPECT_EQ(mix_ring[2], 0);
}

TEST_F(AudioTest, OplToneInTheCapture) {
    opl_program_tone(0, 0x244, 4); // 440 Hz
    audio_step(T0);
    audio_step(T0 + 1000);
    audio_shutdown();
    const std::vector<u8> wav = read_file(wav_path);
    ASSERT_EQ(wav.size(), 44u + 2 * (1837u + 22050));
    std::vector<i16> s;
    for (std::size_t i = 44; i + 1 < wav.size(); i += 2)
        s.push_back(static_cast<i16>(wav[i] | (wav[i + 1] << 8)));
    EXPECT_NEAR(measured_hz(s, 0), 440.0, 1.0);
    // A full-level operator is mixed x 4000.
    EXPECT_NEAR(peak(s, 0), 4000, 10);
}

TEST_F(AudioTest, FeedbackAndAdditiveConnection) {
    // Modulator alone at full level, additive: the channel is the sum of both operators.
    opl_program_tone(0, 0x244, 4);
    opl_write(0x20, 0x21);
    opl_write(0x60, 0xF0);
    opl_write(0xC0, 0x01); // additive, no feedback
    audio_step(T0);
    EXPECT_NEAR(peak(queued, 100), 8000, 20) << "two sines in phase";
    // Feedback bends the modulator's own wave: with the carrier 47 dB down the output is
    // nearly the modulator alone, a pure 440 Hz sine without feedback and rich in harmonics
    // with feedback 7.
    opl_write(0x43, 0x3F);
    auto fundamental_share = [](u32 now) {
        queued.clear();
        audio_step(now);
        return share_at(queued, 440.0);
    };
    EXPECT_GT(fundamental_share(T0 + 100), 0.99);
    opl_write(0xC0, 0x0F);
    EXPECT_LT(fundamental_share(T0 + 200), 0.9);
}

TEST_F(AudioTest, TremoloDepthFromRegisterBD) {
    // The tremolo oscillator runs at 3.7 Hz; over one of its periods the level of a tremolo
    // operator swings by the depth: 1 dB, or 4.8 dB with bit 7 of register BDh.
    struct row {
        u8 bd;
        double depth_db;
    };
    u32 now = T0;
    for (const row r : {row{0x00, 1.0}, row{0x80, 4.8}}) {
        opl_reset();
        opl_program_tone(0, 0x244, 4);
        opl_write(0x23, 0xA1); // the carrier's tremolo bit
        opl_write(0xBD, r.bd);
        queued.clear();
        now += 2000; // after the gap only the lead is produced, then 300 ms
        audio_step(now);
        now += 300;
        audio_step(now);
        ASSERT_GE(queued.size(), 5960u);
        int loudest = 0, softest = 1 << 20;
        for (std::size_t at = 0; at + 50 <= 5960; at += 50) {
            int p = 0;
            for (std::size_t i = at; i < at + 50; ++i)
                p = std::max(p, std::abs(static_cast<int>(queued[i])));
            loudest = std::max(loudest, p);
            softest = std::min(softest, p);
        }
        EXPECT_NEAR(20 * std::log10(static_cast<double>(loudest) / softest), r.depth_db, 0.15)
            << "register BDh " << int(r.bd);
    }
}

TEST_F(AudioTest, BassDrumCountsTwiceInRhythmMode) {
    opl_program_tone(6, 0x244, 4);
    audio_step(T0);
    EXPECT_NEAR(peak(queued, 100), 4000, 10);
    queued.clear();
    opl_write(0xBD, 0x20); // rhythm mode, no instrument keyed
    audio_step(T0 + 100);
    EXPECT_NEAR(peak(queued, 100), 8000, 20);
}

TEST_F(AudioTest, RhythmMelodicChannelsStopAtSix) {
    // A tone keyed on channel 8 is the tom-tom and cymbal in rhythm mode: its modulator is
    // silent, its carrier plays as the cymbal, times the noise, so the pitch is gone.
    opl_program_tone(8, 0x244, 4);
    opl_write(0xBD, 0x20);
    audio_step(T0);
    int sign_changes = 0;
    for (std::size_t i = 1; i < queued.size(); ++i)
        sign_changes += (queued[i - 1] < 0) != (queued[i] < 0);
    EXPECT_GT(sign_changes, 200) << "noise, not a 440 Hz tone (about 73 changes)";
}

TEST_F(AudioTest, DmaSamplesArePlayedWhereTheMixStands) {
    audio_step(T0); // 1837 samples out
    std::memset(dos_memory + 0x30000, 0xA0, 100);
    dma_channels[1].page = 3;
    dma_channels[1].base_count = 99;
    dma_channels[1].mode = 0x49;
    sb_dsp.rate = 22050;
    sb_dma_block_at(100, T0);
    queued.clear();
    audio_step(T0 + 10);
    ASSERT_GE(queued.size(), 101u);
    EXPECT_EQ(queued[0], 0xA0 * 128 - 16384);
    EXPECT_EQ(queued[99], 0xA0 * 128 - 16384);
    EXPECT_EQ(queued[100], 0);
}

TEST_F(AudioTest, ChannelsMixTwoSourcesWithAFade) {
    // A: 22050 Hz at 0.5, volume 256, fading over 50 ms (1102 samples).
    // B: 11025 Hz at 0.25, volume 128: 0.25 x 0.5 x 32767 = 4095.875, rounded 4096.
    ASSERT_EQ(sound_channel_open(1, write_file(wav_bytes(22050, 16384, 30000)).c_str(), 0, 256), 1);
    ASSERT_EQ(sound_channel_open(2, write_file(wav_bytes(11025, 8192, 30000)).c_str(), 0, 128), 1);
    sound_channel_fade(1, 50);
    audio_step(T0);
    ASSERT_EQ(queued.size(), 1837u);
    for (int i : {0, 1, 300, 551, 1000, 1101}) {
        const double a = 0.5 * 32767 * (1102 - i) / 1102.0;
        EXPECT_NEAR(queued[i], a + 4096, 1.0) << "sample " << i;
    }
    for (int i : {1102, 1500, 1836}) EXPECT_EQ(queued[i], 4096) << "sample " << i;
    EXPECT_EQ(sound_channels[1].active, 0) << "the faded channel is closed";
    EXPECT_EQ(sound_channels[2].active, 1);

    // A paused channel is skipped and keeps its place.
    sound_channels[2].paused = 1;
    const std::int64_t position = sound_channels[2].pcm_position;
    queued.clear();
    audio_step(T0 + 10);
    for (i16 v : queued) ASSERT_EQ(v, 0);
    EXPECT_EQ(sound_channels[2].pcm_position, position);
}

// What the audio steps leave that anything reads later: the chip's channels and oscillators (its
// pending phase steps added), the mix's count and each sound channel's place.
struct unheard_state {
    opl_channel chip[9];
    double tremolo, vibrato;
    u32 noise;
    std::uint64_t done;
    struct channel_place {
        int active, done, fade_remaining, primed, buffered, buffer_index, counted;
        std::int64_t pcm_position, delivered;
        u32 phase;
        float previous, next;
        bool operator==(const channel_place &) const = default;
    } channels[SOUND_CHANNELS];
};

unheard_state unheard_state_now() {
    opl_settle_phases();
    unheard_state s{};
    std::memcpy(s.chip, opl_channels, sizeof s.chip);
    s.tremolo = opl_tremolo_phase;
    s.vibrato = opl_vibrato_phase;
    s.noise = opl_noise_seed;
    s.done = mix_samples_done;
    for (int c = 0; c < SOUND_CHANNELS; ++c) {
        const sound_channel &ch = sound_channels[c];
        s.channels[c] = {ch.active,    ch.done,         ch.fade_remaining, ch.primed,
                         ch.buffered,  ch.buffer_index, ch.counted,        ch.pcm_position,
                         ch.delivered, ch.phase,        ch.previous,       ch.next};
    }
    return s;
}

bool operator==(const unheard_state &a, const unheard_state &b) {
    if (std::memcmp(a.chip, b.chip, sizeof a.chip) != 0) return false;
    for (int c = 0; c < SOUND_CHANNELS; ++c)
        if (!(a.channels[c] == b.channels[c])) return false;
    return a.tremolo == b.tremolo && a.vibrato == b.vibrato && a.noise == b.noise &&
           a.done == b.done;
}

TEST_F(AudioTest, UnheardStepsOverASpanLeaveWhatStepsEveryMillisecondLeave) {
    audio_queue = nullptr;
    audio_shutdown();
    audio_boot_at(T0); // no capture, no device: nobody hears
    ASSERT_TRUE(audio_steps_can_wait());
    const std::string looping = write_file(wav_bytes(11025, 8192, 3000));
    const std::string fading = write_file(wav_bytes(22050, 16384, 30000));
    const std::string ending = write_file(wav_bytes(44100, 4000, 9000)); // 102 ms
    // Both runs: the same sounds started and changed at the same milliseconds, between steps.
    // The tone's note is released at 300 ms and falls silent within a later span; a rhythm
    // section sounds from 900 ms on.
    auto run = [&](const std::vector<u32> &steps) {
        opl_reset();
        for (int c = 0; c < SOUND_CHANNELS; ++c) sound_channel_close(c);
        audio_shutdown();
        audio_boot_at(T0);
        std::vector<unheard_state> at;
        for (u32 ms : steps) {
            if (ms == 0) {
                opl_program_tone(0, 0x244, 4);
                opl_write(0x80, 0x0A); // the release rates of the modulator and the carrier
                opl_write(0x83, 0x0A);
                sound_channel_open(0, looping.c_str(), 1, 200);
                sound_channel_open(1, fading.c_str(), 0, 256);
                sound_channel_open(2, ending.c_str(), 0, 100);
            }
            if (ms == 100) sound_channel_fade(1, 350);
            if (ms == 300) opl_write(0xB0, 0x12); // key off
            if (ms == 900) opl_write(0xBD, 0x3F);
            audio_step(T0 + ms);
            at.push_back(unheard_state_now());
        }
        return at;
    };
    std::vector<u32> every, spans;
    for (u32 ms = 0; ms <= 1600; ++ms) every.push_back(ms);
    // Spans of 1 to 600 ms. A change comes between two steps, as an interrupt comes after the
    // owed steps are made.
    for (u32 ms :
         {0u, 1u, 2u, 9u, 99u, 100u, 101u, 157u, 299u, 300u, 301u, 899u, 900u, 1500u, 1600u})
        spans.push_back(ms);
    const std::vector<unheard_state> by_ms = run(every);
    EXPECT_NE(by_ms[300].chip[0].op[1].state, OPL_OFF);
    EXPECT_EQ(by_ms[899].chip[0].op[0].state, OPL_OFF) << "the note fell silent";
    EXPECT_EQ(by_ms[899].chip[0].op[1].state, OPL_OFF);
    EXPECT_EQ(sound_channels[1].active, 0) << "the fade ran out";
    EXPECT_EQ(sound_channels[2].active, 0) << "the sound ended";
    EXPECT_EQ(sound_channels[0].active, 1);
    const std::vector<unheard_state> by_span = run(spans);
    for (size_t i = 0; i < spans.size(); ++i)
        EXPECT_TRUE(by_span[i] == by_ms[spans[i]]) << "after the step at " << spans[i] << " ms";
}

TEST_F(AudioTest, WavHeaderFollowsTheCapture) {
    audio_step(T0);
    audio_step(T0 + 1000); // 23887 samples: the header was rewritten at the second's block
    std::vector<u8> wav = read_file(wav_path);
    const u32 in_header = get32(wav.data() + 40) / 2;
    EXPECT_GE(in_header, 22050u);
    EXPECT_LT(in_header, 22050u + 1024);
    audio_shutdown();
    wav = read_file(wav_path);
    ASSERT_EQ(wav.size(), 44u + 2 * 23887);
    EXPECT_EQ(std::memcmp(wav.data(), "RIFF", 4), 0);
    EXPECT_EQ(get32(wav.data() + 4), 36u + 2 * 23887);
    EXPECT_EQ(std::memcmp(wav.data() + 8, "WAVEfmt ", 8), 0);
    EXPECT_EQ(get32(wav.data() + 16), 16u);
    EXPECT_EQ(get32(wav.data() + 20), 0x00010001u); // PCM, mono
    EXPECT_EQ(get32(wav.data() + 24), 22050u);
    EXPECT_EQ(get32(wav.data() + 28), 44100u);
    EXPECT_EQ(get32(wav.data() + 32), 0x00100002u); // block align 2, 16 bits
    EXPECT_EQ(std::memcmp(wav.data() + 36, "data", 4), 0);
    EXPECT_EQ(get32(wav.data() + 40), 2u * 23887);
}

TEST_F(AudioTest, WavHeaderIsCompleteWhenTheProcessExits) {
    const std::string path = sound_test_path("exit.wav");
    EXPECT_EXIT(
        {
            audio_shutdown();
            setenv("KESTU_WAV", path.c_str(), 1);
            audio_boot_at(T0);
            audio_step(T0); // under a second: no boundary crossed
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    const std::vector<u8> wav = read_file(path);
    std::remove(path.c_str());
    ASSERT_EQ(wav.size(), 44u + 2 * 1837);
    EXPECT_EQ(get32(wav.data() + 40), 2u * 1837);
    EXPECT_EQ(get32(wav.data() + 4), 36u + 2 * 1837);
}

// A capture cut short by a file-size limit (as by a full disk) ends in one line that says how
// far it got and why, and its header counts just the samples in the file.
TEST_F(AudioTest, ACaptureCutShortSaysSoAndItsHeaderMatchesTheFile) {
    const std::string path = sound_test_path("limited.wav");
    const auto capture_under_a_limit = [&path] {
        audio_shutdown();
        std::signal(SIGXFSZ, SIG_IGN); // as both programs do as they start
        rlimit limit{};
        limit.rlim_cur = limit.rlim_max = 10000;
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) std::exit(98);
        setenv("KESTU_WAV", path.c_str(), 1);
        audio_boot_at(T0);
        audio_step(T0 + 2000);
        audio_step(T0 + 3000);
        audio_shutdown();
        std::exit(0);
    };
    EXPECT_EXIT(
        capture_under_a_limit(), ::testing::ExitedWithCode(0),
        "^kestu: the sound capture .*limited\\.wav that KESTU_WAV names ends after 0\\.2 seconds: "
        "File too large; the "
        "file holds the sound written until then\n$");
    const std::vector<u8> wav = read_file(path);
    std::remove(path.c_str());
    ASSERT_EQ(wav.size(), 10000u);
    EXPECT_EQ(get32(wav.data() + 40), 10000u - 44);
    EXPECT_EQ(get32(wav.data() + 4), 10000u - 8);
}

TEST_F(AudioTest, UnwritableCaptureIsReported) {
    audio_shutdown();
    setenv("KESTU_WAV", "/nonexistent/kestu/capture.wav", 1);
    testing::internal::CaptureStderr();
    audio_boot_at(T0);
    const std::string err = testing::internal::GetCapturedStderr();
    unsetenv("KESTU_WAV");
    EXPECT_EQ(err, "kestu: cannot write /nonexistent/kestu/capture.wav, the sound capture that "
                   "KESTU_WAV names: No such file or directory\n");
    EXPECT_EQ(audio_output_on(), 0);
}

} // namespace

namespace {

// A device is asked of SDL (its dummy driver: a device without a sound card) unless
// KESTU_NO_AUDIO is set or an AI trial runs, which nobody listens to. Without a device SDL's
// sound is not even started, so that a machine without a sound card says nothing of it; the
// sound is mixed all the same.
TEST(AudioDeviceTest, BootOpensADeviceInQueueModeUnlessSwitchedOffOrATrialRuns) {
    kestu_test::kept_values as_found;
    as_found.set_environment("SDL_AUDIODRIVER", "dummy");
    as_found.set_environment("KESTU_WAV", nullptr);
    struct row {
        const char *no_audio;
        const char *trial;
        bool device;
    };
    const row rows[] = {
        {nullptr, nullptr, true}, {"1", nullptr, false}, {nullptr, "1", false},
        {"1", "1", false},        {nullptr, "0", true},  {nullptr, "", true},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(std::string("KESTU_NO_AUDIO=") + (r.no_audio ? r.no_audio : "(unset)") +
                     " KESTU_AI_TRIAL=" + (r.trial ? r.trial : "(unset)"));
        as_found.set_environment("KESTU_NO_AUDIO", r.no_audio);
        as_found.set_environment("KESTU_AI_TRIAL", r.trial);
        audio_boot_at(T0);
        EXPECT_EQ(audio_output_on(), r.device ? 1 : 0);
        EXPECT_EQ(audio_queue != nullptr, r.device);
        EXPECT_EQ(kestu_test::sdl_sound_started(), r.device);
        if (r.device && audio_queue) {
            const u32 before = audio_queue->queued_bytes();
            audio_step(T0);
            EXPECT_GT(audio_queue->queued_bytes(), before) << "the lead's 1837 samples were queued";
        } else {
            audio_step(T0);
        }
        EXPECT_EQ(mix_samples_done, 1837u) << "mixed all the same";
        audio_shutdown();
        EXPECT_EQ(audio_output_on(), 0);
        EXPECT_EQ(audio_queue, nullptr);
        EXPECT_FALSE(kestu_test::sdl_sound_started());
    }
}

} // namespace
