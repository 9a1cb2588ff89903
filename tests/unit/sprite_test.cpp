// Sprite sheets written by tools/gfx_formats.py, loaded through the loaders' seam and drawn by
// the vga renderer; damaged sheets are refused.
#include "dispatch.h"
#include "exe_load.h"
#include "gfx_files.h"
#include "gfx_fixture.h"
#include "glue_error_report.h"
#include "interp.h"
#include "sprite.h"

namespace {

using kestu_test::GfxFolder;
using kestu_test::GfxTest;
using Rows = std::vector<std::string>;

// Loads small sprite sheets from a generated folder into emulated memory and compares what the
// loader and the drawing routines leave there with values worked out by hand. Each test puts a
// file name in the data segment, gets a far pointer to the sheet back, and passes it on to the
// draws together with a surface record. Further tests cover refused sheets, counting open streams
// and allocated blocks to catch leaks, and the arena that places sheets one behind another.
constexpr u16 NAME = 0x7000;
constexpr u16 RECORD = 0x7100;

// The files are written once for the suite, while each test opens its own GfxFolder on them, so
// its counts of streams and blocks belong to that test alone.
class SpriteTest : public GfxTest {
  protected:
    static void SetUpTestSuite() { folder = GfxFolder::write_fixtures(); }
    void SetUp() override {
        GfxTest::SetUp();
        ASSERT_EQ(exe_load_builtin_data(), 0);
        files = std::make_unique<GfxFolder>(folder);
    }
    void TearDown() override {
        files.reset();
        GfxTest::TearDown();
    }
    // The loader takes an offset in the data segment, not a host pointer, so the name is copied
    // there with its closing zero. The result is 0 when the sheet is refused, and load_error then
    // gives the reason.
    far_pointer load(const char *name, u16 flags = 0) {
        mem_write_block(DATA_SEGMENT, NAME, name, std::strlen(name) + 1);
        return sprite_sheet_load(flags, NAME);
    }
    i16 load_error() const { return static_cast<i16>(ds_read16(SPRITE_SHEET_LOAD_ERROR)); }
    // Writes the surface's record at RECORD for the draws and returns the same surface, through
    // which the test reads the pixels back.
    dos_surface_value target(u16 w, u16 h) {
        const auto s = surface(w, h);
        dos_surface_write(DATA_SEGMENT, RECORD, s);
        return s;
    }

