// The sound channels: WAV decoding and its refusals, the Ogg path's refusals, looping, fades
// and the resampling mix at 22050 Hz.
//
// The project has no Vorbis encoder. The Ogg tests build the smallest valid stream by hand:
// headers with one trivial codebook and floor type 1, and audio packets whose floors are all
// unused, so the stream decodes to silence of an exact length. That checks the stream's length,
// its end and its loop, but not the decoded values; Ogg streams with real sound are left to
// files from the asset pack.
#include "sound_channel.h"

#include "sound_test_support.h"
#include "vorbis_memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using bytes = std::vector<u8>;

void put16(bytes &b, u32 v) {
    b.push_back(static_cast<u8>(v));
    b.push_back(static_cast<u8>(v >> 8));
}
void put32(bytes &b, u32 v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}
void put_id(bytes &b, const char *id) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<u8>(id[i]));
}

bytes fmt_chunk(u16 format, u16 channels, u32 rate, u16 bits) {
    bytes b;
    put_id(b, "fmt ");
    put32(b, 16);
    put16(b, format);
    put16(b, channels);
    put32(b, rate);
    put32(b, rate * channels * bits / 8);
    put16(b, static_cast<u16>(channels * bits / 8));
    put16(b, bits);
    return b;
}

bytes chunk(const char *id, const bytes &data, u32 claimed_size) {
    bytes b;
    put_id(b, id);
    put32(b, claimed_size);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

bytes riff(std::initializer_list<bytes> chunks) {
    bytes body;
    for (const bytes &c : chunks) body.insert(body.end(), c.begin(), c.end());
    bytes b;
    put_id(b, "RIFF");
    put32(b, static_cast<u32>(body.size() + 4));
    put_id(b, "WAVE");
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

bytes pcm16(std::initializer_list<int> samples) {
    bytes b;
    for (int s : samples) put16(b, static_cast<u16>(s));
    return b;
}

// A mono 16-bit WAV of n samples of one value at a rate.
bytes constant_wav(u32 rate, int value, int n) {
    bytes data;
    for (int i = 0; i < n; ++i) put16(data, static_cast<u16>(value));
    return riff({fmt_chunk(1, 1, rate, 16), chunk("data", data, static_cast<u32>(data.size()))});
}

// ---- A silent Ogg Vorbis stream, built bit by bit --------------------------------------------

struct bit_writer {
    bytes out;
    int bit = 0;
    void put(u32 value, int n) { // least significant bit first, as Vorbis packs
        for (int i = 0; i < n; ++i) {
            if (bit == 0) out.push_back(0);
            if ((value >> i) & 1) out.back() = static_cast<u8>(out.back() | (1 << bit));
            bit = (bit + 1) & 7;
        }
    }
    void put_text(const char *s) {
        for (; *s; ++s) put(static_cast<u8>(*s), 8);
    }
};

u32 ogg_crc(const bytes &b) {
    u32 crc = 0;
    for (u8 byte : b) {
        crc ^= static_cast<u32>(byte) << 24;
        for (int k = 0; k < 8; ++k) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

bytes ogg_page(u8 flags, std::uint64_t granule, u32 sequence, const std::vector<bytes> &packets) {
    bytes b;
    put_id(b, "OggS");
    b.push_back(0);
    b.push_back(flags);
    put32(b, static_cast<u32>(granule));
    put32(b, static_cast<u32>(granule >> 32));
    put32(b, 0x4B455354); // stream serial number
    put32(b, sequence);
    put32(b, 0); // CRC, filled in below
    bytes lacing, body;
    for (const bytes &p : packets) {
        std::size_t n = p.size();
        while (n >= 255) {
            lacing.push_back(255);
            n -= 255;
        }
        lacing.push_back(static_cast<u8>(n));
        body.insert(body.end(), p.begin(), p.end());
    }
    b.push_back(static_cast<u8>(lacing.size()));
    b.insert(b.end(), lacing.begin(), lacing.end());
    b.insert(b.end(), body.begin(), body.end());
    const u32 crc = ogg_crc(b);
    for (int i = 0; i < 4; ++i) b[22 + i] = static_cast<u8>(crc >> (8 * i));
    return b;
}

// Blocks of 256 samples: every audio packet after the first adds 128 samples a channel.
// The last page's granule position states the stream's length.
bytes silent_ogg(int channels, u32 rate, int audio_packets, std::uint64_t last_granule,
                 bool end_flag = true) {
    bit_writer id;
    id.put(1, 8);
    id.put_text("vorbis");
    id.put(0, 32);
    id.put(static_cast<u32>(channels), 8);
    id.put(rate, 32);
    id.put(0, 32);
    id.put(0, 32);
    id.put(0, 32);
    id.put(0x88, 8); // both block sizes 2^8
    id.put(1, 8);    // framing

    bit_writer comment;
    comment.put(3, 8);
    comment.put_text("vorbis");
    comment.put(5, 32);
    comment.put_text("kestu");
    comment.put(0, 32);
    comment.put(1, 8);

    bit_writer setup;
    setup.put(5, 8);
    setup.put_text("vorbis");
    setup.put(0, 8); // one codebook: 1 dimension, 2 entries of length 1, no lookup
    setup.put(0x564342, 24);
    setup.put(1, 16);
    setup.put(2, 24);
    setup.put(0, 1);
    setup.put(0, 1);
    setup.put(0, 5);
    setup.put(0, 5);
    setup.put(0, 4);
    setup.put(0, 6); // one time-domain transform, 0
    setup.put(0, 16);
    setup.put(0, 6); // one floor of type 1 without partitions
    setup.put(1, 16);
    setup.put(0, 5);
    setup.put(0, 2);
    setup.put(7, 4);
    setup.put(0, 6); // one residue of type 0 that codes nothing
    setup.put(0, 16);
    setup.put(0, 24);
    setup.put(0, 24);
    setup.put(0, 24);
    setup.put(0, 6);
    setup.put(0, 8);
    setup.put(0, 3);
    setup.put(0, 1);
    setup.put(0, 6); // one mapping, one submap, no coupling
    setup.put(0, 16);
    setup.put(0, 1);
    setup.put(0, 1);
    setup.put(0, 2);
    setup.put(0, 8);
    setup.put(0, 8);
    setup.put(0, 8);
    setup.put(0, 6); // one mode: short block, mapping 0
    setup.put(0, 1);
    setup.put(0, 16);
    setup.put(0, 16);
    setup.put(0, 8);
    setup.put(1, 1); // framing

    bytes file = ogg_page(0x02, 0, 0, {id.out});
    const bytes comment_page = ogg_page(0, 0, 1, {comment.out});
    const bytes setup_page = ogg_page(0, 0, 2, {setup.out});
    file.insert(file.end(), comment_page.begin(), comment_page.end());
    file.insert(file.end(), setup_page.begin(), setup_page.end());
    // Audio: one byte a packet, its bits 0 (an audio packet) and 0 (floor unused) per channel.
    u32 sequence = 3;
    int written = 0;
    while (written < audio_packets) {
        const int n = std::min(audio_packets - written, 50);
        written += n;
        const bool last = written == audio_packets;
        const std::uint64_t granule =
            last ? last_granule : static_cast<std::uint64_t>(written - 1) * 128;
        const bytes page = ogg_page(last && end_flag ? 0x04 : 0, granule, sequence++,
                                    std::vector<bytes>(static_cast<std::size_t>(n), bytes{0}));
        file.insert(file.end(), page.begin(), page.end());
    }
    return file;
}

class SoundChannelTest : public ::testing::Test {
  protected:
    std::vector<std::string> files;
    void TearDown() override {
        for (int c = 0; c < SOUND_CHANNELS; ++c) sound_channel_close(c);
        for (const std::string &f : files) std::remove(f.c_str());
    }
    std::string write_file(const bytes &b) {
        const std::string path = sound_test_path("sound" + std::to_string(files.size()) + ".wav");
        std::FILE *f = std::fopen(path.c_str(), "wb");
        EXPECT_NE(f, nullptr);
        if (f) {
            if (!b.empty()) std::fwrite(b.data(), 1, b.size(), f);
            std::fclose(f);
        }
        files.push_back(path);
        return path;
    }
    // Opens the bytes on channel 1.
    int open(const bytes &b, int loop = 0) {
        return sound_channel_open(1, write_file(b).c_str(), loop, 256);
    }
    std::vector<float> all_samples(int channel, int limit = 100000) {
        std::vector<float> out;
        float s;
        while (static_cast<int>(out.size()) < limit &&
               sound_channel_next_sample(&sound_channels[channel], &s))
            out.push_back(s);
        return out;
    }
    std::vector<i32> mix(int channel, u32 n) {
        std::vector<i32> cells(n);
        sound_channel_mix(&sound_channels[channel], cells.data(), n);
        return cells;
    }
};

TEST_F(SoundChannelTest, WavMixDownToMono) {
    struct row {
        const char *name;
        u16 channels, bits;
        bytes data;
        std::vector<float> want;
    };
    const row rows[] = {
        {"mono 16-bit",
         1,
         16,
         pcm16({0, 16384, -32768, 32767}),
         {0.0f, 0.5f, -1.0f, 32767 / 32768.0f}},
        {"stereo 8-bit 0 and 255", 2, 8, bytes{0, 255, 128, 128}, {-128 / 32768.0f, 0.0f}},
        {"three 16-bit channels 1, 1, 0 truncate",
         3,
         16,
         pcm16({1, 1, 0, -1, -1, 0}),
         {0.0f, 0.0f}},
        {"stereo 16-bit",
         2,
         16,
         pcm16({1000, 3000, -1000, -2001}),
         {2000 / 32768.0f, -1500 / 32768.0f}},
        {"partial trailing frame ignored", 2, 16, pcm16({100, 300, 5}), {200 / 32768.0f}},
    };
    for (const row &r : rows) {
        const bytes wav = riff({fmt_chunk(1, r.channels, 22050, r.bits),
                                chunk("data", r.data, static_cast<u32>(r.data.size()))});
        ASSERT_EQ(open(wav), 1) << r.name;
        EXPECT_EQ(sound_channels[1].channels, 1) << r.name;
        EXPECT_EQ(sound_channels[1].sample_rate, 22050) << r.name;
        EXPECT_EQ(all_samples(1), r.want) << r.name;
    }
}

TEST_F(SoundChannelTest, WavChunkWalk) {
    // An odd-sized chunk is followed by a pad byte; an unknown chunk is skipped; a later
    // "data" replaces an earlier one.
    bytes odd = chunk("LIST", bytes{1, 2, 3}, 3);
    odd.push_back(0);
    const bytes wav = riff({chunk("data", pcm16({7}), 2), odd, fmt_chunk(1, 1, 11025, 16),
                            chunk("data", pcm16({9, 10}), 4)});
    ASSERT_EQ(open(wav), 1);
    EXPECT_EQ(sound_channels[1].sample_rate, 11025);
    EXPECT_EQ(all_samples(1), (std::vector<float>{9 / 32768.0f, 10 / 32768.0f}));

    // A "data" chunk that claims more than the file holds is cut at the file's end.
    const bytes cut = riff({fmt_chunk(1, 1, 22050, 16), chunk("data", pcm16({1, 2, 3}), 1000)});
    ASSERT_EQ(open(cut), 1);
    EXPECT_EQ(sound_channels[1].pcm_length, 3);
}

TEST_F(SoundChannelTest, RefusedFilesLeaveTheChannelIdle) {
    const bytes good_data = pcm16({1, 2});
    struct row {
        const char *name;
        bytes file;
    };
    bytes not_wave = constant_wav(22050, 1, 4);
    not_wave[8] = 'X';
    bytes short_fmt = riff({chunk("fmt ", bytes(14, 0), 14), chunk("data", good_data, 4)});
    const row rows[] = {
        {"empty", {}},
        {"under 12 bytes", bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V'}},
        {"not RIFF", bytes(64, 'x')},
        {"not WAVE", not_wave},
        {"no data chunk", riff({fmt_chunk(1, 1, 22050, 16)})},
        {"no fmt chunk", riff({chunk("data", good_data, 4)})},
        {"fmt too short", short_fmt},
        {"float format", riff({fmt_chunk(3, 1, 22050, 16), chunk("data", good_data, 4)})},
        {"0 channels", riff({fmt_chunk(1, 0, 22050, 16), chunk("data", good_data, 4)})},
        {"rate 0", riff({fmt_chunk(1, 1, 0, 16), chunk("data", good_data, 4)})},
        {"24 bits", riff({fmt_chunk(1, 1, 22050, 24), chunk("data", good_data, 4)})},
        {"damaged Ogg", bytes{'O', 'g', 'g', 'S', 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3}},
        {"Ogg page of garbage",
         [] {
             bytes b{'O', 'g', 'g', 'S'};
             for (int i = 0; i < 4000; ++i) b.push_back(static_cast<u8>(i * 37 + 11));
             return b;
         }()},
    };
    for (const row &r : rows) {
        ASSERT_EQ(open(constant_wav(22050, 5, 10)), 1);
        EXPECT_EQ(open(r.file), 0) << r.name;
        EXPECT_EQ(sound_channels[1].active, 0) << r.name;
        EXPECT_EQ(sound_channels[1].pcm, nullptr) << r.name;
        EXPECT_EQ(sound_channels[1].decoder, nullptr) << r.name;
    }
    EXPECT_EQ(sound_channel_open(1, "/nonexistent/kestu/none.wav", 0, 256), 0);
    EXPECT_EQ(sound_channel_open(6, write_file(constant_wav(22050, 5, 10)).c_str(), 0, 256), 0);
}

TEST_F(SoundChannelTest, LoopingWavStartsAgain) {
    ASSERT_EQ(open(riff({fmt_chunk(1, 1, 22050, 16), chunk("data", pcm16({1, 2}), 4)}), 1), 1);
    EXPECT_EQ(all_samples(1, 5), (std::vector<float>{1 / 32768.0f, 2 / 32768.0f, 1 / 32768.0f,
                                                     2 / 32768.0f, 1 / 32768.0f}));
    // Data shorter than one frame: opens, and ends at once even when looping.
    ASSERT_EQ(open(riff({fmt_chunk(1, 2, 22050, 16), chunk("data", bytes{1, 0}, 2)}), 1), 1);
    EXPECT_EQ(sound_channels[1].pcm_length, 0);
    EXPECT_TRUE(all_samples(1).empty());
    mix(1, 10);
    EXPECT_EQ(sound_channels[1].done, 1);
}

TEST_F(SoundChannelTest, ResamplingToTheOutputRate) {
    // 44100 Hz: each output sample is the mean of two source samples.
    ASSERT_EQ(open(riff({fmt_chunk(1, 1, 44100, 16),
                         chunk("data", pcm16({0, 16384, 16384, 16384, -16384, 0}), 12)})),
              1);
    EXPECT_EQ(mix(1, 4), (std::vector<i32>{8192, 16384, -8192, 0}));
    EXPECT_EQ(sound_channels[1].done, 1);

    // 11025 Hz: every second output sample lies half-way between two source samples.
    ASSERT_EQ(open(riff({fmt_chunk(1, 1, 11025, 16), chunk("data", pcm16({0, 16384, -16384}), 6)})),
              1);
    EXPECT_EQ(mix(1, 6), (std::vector<i32>{0, 8192, 16384, 0, 0, 0}));
    EXPECT_EQ(sound_channels[1].done, 1);
}

TEST_F(SoundChannelTest, FadeRampsDownAndEnds) {
    // A fade of 2205 samples (100 ms) at volume 176 on a full-scale constant.
    ASSERT_EQ(sound_channel_open(0, write_file(constant_wav(22050, 32767, 5000)).c_str(), 0, 176),
              1);
    sound_channel_fade(0, 100);
    EXPECT_EQ(sound_channels[0].fade_length, 2205);
    const std::vector<i32> out = mix(0, 3000);
    const double full = 176 / 256.0 * 32767 * (32767 / 32768.0);
    for (int i : {0, 1, 500, 1102, 2000, 2204})
        EXPECT_NEAR(out[i], full * (2205 - i) / 2205.0, 1.0) << i;
    EXPECT_EQ(out[2205], 0);
    EXPECT_EQ(sound_channels[0].done, 1);
}

TEST_F(SoundChannelTest, FadeRules) {
    const std::string path = write_file(constant_wav(22050, 1000, 100));
    struct row {
        const char *name;
        int first_ms, second_ms;
        int want_remaining; // -1: closed
    };
    const row rows[] = {
        {"0 ms closes", 0, -1, -1},
        {"shorter new fade restarts", 1000, 100, 2205},
        {"longer new fade changes nothing", 100, 1000, 2205},
    };
    for (const row &r : rows) {
        ASSERT_EQ(sound_channel_open(2, path.c_str(), 1, 232), 1);
        sound_channel_fade(2, r.first_ms);
        if (r.second_ms >= 0) sound_channel_fade(2, r.second_ms);
        if (r.want_remaining < 0) {
            EXPECT_EQ(sound_channels[2].active, 0) << r.name;
        } else {
            EXPECT_EQ(sound_channels[2].fade_remaining, r.want_remaining) << r.name;
            EXPECT_EQ(sound_channels[2].fade_length, r.want_remaining) << r.name;
        }
    }
    ASSERT_EQ(sound_channel_open(2, path.c_str(), 1, 232), 1);
    sound_channels[2].paused = 1;
    sound_channel_fade(2, 500);
    EXPECT_EQ(sound_channels[2].active, 0) << "a paused channel closes at once";
    sound_channel_fade(3, 500); // an idle channel is left alone
    EXPECT_EQ(sound_channels[3].active, 0);
}

} // namespace

namespace {

TEST_F(SoundChannelTest, OggStreamLengthEndAndLoop) {
    struct row {
        const char *name;
        int channels;
        u32 rate;
        int packets;
        std::uint64_t granule;
        bool end_flag = true;
    };
    const row rows[] = {
        // The decoder trims only a last page that carries the end flag; the channel's own
        // count stops this one.
        {"last page without its end flag", 1, 22050, 120, 119 * 128 - 100, false},
        {"mono, whole blocks", 1, 22050, 120, 119 * 128},
        {"stereo, cut by the last page", 2, 44100, 120, 119 * 128 - 50},
        {"three channels", 3, 11025, 30, 29 * 128},
    };
    for (const row &r : rows) {
        const bytes ogg = silent_ogg(r.channels, r.rate, r.packets, r.granule, r.end_flag);
        ASSERT_EQ(open(ogg), 1) << r.name;
        EXPECT_NE(sound_channels[1].decoder, nullptr) << r.name;
        EXPECT_EQ(sound_channels[1].channels, r.channels) << r.name;
        EXPECT_EQ(sound_channels[1].sample_rate, static_cast<int>(r.rate)) << r.name;
        const std::vector<float> all = all_samples(1);
        EXPECT_EQ(all.size(), r.granule) << r.name;
        for (float v : all) ASSERT_EQ(v, 0.0f) << r.name;

        // Looping: the stream starts again at its end without a gap or a lost sample.
        ASSERT_EQ(open(ogg, 1), 1) << r.name;
        const std::size_t want = static_cast<std::size_t>(r.granule) * 2 + 300;
        EXPECT_EQ(all_samples(1, static_cast<int>(want)).size(), want) << r.name;
    }
}

// Rates and channel counts outside the mixer's: each file is refused with one line naming it
// (once, however often it is opened), and nothing plays. A looping WAV of 1.3 GHz would otherwise
// take about sixty thousand source samples for each output sample.
TEST_F(SoundChannelTest, RatesAndChannelCountsOutsideTheMixersAreRefusedWithOneLine) {
    struct row {
        const char *name;
        bytes file;
    };
    const bytes data = pcm16({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    const row rows[] = {
        {"WAV 1.3 GHz, 6 channels",
         riff({fmt_chunk(1, 6, 1300000000, 16), chunk("data", data, 24)})},
        {"WAV 96001 Hz", constant_wav(96001, 5, 10)},
        {"WAV 3999 Hz", constant_wav(3999, 5, 10)},
        {"WAV 9 channels", riff({fmt_chunk(1, 9, 22050, 8), chunk("data", data, 18)})},
        {"Ogg 1.3 GHz, 6 channels", silent_ogg(6, 1300000000, 4, 3 * 128)},
        {"Ogg 200000 Hz", silent_ogg(1, 200000, 4, 3 * 128)},
        {"Ogg 9 channels", silent_ogg(9, 22050, 4, 3 * 128)},
    };
    for (const row &r : rows) {
        const std::string path = write_file(r.file);
        testing::internal::CaptureStderr();
        EXPECT_EQ(sound_channel_open(1, path.c_str(), 1, 256), 0) << r.name;
        EXPECT_EQ(sound_channel_open(2, path.c_str(), 1, 256), 0) << r.name;
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << r.name << ": " << err;
        EXPECT_EQ(err.rfind("kestu: " + path + " is not played: ", 0), 0u) << r.name << ": " << err;
        EXPECT_EQ(sound_channels[1].active, 0) << r.name;
        EXPECT_EQ(sound_channels[1].decoder, nullptr) << r.name;
        EXPECT_EQ(sound_channels[1].decoder_memory, nullptr) << r.name;
    }
    // The edges are played.
    for (const u32 rate : {SOUND_CHANNEL_RATE_MIN, SOUND_CHANNEL_RATE_MAX}) {
        EXPECT_EQ(open(constant_wav(rate, 5, 10)), 1) << rate;
        EXPECT_EQ(open(silent_ogg(2, rate, 4, 3 * 128)), 1) << rate;
    }
    EXPECT_EQ(open(riff({fmt_chunk(1, 8, 22050, 8), chunk("data", data, 16)})), 1);
    EXPECT_EQ(open(silent_ogg(8, 22050, 4, 3 * 128)), 1);
}

// The Ogg decoder's blocks are the channel's: the stream itself is one of them while it plays,
// and the channel's close frees them all (a damaged file's decoder keeps nothing past its file).
TEST_F(SoundChannelTest, TheOggDecodersBlocksAreTheChannels) {
    ASSERT_EQ(open(silent_ogg(2, 44100, 20, 19 * 128)), 1);
    const sound_channel &ch = sound_channels[1];
    ASSERT_NE(ch.decoder_memory, nullptr);
    EXPECT_TRUE(vorbis_memory_holds(ch.decoder_memory, ch.decoder));
    EXPECT_GT(vorbis_memory_blocks(ch.decoder_memory), 1u);
    EXPECT_EQ(all_samples(1).size(), 19u * 128);
    sound_channel_close(1);
    EXPECT_EQ(sound_channels[1].decoder_memory, nullptr);
    // A WAV has no decoder and no decoder memory.
    ASSERT_EQ(open(constant_wav(22050, 5, 10)), 1);
    EXPECT_EQ(sound_channels[1].decoder_memory, nullptr);
}

TEST_F(SoundChannelTest, OggStreamWithoutAudioEndsEvenWhenLooping) {
    ASSERT_EQ(open(silent_ogg(1, 22050, 0, 0), 1), 1);
    float s;
    EXPECT_EQ(sound_channel_next_sample(&sound_channels[1], &s), 0);
    mix(1, 10);
    EXPECT_EQ(sound_channels[1].done, 1);
}

} // namespace

namespace {

// Nobody hears the output: a channel moves on without mixing (an Ogg one counts its samples
// instead of decoding them), and must end at the same output sample, at the same source
// position, as the mixing channel (the game asks whether its music still plays). Both open the
// same file and move on by the same steps.
TEST_F(SoundChannelTest, CountingEndsWhereMixingEnds) {
    struct row {
        const char *name;
        bytes file;
        int loop;
        int fade_ms;
        bool ends;
    };
    const row rows[] = {
        {"mono, whole blocks", silent_ogg(1, 22050, 120, 119 * 128), 0, 0, true},
        {"last page without its end flag", silent_ogg(1, 22050, 120, 119 * 128 - 100, false), 0, 0,
         true},
        {"stereo 44100 Hz, cut by the last page", silent_ogg(2, 44100, 120, 119 * 128 - 50), 0, 0,
         true},
        {"11025 Hz", silent_ogg(3, 11025, 30, 29 * 128), 0, 0, true},
        {"looping 16000 Hz", silent_ogg(1, 16000, 40, 39 * 128 - 7), 1, 0, false},
        {"looping, faded", silent_ogg(2, 32000, 40, 39 * 128), 1, 150, true},
        {"faded before its end", silent_ogg(1, 22050, 120, 119 * 128), 0, 100, true},
        {"no audio, looping", silent_ogg(1, 22050, 0, 0), 1, 0, true},
        {"WAV 44100 Hz", constant_wav(44100, 1000, 3001), 0, 0, true},
        {"WAV 8000 Hz", constant_wav(8000, 1000, 2777), 0, 0, true},
        {"WAV 11025 Hz, looping, faded", constant_wav(11025, 1000, 777), 1, 900, true},
        {"WAV 48000 Hz, looping", constant_wav(48000, 1000, 999), 1, 0, false},
        {"WAV of one sample below 22050 Hz", constant_wav(8000, 1000, 1), 0, 0, true},
        {"WAV without a whole frame, looping",
         riff({fmt_chunk(1, 2, 22050, 16), chunk("data", bytes{1, 0}, 2)}), 1, 0, true},
    };
    // Two schedules of steps in output samples; each passes every piece's end.
    const std::vector<u32> large = {1, 2, 511, 1024, 1837, 3000, 1024, 4096, 7000, 9000, 20000};
    const std::vector<u32> small(500, 97);
    for (const row &r : rows) {
        const std::string path = write_file(r.file);
        // The second opening of an Ogg file finds its count kept from the first; the third
        // is made while nobody hears the channels, and counts without opening the decoder.
        for (int pass = 0; pass < 3; ++pass) {
            const std::vector<u32> *steps = pass == 1 ? &small : &large;
            ASSERT_EQ(sound_channel_open(1, path.c_str(), r.loop, 256), 1) << r.name;
            sound_channels_heard = pass == 2 ? 0 : 1;
            const int opened = sound_channel_open(2, path.c_str(), r.loop, 256);
            sound_channels_heard = 1;
            ASSERT_EQ(opened, 1) << r.name;
            if (pass == 2 && r.file.size() >= 4 && std::memcmp(r.file.data(), "OggS", 4) == 0) {
                EXPECT_EQ(sound_channels[2].decoder, nullptr) << r.name;
                EXPECT_EQ(sound_channels[2].counted, 1) << r.name;
            }
            if (r.fade_ms) {
                sound_channel_fade(1, r.fade_ms);
                sound_channel_fade(2, r.fade_ms);
            }
            sound_channel &mixed = sound_channels[1];
            sound_channel &counted = sound_channels[2];
            u32 at = 0;
            for (u32 n : *steps) {
                std::vector<i32> cells(n);
                sound_channel_mix(&mixed, cells.data(), n);
                sound_channel_mix(&counted, nullptr, n);
                at += n;
                if (counted.decoder) {
                    EXPECT_EQ(counted.counted, 1) << r.name;
                }
                EXPECT_EQ(counted.done, mixed.done) << r.name << ", at " << at;
                EXPECT_EQ(sound_channel_position(&counted), sound_channel_position(&mixed))
                    << r.name << ", at " << at;
                EXPECT_EQ(counted.fade_remaining, mixed.fade_remaining) << r.name << ", at " << at;
                if (!mixed.done) {
                    EXPECT_EQ(counted.phase, mixed.phase) << r.name << ", at " << at;
                }
            }
            EXPECT_EQ(mixed.done, r.ends ? 1 : 0) << r.name;
        }
    }
}

} // namespace
