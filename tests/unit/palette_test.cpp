// Palettes and colour cycling over files from tools/gfx_formats.py, under the virtual clock.
#include "exe_load.h"
#include "gfx_files.h"
#include "gfx_fixture.h"
#include "pack_tools.h"
#include "palette.h"
#include "palette_cycle.h"
#include "poll.h"
#include "ports.h"

namespace {

using kestu_test::GfxFolder;
using kestu_test::GfxTest;

constexpr u16 NAME = 0x7000;
// Points at 2000:0000. The tests also name segment 0x2000 directly when they fill or read these
// bytes, so both must change together.
const far_pointer DEST = far_make(0x2000, 0);

// Writes one folder of fixture files for the whole suite and gives each test a fresh GfxFolder
// over it. The virtual clock is a switch outside the fixture, so TearDown turns it off again
// before the base class is torn down.
class PaletteTest : public GfxTest {
  protected:
    static void SetUpTestSuite() { folder = GfxFolder::write_fixtures(); }
    void SetUp() override {
        GfxTest::SetUp();
        ASSERT_EQ(exe_load_builtin_data(), 0);
        machine_clock_use_virtual(true);
        files = std::make_unique<GfxFolder>(folder);
    }
    void TearDown() override {
        files.reset();
        machine_clock_use_virtual(false);
        GfxTest::TearDown();
    }
    u16 load(const char *name) {
        // The length plus one copies the terminating zero along with the name.
        mem_write_block(DATA_SEGMENT, NAME, name, std::strlen(name) + 1);
        return palette_load(NAME, DEST);
    }
    static inline std::string folder;
    std::unique_ptr<GfxFolder> files;
};

// The 800 marked bytes reach 32 past a palette of 256 * 3 = 768, so a write by a failing load and
// an overrun by a good one would both show.
TEST_F(PaletteTest, LoadTakesTheFirst768Bytes) {
    mem_fill(0x2000, 0, 0xEE, 800);
    EXPECT_EQ(load("SHORT.PAL"), 1);
    EXPECT_EQ(mem_read8(0x2000, 0), 0xEE) << "a short file leaves the destination";
    EXPECT_EQ(load("MISSING.PAL"), 1);
    EXPECT_EQ(load("LONG.PAL"), 0);
    EXPECT_EQ(mem_read8(0x2000, 3 * 5 + 2), 58) << "colour 5's blue";
    EXPECT_EQ(mem_read8(0x2000, 768), 0xEE) << "nothing past 768 bytes";
    EXPECT_EQ(GfxFolder::open_count(), 0);
}

TEST_F(PaletteTest, SetAndReadBackThroughTheDac) {
    ASSERT_EQ(load("TEST.PAL"), 0);
    palette_set(DEST);
    EXPECT_EQ(vga_dac[3 * 7], 7);
    EXPECT_EQ(ds_read16(PALETTE_BUSY), 0);
    palette_read_vga(far_make(0x2100, 0));
    // Colour 200's third byte is at offset 602, and 200 & 63 = 8, so 55 must come back.
    EXPECT_EQ(mem_read8(0x2100, 3 * 200 + 2), 63 - (200 & 63));
    EXPECT_EQ(cpu.ES, 0x2100);
    palette_write_range(10, 2, far_make(0x2100, 0));
    // Two colours written from colour 10 leave the DAC at colour 12, which is byte 36.
    EXPECT_EQ(vga_dac_write_position, 3u * 12);
}

TEST_F(PaletteTest, ScaleDownRoundsHalfUpAndNeverGivesZero) {
    const u8 in[5] = {63, 12, 11, 3, 0};
    mem_write_block(0x2000, 0, in, 5);
    palette_scale_down(DEST, far_make(0x2100, 0), 3);
    // A shift of 3 divides by 8 with halves going up: 63 gives 7.875 and so 8, 12 gives 1.5 and so
    // 2, 11 gives 1.375 and so 1. The inputs 3 and 0 would round to 0 and are raised to 1.
    const u8 want[5] = {8, 2, 1, 1, 1};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(mem_read8(0x2100, static_cast<u16>(i)), want[i]) << i;
    palette_scale_down(DEST, far_make(0x2100, 0), 0);
    EXPECT_EQ(mem_read8(0x2100, 0), 63);
    EXPECT_EQ(mem_read8(0x2100, 4), 1) << "s = 0 copies, 0 still becoming 1";
}

TEST_F(PaletteTest, FadeOutReachesBlackInItsSteps) {
    mem_fill(0x2000, 0, 0, 768);
    mem_write8(0x2000, 0, 63);
    mem_write8(0x2000, 1, 11);
    const u32 start = machine_clock();
    palette_fade_out(2, DEST);
    EXPECT_EQ(mem_read8(0x2000, 0), 0);
    EXPECT_EQ(mem_read8(0x2000, 1), 0);
    EXPECT_EQ(vga_dac[0], 0);
    // 11 steps (11 with a step of 1), each waiting at least 2 ticks of 1/60 s.
    EXPECT_GE(machine_clock() - start, 11u * 2 * 1000 / 60 - 20);
}

TEST_F(PaletteTest, MeasureSpeedFillsTheRecord) {
    palette_measure_speed();
    EXPECT_EQ(ds_read16(PALETTE_MEASURED), 1);
    EXPECT_EQ(ds_read16(PALETTE_BYTES_PER_RETRACE), 3 * ds_read16(PALETTE_COLOURS_PER_RETRACE));
    EXPECT_EQ(ds_read16(PALETTE_UNUSED_FLAG), 0);
}

TEST_F(PaletteTest, AreaSaveAndRestore) {
    mem_write8(0xA000, 0xFC00 + 3 * 112, 42);
    palette_area_save(1);
    EXPECT_EQ(mem_read8(0xA000, 0xFF00), 42);
    // Colour 112's first byte is at FC00h + 336 = FD50h. Clearing it between the two calls proves
    // that the 42 read at the end came from the saved copy.
    mem_write8(0xA000, 0xFC00 + 3 * 112, 0);
    palette_area_save(0);
    EXPECT_EQ(mem_read8(0xA000, 0xFC00 + 3 * 112), 42);
}

class CycleTest : public PaletteTest {};

TEST_F(CycleTest, RangesRotateTowardsHigherColours) {
    palette_cycles_load();
    ASSERT_EQ(ds_read16(CYCLE_TABLE), 2);
    for (int i = 0; i < 3; ++i)
        mem_write8(0xA000, static_cast<u16>(0xFC00 + 3 * (100 + i)), static_cast<u8>(0xA + i));
    palette_cycle_reset(1);
    EXPECT_EQ(ds_read16(CYCLE_TOTAL), 7);
    EXPECT_EQ(ds_read16(CYCLE_DIVIDER), 0);
    machine_clock_advance(40); // more than one tick of 1/60 s
    // The 40 ms hold two whole ticks, yet the range moves by one place: the call makes one step,
    // not one for each tick gone by.
    palette_cycle_step();
    // Shows the first byte of colours 100 to 102 as hex digits, so the starting values 0Ah, 0Bh,
    // 0Ch would read "ABC".
    auto colours = [] {
        std::string s;
        for (int i = 0; i < 3; ++i)
            s += "0123456789ABCDEF"[mem_read8(0xA000, static_cast<u16>(0xFC00 + 3 * (100 + i))) &
                                    15];
        return s;
    };
    EXPECT_EQ(colours(), "CAB");
    EXPECT_EQ(ds_read8(CYCLE_ENTRIES + 1), 1) << "phase";
    EXPECT_EQ(vga_dac[3 * 100], 0xC) << "the DAC got the range";
    machine_clock_advance(40);
    palette_cycle_step();
    EXPECT_EQ(colours(), "BCA");
    ds_write16(CYCLE_ON, 0);
    machine_clock_advance(40);
    palette_cycle_step();
    EXPECT_EQ(colours(), "BCA") << "cycling off";
}

TEST_F(CycleTest, DamagedFilesAreHeldToTheTable) {
    const auto use = [&](const char *from) {
        // Destroys the old folder object first. With a plain assignment the new one would be
        // constructed before the old one's destructor ran.
        files.reset();
        const std::string dir = kestu_test::test_temp_dir("cycle");
        kestu_test::write_whole_file(dir + "/CYCLE.DAT",
                                     kestu_test::read_whole_file(folder + "/" + from));
        files = std::make_unique<GfxFolder>(dir);
        palette_cycles_load();
    };
    use("CYCLE9.DAT");
    EXPECT_EQ(ds_read16(CYCLE_TABLE), 8) << "a count of 9 is held to 8";
    palette_cycle_reset(1);
    EXPECT_EQ(ds_read16(CYCLE_TOTAL), 8);
    use("CYCLESH.DAT");
    EXPECT_EQ(ds_read16(CYCLE_TABLE), 0) << "a short read is none";
    EXPECT_EQ(GfxFolder::open_count(), 0);
    files.reset();
    files = std::make_unique<GfxFolder>("/nonexistent");
    palette_cycles_load();
    EXPECT_EQ(ds_read16(CYCLE_TABLE), 0);
}

TEST_F(CycleTest, RangesPastColour255AreCut) {
    const std::string dir = kestu_test::test_temp_dir("cycle");
    // The 34 bytes are a count word and eight entries of 4 bytes; only the first entry is filled
    // in.
    std::vector<u8> data(34, 0);
    data[0] = 1;
    data[2] = 10;  // colours
    data[4] = 250; // first
    data[5] = 1;
    kestu_test::write_whole_file(dir + "/CYCLE.DAT", data);
    files.reset();
    files = std::make_unique<GfxFolder>(dir);
    palette_cycles_load();
    // Ten colours from 250 would end at 259; up to 255 there is room for 256 - 250 = 6.
    EXPECT_EQ(ds_read8(CYCLE_ENTRIES), 6);
}

} // namespace