    static inline std::string folder;
    std::unique_ptr<GfxFolder> files;
};

TEST_F(SpriteTest, LoadsTheTableAndTheRows) {
    // The name works without its extension, with it, and in lower case.
    for (const char *name : {"TEST", "PACKED.SS", "test"}) {
        SCOPED_TRACE(name);
        const far_pointer sheet = load(name);
        ASSERT_NE(sheet, 0u);
        EXPECT_EQ(far_read16(far_add(sheet, SPRITE_SHEET_COUNT)), 3);
        EXPECT_EQ(far_read16(sheet), 1) << "word A 1, word B 0";
        EXPECT_EQ(sprite_width(sheet, 1), 5);
        EXPECT_EQ(sprite_height(sheet, 1), 4);
        EXPECT_EQ(static_cast<i16>(far_read16(far_add(sprite_entry(sheet, 1), 4))), 1);
        EXPECT_EQ(static_cast<i16>(far_read16(far_add(sprite_entry(sheet, 1), 6))), -2);
        const u16 rows_offset = far_read16(sprite_entry(sheet, 1));
        EXPECT_LT(rows_offset, 16) << "the rows' address is normalised";
        EXPECT_EQ(GfxFolder::open_count(), 0) << "the stream is closed";
        EXPECT_EQ(GfxFolder::blocks_allocated(), 1) << "the temporary block is freed";
        // The old folder has to go before the new one is built; assigning alone would construct
        // the second while the first still lived.
        files.reset();
        files = std::make_unique<GfxFolder>(folder);
    }
}

TEST_F(SpriteTest, PaletteGoesToItsTarget) {
    ds_write_far(SPRITE_SHEET_PALETTE_TARGET, far_make(0x2000, 0));
    ASSERT_NE(load("TEST"), 0u);
    // Three bytes a colour, so colour 1 begins at offset 3 with red and has its blue at 5.
    EXPECT_EQ(mem_read8(0x2000, 3), 1) << "colour 1's red";
    EXPECT_EQ(mem_read8(0x2000, 5), 62) << "colour 1's blue";
}

TEST_F(SpriteTest, TableOnlyLoads) {
    for (const auto &c : {std::pair<const char *, u16>{"TEST", 2}, {"TABLE", 0}}) {
        const far_pointer sheet = load(c.first, c.second);
        ASSERT_NE(sheet, 0u) << c.first;
        // Three entries of 12 bytes and 66 more make 102: the size counts no rows, whether the
        // flag 2 or the file itself leaves them out.
        EXPECT_EQ(ds_read32(SPRITE_ARENA_LAST_SIZE), 3u * 12 + 66);
        EXPECT_EQ(far_read32(sprite_entry(sheet, 2)), 0u) << "no rows address";
    }
}

TEST_F(SpriteTest, DamagedSheetsAreRefused) {
    const struct {
        const char *name;
        // In these cases -1 stands for a sheet that is missing or cut off early, -2 for one whose
        // later contents do not hold up.
        i16 error;
    } cases[] = {{"MISSING", -1}, {"SHORT", -1}, {"SHORTTAB", -2}, {"BADLEN", -2}, {"HUGE", -2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(load(c.name), 0u);
        EXPECT_EQ(load_error(), c.error);
        EXPECT_EQ(GfxFolder::open_count(), 0);
        EXPECT_EQ(GfxFolder::blocks_allocated(), 0) << "the sheet and the table are freed";
    }
}

// The report is caught on its way to error_report: the call is routed to the x86 side, whose
// stand-in names the code and level and ends the process.
void report_stand_in(u16, u16) {
    // Written to the standard error stream because EXPECT_EXIT matches its pattern there. AX is
    // read as signed so that the code shows as -7.
    std::fprintf(stderr, "error_report %d %d\n", static_cast<i16>(cpu.AX), cpu.DX);
    std::exit(42);
}

TEST_F(SpriteTest, ZeroParameterWordIsReported) {
    glue_flags_error_report = {1, 0, 1, 0};
    glue_interp_hook = report_stand_in;
    EXPECT_EXIT(load("NOPARAM"), testing::ExitedWithCode(42), "error_report -7 13");
    glue_interp_hook = interp_run;
    glue_flags_error_report = {-1, -1, -1, 0};
}

TEST_F(SpriteTest, DrawsPlainMirroredSilhouetteAndBehind) {
    const far_pointer sheet = load("TEST");
    ASSERT_NE(sheet, 0u);
    auto s = target(7, 4);
    sprite_draw(2, 1, RECORD, 1, sheet);
    // Sprite 2 (3 x 2, seed 3, pair rows): (x + 2y + 3) mod 7 + 1, the right column transparent
    // in row 1.
    EXPECT_EQ(rows(s), (Rows{".......", ".456...", ".67....", "......."}));
    // 7 x 4 pixels are 28 bytes: the whole target is cleared between draws.
    mem_fill(PIXELS, 0, 0, 28);
    // The top bit of the sprite number mirrors it: 456 becomes 654, and the transparent pixel
    // moves to the left end of the second row.
    sprite_draw(0x8002, 1, RECORD, 0, sheet);
    EXPECT_EQ(rows(s), (Rows{".654...", "..76...", ".......", "......."}));
    mem_fill(PIXELS, 0, 0, 28);
    // A pixel already in the sprite's way: the draw behind must leave the 9 between its 4 and 6.
    set_pixel(s, 2, 0, 9);
    sprite_draw_behind(2, 1, RECORD, 0, sheet);
    EXPECT_EQ(row(s, 0), ".496...") << "behind: only pixels that were 0";
    // Every solid pixel takes colour 12, shown as c, while the transparent one stays empty.
    sprite_draw_silhouette(2, 4, RECORD, 12, 2, sheet);
    EXPECT_EQ(row(s, 2), "....ccc");
    EXPECT_EQ(row(s, 3), "....cc.");
    // Sprite 3: a run of 9, then 253 (transparent), 254 and 255 (runs), then single pixels.
    mem_fill(PIXELS, 0, 0, 28);
    // An x of -1 passed as a word; the sprite's first column falls outside and must not wrap to
    // the row above or the right edge.
    sprite_draw(3, static_cast<u16>(-1), RECORD, 0, sheet);
    EXPECT_EQ(row(s, 0), "999....") << "clipped at the left edge";
    EXPECT_EQ(mem_read8(PIXELS, 7 + 0), 254) << "a run of colour 254";
    EXPECT_EQ(mem_read8(PIXELS, 7 + 1), 255) << "a run of colour 255";
    EXPECT_EQ(mem_read8(PIXELS, 7 + 2), 0);
    EXPECT_EQ(row(s, 2), "234....");
}

TEST_F(SpriteTest, ScaledDrawsStandOnTheirBottomRow) {
    const far_pointer sheet = load("TEST");
    ASSERT_NE(sheet, 0u);
    auto s = target(8, 6);
    push_call({50, 5});
    sprite_draw_scaled(1, 3, RECORD, 50, 5, sheet);
    // The draw writes the top row back into the pushed frame: 5 - 2 + 1 = 4.
    EXPECT_EQ(static_cast<i16>(stack_word(6)), 4) << "top row of a 2-row sprite ending on 5";
    // 5 x 4 at 50 percent: columns 0, 2, 4 and rows 0, 2 (the accumulator from 50 reaches 100
    // on the first step), centred on x 3.
    EXPECT_EQ(rows(s)[4], "..135...");
    EXPECT_EQ(rows(s)[5], "..572...");
    const far_pointer out = far_make(DATA_SEGMENT, 0x7200);
    // Returns the top row, 20 - 2 + 1 = 19. The left edge is 10 - 300 / 200 = 9 in whole numbers,
    // and the size 3 x 2 agrees with the pixels drawn above.
    EXPECT_EQ(sprite_scaled_rectangle(1, 10, 20, out, 50, sheet), 19);
    EXPECT_EQ(ds_read16(0x7204), 9) << "x - (5 x 50 + 50) / 200";
    EXPECT_EQ(ds_read16(0x7208), 3);
    EXPECT_EQ(ds_read16(0x720A), 2);
}

TEST_F(SpriteTest, ArenaPlacesSheetsOneAfterAnother) {
    ASSERT_EQ(sprite_arena_create(), 0);
    const far_pointer base = ds_read_far(SPRITE_ARENA_BASE);
    mem_write_block(DATA_SEGMENT, NAME, "TEST", 5);
    const far_pointer first = sprite_arena_load_sheet(0, NAME);
    EXPECT_EQ(first, base);
    const u32 size = ds_read32(SPRITE_ARENA_LAST_SIZE);
    // The sheet's size is taken off the free space and added to the next address, so the two must
    // move together.
    EXPECT_EQ(ds_read32(SPRITE_ARENA_FREE), SPRITE_ARENA_SIZE - size);
    EXPECT_EQ(ds_read16(SPRITE_ARENA_SHEETS), 1);
    EXPECT_EQ(ds_read_far(SPRITE_ARENA_NEXT), far_add(base, static_cast<u16>(size)));
    EXPECT_EQ(ds_read_far(SPRITE_ARENA_LOAD_ADDRESS), 0u);
}

TEST_F(SpriteTest, ArenaPointerIsNormalisedPastSixtyFourKilobytes) {
    ASSERT_EQ(sprite_arena_create(), 0);
    const far_pointer base = ds_read_far(SPRITE_ARENA_BASE);
    // Leaves 16 bytes below the 64 KB limit of an offset, fewer than the sheet needs, so the next
    // address has to move into a higher segment.
    ds_write_far(SPRITE_ARENA_NEXT, far_add(base, 0xFFF0));
    mem_write_block(DATA_SEGMENT, NAME, "TEST", 5);
    ASSERT_NE(sprite_arena_load_sheet(0, NAME), 0u);
    const u32 size = ds_read32(SPRITE_ARENA_LAST_SIZE);
    const far_pointer next = ds_read_far(SPRITE_ARENA_NEXT);
    // Compared as linear addresses, since different segment and offset pairs can name the same
    // byte. The sum takes the base's offset as 0.
    EXPECT_EQ(mem_linear(far_segment(next), far_offset(next)),
              mem_linear(far_segment(base), 0) + 0xFFF0 + size)
        << "the game's offset would wrap to the start of the block";
}

} // namespace
