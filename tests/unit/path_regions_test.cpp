// Region labels and the coarse path grid (src/game/map/path_regions.h) on maps drawn with the
// world builder; the voyage animation and the sprite arena's reload are counted, not run.
#include "dispatch.h"
#include "glue_map.h"
#include "glue_map_file.h"
#include "glue_path_regions.h"
#include "map.h"
#include "map_needs.h"
#include "path_local.h"
#include "path_regions.h"
#include "renderer.h"
#include "sprite.h"
#include "world_fixture.h"

#include <cstring>
#include <vector>

using namespace kestu_test;

namespace {

int voyage_steps = 0, arena_reloads = 0;

// Behaves as a callee that returns 0 in AX and takes four bytes off the emulated stack, the size
// of a far return address. Without the SP change the stack would drift by four bytes on each call.
u32 voyage_step_stand_in() {
    ++voyage_steps;
    cpu.AX = 0;
    cpu.SP = static_cast<u16>(cpu.SP + 4);
    return 0;
}
u32 arena_reload_stand_in() {
    ++arena_reloads;
    cpu.AX = 0;
    cpu.SP = static_cast<u16>(cpu.SP + 4);
    return 0;
}
entry_thunk builder_hook(const char *name) {
    if (std::strcmp(name, "voyage_step") == 0) return voyage_step_stand_in;
    if (std::strcmp(name, "sprite_arena_reload") == 0) return arena_reload_stand_in;
    return nullptr;
}

// Fixture whose tests draw a map as text, label it through label() and then read regions, tile
// counts or the coarse grid from emulated memory.
class Regions : public WorldTest {
  protected:
    void SetUp() override {
        WorldTest::SetUp();
        voyage_steps = arena_reloads = 0;
        as_found.set(glue_double_hook, builder_hook);
        // The sprite arena lends its 80000 bytes above the world's layers.
        ds_write_far(SPRITE_ARENA_BASE, far_make(0x8000, 0));
        // The layer surfaces are filled as pictures.
        as_found.set(renderer_current, &renderer_vga_ops);
        // Saved before the next line replaces one of its members, so the change can be undone
        // after the test.
        as_found.keep(map_needs);
        map_needs.unit_stack_at = [](i16, i16) -> u16 { return 0xFFFF; };
    }
    // The order matters: the map is drawn, the layer surfaces are set up, and only then are
    // regions labelled. Returns the labeller's status, 0 or a code such as REGIONS_TOO_MANY_LAND.
    u16 label(const map_art &art) {
        world.map(art);
        call_map_layers_init_surfaces();
        return call_map_label_regions();
    }
    // Gives one hexadecimal digit per tile, so region numbers must stay within 0 to 15. Land and
    // water are numbered separately, so the same digit can stand for one of each.
    static std::vector<std::string> region_art() {
        std::vector<std::string> rows;
        for (i16 y = 0; y < map_height(); ++y) {
            std::string row;
            for (i16 x = 0; x < map_width(); ++x) row += "0123456789abcdef"[call_map_region(x, y)];
            rows.push_back(row);
        }
        return rows;
    }
};

TEST_F(Regions, OceanLakesAndLandmasses) {
    EXPECT_EQ(label({
                  "::::::::::::::::",
                  ":~~~~~~~~~~~~~~:",
                  ":~pppp~~~~pppp~:",
                  ":~p~~p~~~~p~~p~:",
                  ":~p~~p~~~~pppp~:",
                  ":~pppp~~~~~~~~~:",
                  ":~~~~~~~gG~~~~~:",
                  ":~~~~~~~hg~~~~~:",
                  ":~~~~~~~~~~~~~~:",
                  "::::::::::::::::",
              }),
              0);
    // Water: the ocean 1, the lakes 2 (met first, in the east) and 3; land: the eastern block
    // 1, the ring 2, the island 3; the outer ring 0.
    EXPECT_EQ(region_art(), (std::vector<std::string>{
                                "0000000000000000",
                                "0111111111111110",
                                "0122221111111110",
                                "0123321111122110",
                                "0123321111111110",
                                "0122221111111110",
                                "0111111133111110",
                                "0111111133111110",
                                "0111111111111110",
                                "0000000000000000",
                            }));
    EXPECT_EQ(call_map_region(3, 3), 3);
    EXPECT_EQ(call_map_region(11, 3), 2);
    // The eastern block has rows of 4, 2 and 4 land tiles, 10 in all; the two lake tiles inside it
    // are not counted.
    EXPECT_EQ(land_region_tiles(1), 10);
    EXPECT_EQ(land_region_tiles(2), 12);
    EXPECT_EQ(land_region_tiles(3), 4);
    EXPECT_EQ(voyage_steps, 2 * 8);
    EXPECT_EQ(arena_reloads, 1);
    // The lake's four tiles give its region and store nothing.
    ds_write16(0x6000, 0x1111);
    // Marker values in both output words show whether the next call writes to them.
    ds_write16(0x6002, 0x2222);
    EXPECT_EQ(call_path_grid_cell_tile(3, 3, 0x6000, 1, 0x6002), 3);
    EXPECT_EQ(ds_read16(0x6000), 0x1111);
    EXPECT_EQ(ds_read16(0x6002), 0x2222);
    // Land is taken at once; no tile of the kind gives -1.
    EXPECT_EQ(call_path_grid_cell_tile(1, 2, 0x6000, 0, 0x6002), 2);
    // The call started at (1, 2), which is ocean; the tile stored is (2, 2), the ring's north-west
    // corner.
    EXPECT_EQ(ds_read16(0x6000), 2);
    EXPECT_EQ(ds_read16(0x6002), 2);
    EXPECT_EQ(call_path_grid_cell_tile(6, 1, 0x6000, 0, 0x6002), 0xFFFF);
    // With the fourth argument 1 the search is for water. Unlike the lake above, the ocean does
    // have its tile stored.
    EXPECT_EQ(call_path_grid_cell_tile(1, 1, 0x6000, 1, 0x6002), 1);
    EXPECT_EQ(ds_read16(0x6000), 1);
    EXPECT_EQ(ds_read16(0x6002), 1);
}

// The two arms look like separate landmasses until the bottom row joins them. The total is 2 + 2 +
// 6 = 10 tiles under label 1, and the absorbed label must keep none.
TEST_F(Regions, UShapedLandJoinsUnderTheSmallerLabel) {
    label({
        "::::::::::",
        ":~~~~~~~~:",
        ":~p~~~~p~:",
        ":~p~~~~p~:",
        ":~pppppp~:",
        ":~~~~~~~~:",
        "::::::::::",
    });
    EXPECT_EQ(call_map_land_region(2, 2), 1);
    EXPECT_EQ(call_map_land_region(7, 2), 1);
    EXPECT_EQ(land_region_tiles(1), 10);
    EXPECT_EQ(land_region_tiles(2), 0);
}

TEST_F(Regions, SixteenIslandsShareTheLastRegion) {
    EXPECT_EQ(label({
                  ":::::::::::",
                  ":~~~~~~~~~:",
                  ":~p~p~p~p~:",
                  ":~~~~~~~~~:",
                  ":~p~p~p~p~:",
                  ":~~~~~~~~~:",
                  ":~p~p~p~p~:",
                  ":~~~~~~~~~:",
                  ":~p~p~p~p~:",
                  ":~~~~~~~~~:",
                  ":::::::::::",
              }),
              REGIONS_TOO_MANY_LAND);
    // Rows from the top, each from the east.
    EXPECT_EQ(call_map_region(8, 2), 1);
    EXPECT_EQ(call_map_region(2, 2), 4);
    // Three full rows of four islands come first, so the first island of the fourth row is 3 * 4 +
    // 1 = 13.
    EXPECT_EQ(call_map_region(8, 8), 13);
    EXPECT_EQ(call_map_region(4, 8), 15);
    // This is the sixteenth island; it shares 15 with its neighbour, and the status returned by
    // label() reports the overflow.
    EXPECT_EQ(call_map_region(2, 8), 15);
}

// The land fills every row inside the border, so no water tile there connects the two sides, yet
// both must read as region 1.
TEST_F(Regions, OceanOnBothSidesOfAContinentIsOneRegion) {
    label({
        "::::::::",
        ":~~pp~~:",
        ":~~pp~~:",
        ":~~pp~~:",
        "::::::::",
    });
    EXPECT_EQ(call_map_region(1, 2), 1);
    EXPECT_EQ(call_map_region(6, 2), 1);
    EXPECT_EQ(call_map_land_region(3, 1), 1); // land on the polar rows is renumbered from 1
    EXPECT_EQ(land_region_tiles(1), 6);
}

// Counting a diagonal as one step, the first map's arms are joined by (1,1), (1,2), (2,3), (3,3),
// (4,3), (5,2), (5,1), which is six steps. The second map's bar is one tile longer and needs
// seven.
TEST_F(Regions, CoarseGridLinksCellsSixStepsApartNotSeven) {
    struct row {
        map_art art;
        bool linked;
    };
    const row rows[] = {
        {{
             "::::::::::",
             ":p~~~p~~~:",
             ":p~~~p~~~:",
             ":ppppp~~~:",
             ":~~~~~~~~:",
             ":~~~~~~~~:",
             ":~~~~~~~~:",
             "::::::::::",
         },
         true},
        {{
             "::::::::::",
             ":p~~~~p~~:",
             ":p~~~~p~~:",
             ":pppppp~~:",
             ":~~~~~~~~:",
             ":~~~~~~~~:",
             ":~~~~~~~~:",
             "::::::::::",
         },
         false},
    };
    for (const row &r : rows) {
        label(r.art);
        call_path_build_coarse_grid();
        const u8 first = ds_read8(PATH_LAND_GRID + path_cell_index(0, 0));
        const u8 second = ds_read8(PATH_LAND_GRID + path_cell_index(1, 0));
        // Bit 2 is the link to the eastern neighbour and bit 6 the link back west. Comparing the
        // whole byte also proves that no other direction is linked.
        EXPECT_EQ(first, r.linked ? 1 << 2 : 0) << r.linked;
        EXPECT_EQ(second, r.linked ? 1 << 6 : 0) << r.linked;
        EXPECT_EQ(ds_read16(PATH_STEP_MODE), 0);
    }
    // The sea: the open water of cells (0, 1) and (1, 1) links both ways.
    EXPECT_NE(ds_read8(PATH_SEA_GRID + path_cell_index(0, 1)) & (1 << 2), 0);
    // Only the one bit is tested, since open water may link these cells to other neighbours too.
    // The grid read here is the one built for the last map of the loop.
    EXPECT_NE(ds_read8(PATH_SEA_GRID + path_cell_index(1, 1)) & (1 << 6), 0);
}

TEST_F(Regions, GoodTilesCountOpenLandAndItsForests) {
    label({
        "::::::::",
        ":~~~~~~:",
        ":~gGh~~:",
        ":~pwT~~:",
        ":~~~~~~:",
        "::::::::",
    });
    call_path_build_coarse_grid();
    // g, G (forest over grassland) and p count; hills, swamp and boreal forest over tundra do not.
    EXPECT_EQ(land_region_tiles(1), 6);
    // Of the six land tiles, g, G and p count, which gives 3.
    EXPECT_EQ(land_region_good_tiles(1), 3);
}

} // namespace
