// Terrain tile blocks made from tile sheets of tools/gfx_formats.py, and the tile draws.
#include "exe_load.h"
#include "gfx_files.h"
#include "gfx_fixture.h"
#include "terrain_tile.h"

namespace {

using kestu_test::GfxFolder;
using kestu_test::GfxTest;

// Loads tile sheets from fixture files into blocks of twelve 16 by 16 tiles and checks the bytes
// of the block, the cleanup after a failed load and the three ways of drawing a tile. The fixture
// sprites follow a formula, pixel i of tile n being n * 16 + i in 8 bits, so expected values can
// be worked out by hand. Arguments are also pushed on the emulated stack, because some routines
// write their results back there.
constexpr u16 NAME = 0x7000;
constexpr u16 RECORD = 0x7100;

class TerrainTileTest : public GfxTest {
  protected:
    // The fixture files are written once for the suite; each test then opens its own GfxFolder
    // over them.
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
    far_pointer load(const char *name) {
        // The length includes the NUL, which ends the name for the loader.
        mem_write_block(DATA_SEGMENT, NAME, name, std::strlen(name) + 1);
        return tile_sheet_load(NAME);
    }
    static inline std::string folder;
    std::unique_ptr<GfxFolder> files;
};

TEST_F(TerrainTileTest, KindsBecomeTileNumbers) {
    // Kinds 9 and 17 both give tile 8, and 3 stays 3. The results for 20 and 8 are the kind less
    // 15, so 8 gives -7 and a negative number can come out.
    const struct { i16 kind, tile; } rows[] = {{9, 8}, {17, 8}, {3, 3}, {20, 5}, {8, -7}};
    for (const auto &r : rows) {
        // Starts each row at the same stack top, so that the argument is again at offset 4, where
        // the result is written back.
        cpu.SP = STACK_TOP;
        push_call({static_cast<u16>(r.kind)});
        EXPECT_EQ(static_cast<i16>(terrain_tile_sheet_index(static_cast<u16>(r.kind))), r.tile)
            << "kind " << r.kind;
        EXPECT_EQ(static_cast<i16>(stack_word(4)), r.tile) << "kind " << r.kind;
    }
}

TEST_F(TerrainTileTest, BlockHoldsTheTwelveSprites) {
    const far_pointer block = load("TERRAIN");
    ASSERT_NE(block, 0u);
    EXPECT_EQ(far_read8(far_add(block, 256 * 1 + 0)), 16);
    // Tile 11 ends with 176 + 255 = 431, which is 175 in 8 bits.
    EXPECT_EQ(far_read8(far_add(block, 256 * 11 + 255)), (11 * 16 + 255) & 0xFF);
    EXPECT_EQ(far_read8(far_add(block, 17)), 0) << "a transparent pixel keeps the block's byte";
    EXPECT_EQ(GfxFolder::blocks_allocated(), 1) << "the sheet is freed, the block kept";
}

TEST_F(TerrainTileTest, FewerThanTwelveSpritesDrawOnlyThose) {
    const far_pointer block = load("FEWTILES");
    ASSERT_NE(block, 0u);
    // Tile 4 is present, with 4 * 16 + 1 = 65, while the place of tile 5 keeps its zero.
    EXPECT_EQ(far_read8(far_add(block, 256 * 4 + 1)), 65);
    EXPECT_EQ(far_read8(far_add(block, 256 * 5 + 1)), 0);
}

TEST_F(TerrainTileTest, FailedLoadFreesItsBlock) {
    EXPECT_EQ(load("MISSING"), 0u);
    EXPECT_EQ(ds_read16(EXIT_VALUE), 0x0322);
    EXPECT_EQ(GfxFolder::blocks_allocated(), 0);
}

TEST_F(TerrainTileTest, DrawsPlainScaledAndBehind) {
    const far_pointer block = load("TERRAIN");
    ASSERT_NE(block, 0u);
    const auto s = surface(120, 60);
    dos_surface_write(DATA_SEGMENT, RECORD, s);
    push_call({far_offset(block), far_segment(block), 1, RECORD, 2, 3});
    terrain_tile_draw(block, 1, RECORD, 2, 3);
    EXPECT_EQ(pixel(s, 2, 3), 16);
    EXPECT_EQ(pixel(s, 17, 18), (16 + 255) & 0xFF);
    cpu.SP = STACK_TOP;
    push_call({far_offset(block), far_segment(block), 2, RECORD, 100, 50, 1});
    terrain_tile_draw_scaled(block, 2, RECORD, 100, 50, 1);
    // At scale 1 the tile is 8 pixels wide and high. It is centred on x, 100 - 4 = 96, and stands
    // on y, 50 - 7 = 43, so its last row is row 50.
    EXPECT_EQ(static_cast<i16>(stack_word(12)), 96);
    EXPECT_EQ(static_cast<i16>(stack_word(14)), 43);
    // Every second pixel from (1, 1) of tile 2: source pixel 17.
    EXPECT_EQ(pixel(s, 96, 43), (2 * 16 + 17) & 0xFF);
    EXPECT_EQ(pixel(s, 103, 50), (2 * 16 + 15 * 16 + 15) & 0xFF);
    // Puts a nonzero pixel under the tile's second column, where a plain draw would write 49.
    set_pixel(s, 5, 30, 1);
    cpu.SP = STACK_TOP;
    push_call({far_offset(block), far_segment(block), 3, RECORD, 4, 30});
    terrain_tile_draw_behind(block, 3, RECORD, 4, 30);
    EXPECT_EQ(pixel(s, 5, 30), 1) << "behind: a nonzero pixel stays";
    EXPECT_EQ(pixel(s, 4, 30), 48);
}

} // namespace
