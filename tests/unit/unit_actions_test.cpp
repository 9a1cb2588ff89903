// The move check: every reason code, with the moving unit (and a ship's passengers) first on
// their tile afterwards.
#include "unit_fixture.h"

#include "glue_unit_actions.h"
#include "glue_unit_table.h"
#include "map_layers.h"
#include "unit.h"
#include "unit_actions.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace kestu_test;

namespace {

// Indexed as row y, column x: the land fills x 5 to 8 on rows 1 to 3, the two sea lane tiles are
// (1,1) and (2,1), and column 4 is the water from which the landfall rows start.
const map_art MAP = {
    "~~~~~~~~~~", //
    "~::~~pppp~", //
    "~~~~~pppp~", //
    "~~~~~pppp~", //
    "~~~~~~~~~~", //
};
// Gives (3,3) region 2 although the map has plain water there, with region 1 around it. That
// single tile is the lake which the Galleon row enters from (2,3).
const map_art REGIONS = {
    "0000000000", //
    "0111111110", //
    "0111111110", //
    "0112111110", //
    "0000000000", //
};

class UnitActions : public UnitTest {
  protected:
    // Runs before each row, since scenes leave units and colonies behind and one of them edits the
    // terrain of (5,1).
    void fresh() {
        world.reset();
        fill_types();
        small_map(MAP);
        world.regions(REGIONS);
    }
};

TEST_F(UnitActions, CheckMoveReasons) {
    struct row {
        const char *what;
        // Builds the scene and returns the moving unit; the target follows.
        std::function<i16(world_builder &)> scene;
        i16 x, y;
        u16 result;
        // Needed beside the result: 0 comes with allowed moves and also with some refusals, such
        // as the ship onto row 0.
        i16 reason;
        i16 landing; // -1: not checked
    };
    const row rows[] = {
        {"a ship off the side", [](world_builder &w) { return w.unit(13, 0, 1, 2); }, 0, 2, 0, 4,
         -1},
        {"a ship onto row 0", [](world_builder &w) { return w.unit(13, 0, 1, 1); }, 1, 0, 0, 0, -1},
        {"a soldier off the side", [](world_builder &w) { return w.unit(1, 0, 8, 2); }, 9, 2, 0, 0,
         -1},
        {"a Caravel onto foreign ships",
         [](world_builder &w) {
             w.unit(14, 1, 4, 2);
             return w.unit(13, 0, 3, 2);
         },
         4, 2, 0, 7, -1},
        {"a Privateer onto foreign ships",
         [](world_builder &w) {
             w.unit(14, 1, 4, 2);
             return w.unit(16, 0, 3, 2);
         },
         4, 2, 1, 0, -1},
        {"a Galleon onto a lake", [](world_builder &w) { return w.unit(15, 0, 2, 3); }, 3, 3, 0, 8,
         -1},
        {"east along the sea lane", [](world_builder &w) { return w.unit(13, 0, 1, 1); }, 2, 1, 0,
         5, -1},
        {"east along the lane on a go-to",
         [](world_builder &w) {
             // The same step as the row above, which is refused with reason 5; go-to orders alone
             // turn it into an allowed move.
             const i16 u = w.unit(13, 0, 1, 1);
             unit_set_orders(static_cast<u16>(u), UNIT_ORDERS_GO_TO);
             return u;
         },
         2, 1, 1, 0, -1},
        {"west along the sea lane", [](world_builder &w) { return w.unit(13, 0, 2, 1); }, 1, 1, 1,
         0, -1},
        {"landfall",
         [](world_builder &w) {
             // The passenger is made before the ship, so it is unit 0, the landing unit this row
             // expects.
             w.unit(0, 0, 4, 2);
             return w.unit(13, 0, 4, 2);
         },
         5, 2, 0, 2, 0},
        {"landfall on a river",
         [](world_builder &w) {
             w.unit(0, 0, 4, 1);
             // Ors the river bit in so that the land below it stays; the same kind of landing then
             // gives reason 3 instead of 2.
             map_tile_set_terrain(5, 1, static_cast<u8>(map_tile_terrain(5, 1) | TERRAIN_RIVER));
             return w.unit(13, 0, 4, 1);
         },
         5, 1, 0, 3, 0},
        {"no passenger with moves",
         [](world_builder &w) {
             const i16 c = w.unit(0, 0, 4, 2);
             // A type 0 unit has one move, stored as 3 thirds, so 3 used leaves it none and no
             // landfall is offered.
             unit_set_moves_used(static_cast<u16>(c), 3);
             return w.unit(13, 0, 4, 2);
         },
         5, 2, 0, 0, -1},
        {"a foreign unit on the coast",
         [](world_builder &w) {
             w.unit(0, 0, 4, 2);
             w.unit(19, 5, 5, 2);
             return w.unit(13, 0, 4, 2);
         },
         5, 2, 0, 0, -1},
        {"a ship into a foreign colony",
         [](world_builder &w) {
             // The colony on the target tile makes the difference: the ship may enter, where bare
             // coast gives the landfall reason.
             w.colony(1, 5, 2, "Foreign");
             w.unit(0, 0, 4, 2);
             return w.unit(13, 0, 4, 2);
         },
         5, 2, 1, 0, -1},
        {"ashore from aboard onto braves",
         [](world_builder &w) {
             w.unit(19, 5, 5, 2);
             // Returns the soldier and not the ship made after it, so the check is made for a
             // passenger standing on a water tile.
             const i16 s = w.unit(1, 0, 4, 2);
             w.unit(13, 0, 4, 2);
             return s;
         },
         5, 2, 0, 9, -1},
        {"from a colony onto braves",
         [](world_builder &w) {
             // The same soldier and braves as above, but starting on land in a colony, which lifts
             // reason 9.
             w.colony(0, 5, 1, "Home");
             w.unit(19, 5, 5, 2);
             return w.unit(1, 0, 5, 1);
         },
         5, 2, 1, 0, -1},
        {"boarding a ship with room",
         [](world_builder &w) {
             w.unit(13, 0, 4, 2);
             return w.unit(0, 0, 5, 2);
         },
         4, 2, 1, 0, -1},
        {"boarding a foreign ship",
         [](world_builder &w) {
             w.unit(13, 1, 4, 2);
             return w.unit(0, 0, 5, 2);
         },
         4, 2, 0, 0, -1},
        {"a wagon train onto a ship",
         [](world_builder &w) {
             w.unit(15, 0, 4, 2);
             return w.unit(12, 0, 5, 2);
         },
         4, 2, 0, 0, -1},
    };
    for (const auto &r : rows) {
        fresh();
        const i16 u = r.scene(world);
        const u8 ux = unit_x(static_cast<u16>(u)), uy = unit_y(static_cast<u16>(u));
        std::vector<i16> before = stack_of(u);
        // No row expects 0x55, so a check that leaves the word unwritten fails even where the
        // reason should be 0.
        ds_write16(MOVE_CHECK_REASON, 0x55);
        EXPECT_EQ(call_unit_check_move(u, r.x, r.y), r.result) << r.what;
        EXPECT_EQ(static_cast<i16>(ds_read16(MOVE_CHECK_REASON)), r.reason) << r.what;
        if (r.landing >= 0) {
            EXPECT_EQ(static_cast<i16>(ds_read16(MOVE_CHECK_LANDING_UNIT)), r.landing) << r.what;
        }
        // The check only judges the move: allowed or not, the unit must still stand where the
        // scene put it.
        EXPECT_EQ(unit_x(static_cast<u16>(u)), ux) << r.what;
        EXPECT_EQ(unit_y(static_cast<u16>(u)), uy) << r.what;
        const std::vector<i16> after = stack_of(u);
        // Rows with company on the tile test this properly: in the landfall rows the passenger was
        // placed first, yet the ship must lead the stack. The equal size shows that reordering
        // lost or added nobody.
        EXPECT_EQ(after.front(), u) << r.what << ": the moving unit first";
        EXPECT_EQ(after.size(), before.size()) << r.what;
        EXPECT_EQ(world_check(), "") << r.what;
    }
}

} // namespace
