// Colony site values.
#include "site_values.h"

#include "colony_record.h"
#include "glue_colony_tiles.h"
#include "glue_keyboard.h"
#include "glue_map.h"
#include "glue_voyage_animation.h"
#include "map.h"
#include "map_generate.h"
#include "map_layers.h"
#include "names.h"

namespace {

// The weight of ring entry k: the four sides, the corners, two steps straight, the knight's
// moves, the tile itself.
u16 ring_weight(u16 k) {
    if (k < 4) return 9;
    if (k < 8) return 6;
    if (k < 12) return 4;
    if (k < 20) return 3;
    return 4;
}

// What a tile in reach adds before weighting.
u16 tile_worth(i16 x, i16 y, u16 type) {
    u16 worth;
    const u16 resource = call_map_special_resource(x, y);
    if (resource != 0xFFFF) {
        worth = ds_read8(static_cast<u16>(NAMES_RESOURCE_WORTH + resource));
    } else if (type == TERRAIN_OCEAN) {
        // Ocean is worth more the more land lies around it.
        u16 land = 0;
        for (u16 d = 0; d < 8; ++d)
            if (!call_map_is_water(static_cast<i16>(x + map_direction_dx(d)),
                                   static_cast<i16>(y + map_direction_dy(d))))
                ++land;
        worth = static_cast<u16>((2 + 2 * land) >> 2);
    } else {
        worth = terrain_type_worth(type);
    }
    if (call_map_terrain(x, y) & TERRAIN_RIVER) ++worth;
    return worth;
}

i16 site_sum(i16 x, i16 y) {
    if (!call_map_is_inner_tile(x, y) || call_map_is_water(x, y)) return 0;
    u16 sum = 0;
    for (u16 k = 0; k <= MAP_RING_COUNT; ++k) {
        const i16 nx = static_cast<i16>(x + map_ring_dx(k));
        const i16 ny = static_cast<i16>(y + map_ring_dy(k));
        if (!call_map_is_inner_tile(nx, ny)) continue;
        const u16 type = call_map_terrain_type(nx, ny);
        u16 worth = tile_worth(nx, ny, type);
        if (k < 4 && type == TERRAIN_OCEAN) worth = static_cast<u16>((worth + 1) >> 1);
        sum = static_cast<u16>(sum + (static_cast<u16>(worth * ring_weight(k)) >> 1));
    }
    return static_cast<i16>(sum);
}

} // namespace

void map_compute_site_values() {
    const i16 w = map_width(), h = map_height();
    for (i16 y = 0; y < h; ++y) {
        for (i16 x = 0; x < w; ++x) {
            i16 sum = site_sum(x, y);
            // Only a coast on the open ocean keeps its whole value.
            if (!call_tile_next_to_water(x, y) ||
                call_map_region(static_cast<i16>(ds_read16(WATER_TILE_X)),
                                static_cast<i16>(ds_read16(WATER_TILE_Y))) != 1)
                sum = static_cast<i16>(sum >> 1);
            const u16 type = call_map_terrain_type(x, y);
            if (type == TERRAIN_MOUNTAINS)
                sum = 0;
            else if (type == TERRAIN_HILLS)
                sum = static_cast<i16>(sum >> 1);
            const u16 value = call_clamp(static_cast<u16>(sum / 10), 0, 15);
            far_write8(call_map_visibility_pointer(x, y), static_cast<u8>(value));
        }
        call_voyage_step();
    }
}
