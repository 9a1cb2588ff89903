// The game's random numbers: the generator's sequence from a known seed, ranges, seeding, and
// reseeding with and without the "random" fix.
#include "crt_data.h"
#include "crt_fixture.h"
#include "dispatch.h"
#include "fixes.h"
#include "random.h"
#include "settings.h"

#include <cstdlib>
#include <cstring>

namespace {

class Random : public CrtTest {
  protected:
    void SetUp() override {
        CrtTest::SetUp();
        random_fix_state = {0, 0, {0, 0}};
        fixed_seed = -1;
        mem_write32(0x0040, 0x006C, 0x00012345);
    }
    void TearDown() override {
        fixed_seed = -1;
        CrtTest::TearDown();
    }
    static u32 seed() { return ds_read32(CRT_RAND_SEED); }
};

TEST_F(Random, SequenceFromAKnownSeed) {
    ds_write32(CRT_RAND_SEED, 1);
    EXPECT_EQ(random_between(0, 99), 0);
    EXPECT_EQ(seed(), 0x0029E2C0u);
    EXPECT_EQ(cpu.DX, 0x0029);
    // The next steps follow seed x 214013 + 2531011 and draw (seed >> 16) AND 7FFFh.
    u32 s = seed();
    for (int i = 0; i < 5; ++i) {
        s = s * 214013u + 2531011u;
        const u16 v = static_cast<u16>((s >> 16) & 0x7FFF);
        EXPECT_EQ(random_between(0, 99), (100u * v) >> 15) << i;
        EXPECT_EQ(seed(), s);
    }
}

TEST_F(Random, Ranges) {
    const struct {
        u32 seed;
        u16 lo, hi, expected;
    } rows[] = {
        {1, 0, 99, 0}, {1, 5, 5, 5}, {1, 0xFFFF, 1, 0xFFFF}, // -1..1 with v = 41: 3 x 41 >> 15 = 0
    };
    for (const auto &r : rows) {
        ds_write32(CRT_RAND_SEED, r.seed);
        EXPECT_EQ(random_between(r.lo, r.hi), r.expected) << r.lo << ".." << r.hi;
        EXPECT_NE(seed(), r.seed);
    }
    // v = 32767 gives the top of the range: find a seed whose next draw is 32767.
    u32 s = 0;
    while (((s * 214013u + 2531011u) >> 16 & 0x7FFF) != 0x7FFF) ++s;
    ds_write32(CRT_RAND_SEED, s);
    EXPECT_EQ(random_between(1, 6), 6);
    // Every value of a range is reached, none outside it.
    ds_write32(CRT_RAND_SEED, 7);
    int hits[10] = {};
    for (int i = 0; i < 2000; ++i) {
        const i16 v = static_cast<i16>(random_between(static_cast<u16>(-3), 6));
        ASSERT_GE(v, -3);
        ASSERT_LE(v, 6);
        ++hits[v + 3];
    }
    for (int h : hits) EXPECT_GT(h, 100);
}

TEST_F(Random, SeedTakesFifteenBits) {
    random_seed(40000);
    EXPECT_EQ(seed(), 7232u);
}

TEST_F(Random, FixedSeedReplacesTheClock) {
    random_seed_from_clock();
    EXPECT_EQ(seed(), 0x2345u);
    fixed_seed = 1234;
    random_seed_from_clock();
    EXPECT_EQ(seed(), 1234u);
}

TEST_F(Random, ReseedWithTheFixReturnsToTheInterruptedSequence) {
    ASSERT_TRUE(fix_enabled(FIX_RANDOM)) << "the tests run with every fix on";
    fixed_seed = 99;
    random_reseed(); // from the clock (here fixed_seed)
    EXPECT_EQ(seed(), 99u);
    const u16 first = random_between(0, 999);
    const u32 after_first = seed();
    random_seed(7);
    for (int i = 0; i < 3; ++i) random_between(0, 999);
    random_reseed();
    EXPECT_EQ(seed(), after_first);
    const u16 next = random_between(0, 999);
    // The same as the draw after `first` in an undisturbed sequence.
    ds_write32(CRT_RAND_SEED, 99);
    EXPECT_EQ(random_between(0, 999), first);
    EXPECT_EQ(random_between(0, 999), next);
    // A second reseed without random_seed changes nothing.
    const u32 now = seed();
    random_reseed_keep_seed();
    EXPECT_EQ(seed(), now);
}

// Run in a fresh process: the fix set is decided at the first call.
void reseeds_without_the_fix() {
    setenv("KESTU_FIXES", "none", 1);
    std::memset(dos_memory, 0, sizeof dos_memory);
    glue_poll_hook = [] { glue_poll_counter = 32; };
    glue_poll_counter = 32;
    random_fix_state = {0, 0, {0, 0}};
    fixed_seed = 99;
    random_reseed();
    random_between(0, 10);
    random_seed(7);
    random_between(0, 10);
    random_reseed();
    const bool restarted = ds_read32(CRT_RAND_SEED) == 99;
    mem_write32(0x0040, 0x006C, 0x00010005);
    fixed_seed = -1;
    random_reseed();
    const bool clock = ds_read32(CRT_RAND_SEED) == 5;
    std::exit(restarted && clock && !random_fix_state.saved ? 0 : 1);
}

TEST(RandomDeathTest, WithoutTheFixEveryReseedUsesTheClock) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(reseeds_without_the_fix(), testing::ExitedWithCode(0), "");
}

} // namespace
