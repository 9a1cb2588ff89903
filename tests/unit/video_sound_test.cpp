// The video's sound ring: storing with its free space and drops over wrapping 32-bit counters,
// and the mixer's averaging of faster sources and interpolation of slower ones, on values
// worked by hand.
#include "video_sound.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Tests the ring that carries a video's sound to the mixer, through the global mpeg_sound_ring,
// which is cleared before and after each test. Samples go in as floats and come out as integer
// cells at 22050 Hz: a 44100 Hz source is averaged in pairs, and an 11025 Hz source is
// interpolated. A test enables the ring before it stores, because a disabled ring takes no
// samples. The read and write counters run freely and wrap at 32 bits.
class VideoSoundRing : public ::testing::Test {
  protected:
    void SetUp() override { mpeg_sound_ring_clear(); }
    void TearDown() override { mpeg_sound_ring_clear(); }
    static void enable(int rate) {
        mpeg_sound_ring.enabled = 1;
        mpeg_sound_ring.sample_rate = rate;
        mpeg_sound_ring.volume = 256;
    }
    static u32 store(std::vector<float> samples) {
        return mpeg_sound_ring_store(samples.data(), static_cast<u32>(samples.size()));
    }
    static std::vector<i32> mix(u32 n) {
        // The cells start at 0, so a cell the mixer leaves out reads as silence.
        std::vector<i32> cells(n, 0);
        mpeg_sound_ring_mix(cells.data(), n);
        return cells;
    }
};

constexpr float FULL = 32767.0f;
i32 level(float s) {
    const float v = FULL * s;
    return static_cast<i32>(v > 0 ? v + 0.5f : v - 0.5f);
}

TEST_F(VideoSoundRing, FortyFourKilohertzTakesTwoSamplesAnOutputSample) {
    enable(44100);
    store({0.1f, 0.3f, 0.5f, 0.7f, -0.2f, -0.4f});
    const auto cells = mix(3);
    EXPECT_EQ(cells[0], level((0.1f + 0.3f) / 2));
    EXPECT_EQ(cells[1], level((0.5f + 0.7f) / 2));
    EXPECT_EQ(cells[2], level((-0.2f - 0.4f) / 2));
    EXPECT_EQ(mpeg_sound_ring.read_index, 6u);
}

TEST_F(VideoSoundRing, ElevenKilohertzTakesOneSampleEverySecondOutputAndInterpolates) {
    enable(11025);
    store({0.0f, 0.5f, 1.0f, 0.5f});
    const auto cells = mix(4);
    EXPECT_EQ(cells[0], 0);
    EXPECT_EQ(cells[1], level(0.25f));
    EXPECT_EQ(cells[2], level(0.5f));
    EXPECT_EQ(cells[3], level(0.75f));
    // Two samples start the interpolation and one more follows after each second output, so four
    // outputs have read all four.
    EXPECT_EQ(mpeg_sound_ring.read_index, 4u);
}

TEST_F(VideoSoundRing, DryRingStopsTheBlockAndAveragesWhatItHad) {
    enable(44100);
    store({0.2f, 0.4f, 0.6f});
    const auto cells = mix(3);
    EXPECT_EQ(cells[0], level(0.3f));
    EXPECT_EQ(cells[1], level(0.6f)); // ran dry after one: the phase keeps the rest
    EXPECT_EQ(cells[2], 0);
    // Each output adds 44100 to the phase and each sample read takes off 22050. The second output
    // found one sample where it needed two, so 22050 is left over.
    EXPECT_EQ(mpeg_sound_ring.phase, 22050u);
}

TEST_F(VideoSoundRing, DryInterpolationWaitsForTwoFreshSamples) {
    enable(11025);
    store({0.4f});
    EXPECT_EQ(mix(2), (std::vector<i32>{0, 0}));
    EXPECT_EQ(mpeg_sound_ring.read_index, 0u);
    store({0.8f});
    auto cells = mix(4);
    EXPECT_EQ(cells[0], level(0.4f));
    EXPECT_EQ(cells[1], level(0.6f));
    EXPECT_EQ(cells[2], 0) << "dry after two: it waits";
    EXPECT_EQ(mpeg_sound_ring.primed, 0);
    store({0.2f});
    EXPECT_EQ(mix(1), (std::vector<i32>{0})) << "one fresh sample is not enough";
    store({0.6f});
    cells = mix(2);
    // The new start uses 0.2 and 0.6 alone; there is no ramp from the old 0.8.
    EXPECT_EQ(cells[0], level(0.2f));
    EXPECT_EQ(cells[1], level(0.4f));
}

TEST_F(VideoSoundRing, RoundsHalfAwayFromZeroWithTheVolume) {
    enable(22050);
    store({0.5f, -0.5f});
    auto cells = mix(2);
    EXPECT_EQ(cells[0], 16384); // 16383.5
    EXPECT_EQ(cells[1], -16384);
    mpeg_sound_ring.volume = 128;
    // Volume 256 is full, so 128 halves the full-scale 32767 to 16383.5.
    store({1.0f});
    cells = mix(1);
    EXPECT_EQ(cells[0], 16384); // 16383.5 again
}

TEST_F(VideoSoundRing, FreeSpaceAndDropsOverWrappingCounters) {
    enable(22050);
    // The counters start 16 below the wrap, so the fill must be taken as an unsigned 32-bit
    // difference.
    mpeg_sound_ring.read_index = mpeg_sound_ring.write_index = 0xFFFFFFF0u;
    std::vector<float> many(MPEG_SOUND_RING_SIZE + 10);
    for (std::size_t i = 0; i < many.size(); ++i) many[i] = static_cast<float>(i % 100) / 100;
    EXPECT_EQ(mpeg_sound_ring_store(many.data(), static_cast<u32>(many.size())),
              MPEG_SOUND_RING_SIZE);
    EXPECT_EQ(mpeg_sound_ring.write_index, 0xFFFFFFF0u + MPEG_SOUND_RING_SIZE);
    EXPECT_EQ(mpeg_sound_ring_fill(), MPEG_SOUND_RING_SIZE);
    EXPECT_EQ(store({0.5f}), 0u) << "a full ring drops";
    // Sample 16 is the first one past the wrap, so these 20 cells check the order across it.
    const auto cells = mix(20);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(cells[i], level(static_cast<float>(i % 100) / 100));
    EXPECT_EQ(mpeg_sound_ring_fill(), MPEG_SOUND_RING_SIZE - 20);
    EXPECT_EQ(store({0.25f, 0.25f, 0.25f}), 3u);
}

TEST_F(VideoSoundRing, DisabledRingTakesAndMixesNothing) {
    EXPECT_EQ(store({0.5f, 0.5f}), 0u);
    // A fill of 2 makes the enabled flag, not an empty ring, the cause of the silence.
    mpeg_sound_ring.write_index = 2; // as if samples were there
    mpeg_sound_ring.sample_rate = 22050;
    mpeg_sound_ring.volume = 256;
    EXPECT_EQ(mix(2), (std::vector<i32>{0, 0}));
    EXPECT_EQ(mpeg_sound_ring.read_index, 0u);
}

} // namespace
