// Native land claims around the selected colony.
#include "native_claims.h"

#include "colony_needs.h"
#include "colony_record.h"
#include "nation_record.h"
#include "tribe_record.h"
#include "village_record.h"

#include "glue_colony_tiles.h"

namespace {

// Decides the claim on each cell of the 5 by 5 grid centred on the selected colony. The nearest
// village in the colony's land region gives a first claim, and a chain of tests may then clear it
// to -1. The village search leaves its distance, tribe and village pointer in shared memory, so
// they are read straight after it.
constexpr u16 NEAREST_TRIBE_INDEX = 0x8D52; // i16, set by village_find_nearest
constexpr i16 FATHER_NO_CLAIMS = 2;
constexpr i16 CELLS = 5;

} // namespace

void selected_colony_compute_native_claims() {
    const i16 cx = selected_colony_x();
    const i16 cy = selected_colony_y();
    const i16 nation = selected_colony_nation();
    const i16 region = colony_needs.map_land_region(cx, cy);
    call_selected_colony_cache_tiles_in_reach();
    for (i16 y = 0; y < CELLS; ++y) {
        for (i16 x = 0; x < CELLS; ++x) {
            const i16 tx = static_cast<i16>(cx + x - 2);
            const i16 ty = static_cast<i16>(cy + y - 2);
            i16 claim = -1;
            if (colony_needs.map_is_inner_tile(tx, ty) &&
                colony_needs.village_find_nearest(tx, ty, -1, region) >= 0) {
                const i16 distance = static_cast<i16>(ds_read16(NEAREST_DISTANCE));
                const u16 tribe = ds_read16(NEAREST_TRIBE_INDEX);
                const i16 settlement_class =
                    colony_needs.tribe_settlement_class(static_cast<i16>(tribe));
                // The settlement class serves as the reach of the claim: with class 2, a tile at
                // distance 2 is claimed and one at distance 3 is not.
                if (distance <= settlement_class)
                    claim = ds_read8(
                        static_cast<u16>(ds_read16(SELECTED_VILLAGE_POINTER) + VILLAGE_NATION));
            }
            // Water and tiles already in use are free of claims; a worker value of 255 stands for
            // nobody.
            if (claim >= 0 &&
                (colony_needs.map_is_water(tx, ty) || call_selected_colony_tile_worked(x, y) ||
                 call_selected_colony_tile_worker(x, y) < 255))
                claim = -1;
            if (claim >= 0 && !(colony_needs.nation_relation(nation, claim) & RELATION_MET))
                claim = -1;
            // Only nations 0 to 3 are looked up for founding fathers.
            if (claim >= 0 && nation <= 3 &&
                colony_needs.nation_has_founding_father(nation, FATHER_NO_CLAIMS))
                claim = -1;
            // Cells are stored column by column, so x = 1, y = 2 is cell 7; no claim is stored as
            // 255.
            const u16 cell = static_cast<u16>(CELLS * x + y);
            ds_write8(static_cast<u16>(COLONY_CLAIMS + cell), static_cast<u8>(claim));
            ds_write8(static_cast<u16>(COLONY_CLAIMS_COPY + cell), static_cast<u8>(claim));
            // The map itself is marked only where no unit or settlement stands, so an existing
            // occupant is not overwritten.
            if (claim >= 0 && colony_reach_entry(x, y) == 0 &&
                colony_needs.map_unit_nation(tx, ty) < 0 &&
                colony_needs.map_settlement_nation(tx, ty) < 0)
                colony_needs.map_set_occupant_nation(tx, ty, claim);
        }
    }
}
