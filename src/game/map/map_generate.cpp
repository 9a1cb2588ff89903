// The making of a new world and the finishing of a loaded map.
#include "map_generate.h"

#include "game_header.h"
#include "glue_colony_tiles.h"
#include "glue_crt_string.h"
#include "glue_draw.h"
#include "glue_map.h"
#include "glue_map_generate.h"
#include "glue_path_regions.h"
#include "glue_random.h"
#include "glue_surface.h"
#include "glue_voyage_animation.h"
#include "map.h"
#include "map_file.h"
#include "map_layers.h"
#include "nation_record.h"
#include "path_regions.h"

namespace {

// Base types the generator writes.
constexpr u8 TUNDRA = 0, DESERT = 1, PLAINS = 2, PRAIRIE = 3, GRASSLAND = 4, SAVANNAH = 5,
             MARSH = 6, SWAMP = 7;
constexpr u8 MOUNTAIN_BITS = TERRAIN_RAISED | TERRAIN_MAJOR; // A0h
constexpr u8 HIGH_BITS = 0xE0;

i16 draw(i16 lo, i16 hi) {
    return static_cast<i16>(call_random_between(static_cast<u16>(lo), static_cast<u16>(hi)));
}

dos_surface_value layer_surface(u16 layer) {
    return dos_surface_read(DATA_SEGMENT, map_layer_surface_record(layer));
}

void write_terrain(i16 x, i16 y, u8 t) {
    call_surface_set_pixel(static_cast<u16>(x), static_cast<u16>(y), t,
                           layer_surface(MAP_LAYER_TERRAIN));
}

u8 elevation(i16 x, i16 y) {
    return map_tile_flags(x, y);
}
void set_elevation(i16 x, i16 y, u8 v) {
    map_tile_set_flags(x, y, v);
}

bool is_water(i16 x, i16 y) {
    return call_map_is_water(x, y) != 0;
}

// The argument slot n (0 the first) of a far call, as the caller pushed it.
u16 argument_slot(u16 n) {
    return static_cast<u16>(cpu.SP + 4 + 2 * n);
}

i8 box(u16 field) {
    return static_cast<i8>(ds_read8(field));
}

bool inside_box(i16 x, i16 y) {
    return box(LANDMASS_BOX_MIN_X) < x && x < box(LANDMASS_BOX_MAX_X) &&
           box(LANDMASS_BOX_MIN_Y) < y && y < box(LANDMASS_BOX_MAX_Y);
}

enum class walk_kind { diagonal, wide, narrow };

// A walk of random_between(1, limit) + 2 steps from (x, y); each step marks, then moves.
void walk(i16 x, i16 y, walk_kind kind) {
    const i16 limit = kind == walk_kind::diagonal ? 64 : kind == walk_kind::wide ? 48 : 16;
    const i16 steps = static_cast<i16>(draw(1, limit) + 2);
    for (i16 i = 0; i < steps; ++i) {
        if (!inside_box(x, y)) break;
        if (kind == walk_kind::narrow) {
            call_surface_set_pixel(static_cast<u16>(x), static_cast<u16>(y), 1,
                                   layer_surface(MAP_LAYER_VISIBILITY));
        } else {
            call_map_generate_plot_land(x, y);
            if (kind == walk_kind::wide) {
                if (draw(1, 4) == 1) call_map_generate_plot_land(x + 1, y + 1);
                if (draw(1, 4) == 1) call_map_generate_plot_land(x - 1, y + 1);
                if (draw(1, 4) == 1) call_map_generate_plot_land(x + 1, y - 1);
                if (draw(1, 4) == 1) call_map_generate_plot_land(x - 1, y - 1);
            }
        }
        const i16 d = draw(1, 4);
        const u16 direction = static_cast<u16>(kind == walk_kind::narrow ? 2 * d - 2 : 2 * d - 1);
        x = static_cast<i16>(x + map_direction_dx(direction));
        y = static_cast<i16>(y + map_direction_dy(direction));
    }
    // The walk moved its position in its own argument words.
    mem_write16(cpu.SS, argument_slot(0), static_cast<u16>(x));
    mem_write16(cpu.SS, argument_slot(1), static_cast<u16>(y));
    call_voyage_step();
}

// Two land tiles meeting only at a corner are joined by land.
void join_diagonals(i16 w, i16 h) {
    if (h < 3) return;
    for (i16 y = 1; y < h - 1; ++y) {
        for (i16 x = 1; x < w - 1;) {
            const u16 p = (elevation(x, y) ? 1 : 0) | (elevation(x + 1, y) ? 2 : 0) |
                          (elevation(x, y + 1) ? 4 : 0) | (elevation(x + 1, y + 1) ? 8 : 0);
            if (p == 9 || p == 6) {
                set_elevation(x + 1, y, 1);
                set_elevation(x, y + 1, 1);
                set_elevation(x + 1, y + 1, 1);
                // The scan goes on one row up from the same column.
                if (y > 0) --y;
            } else {
                ++x;
            }
        }
    }
}

// The base type of every tile from its latitude, raised by its elevation count.
void terrain_by_latitude(i16 w, i16 h, i16 temperature) {
    const i16 m = static_cast<i16>(h >> 1);
    for (i16 y = 0; y < h; ++y) {
        for (i16 x = 0; x < w; ++x) {
            const i16 r1 = draw(1, 16);
            const i16 r2 = draw(1, 16);
            const i16 lat =
                static_cast<i16>(m - (r1 + y) >= -7 ? m - (r2 + y) + 8 : (r2 + y - 8) - m);
            const i16 s = static_cast<i16>(lat - 2 * temperature + 2);
            u8 base = TUNDRA;
            if (s <= 23)
                base = ds_read8(static_cast<u16>(MAP_LATITUDE_BANDS + (s > 0 ? s : 0) / 4));
            const u8 e = elevation(x, y);
            u8 t = TERRAIN_OCEAN;
            if (e == 1)
                t = base;
            else if (e == 2)
                t = static_cast<u8>(base | TERRAIN_RAISED);
            else if (e >= 3)
                t = static_cast<u8>(base | MOUNTAIN_BITS);
            write_terrain(x, y, t);
        }
        call_voyage_step();
    }
}

// The end of a moisture step: dry land gives moisture back, wet land uses some.
void moisture_tail(i16 &moisture, i16 climate) {
    if (moisture <= 0) {
        if (moisture < 0) ++moisture;
    } else {
        moisture = static_cast<i16>(moisture - draw(1, static_cast<i16>(7 - 2 * climate)));
    }
}

// Raised land in a moisture sweep: mountains take moisture, hills are flattened (the landmass
// counts' hills do not survive), both end as any wet tile does. False for flat land.
bool moisture_on_raised(u8 &t, i16 &moisture, i16 climate) {
    if (t & TERRAIN_MAJOR)
        moisture = static_cast<i16>(moisture - 3);
    else if (t & TERRAIN_RAISED)
        t &= 0x5F;
    else
        return false;
    moisture_tail(moisture, climate);
    return true;
}

// Dry air over flat land, in the sweep from the west: the land grows drier (tundra keeps no
// forest unless by water) and the air takes moisture back.
void drier(i16 x, i16 y, u8 &b, i16 &moisture) {
    switch (b) {
    case TUNDRA: set_elevation(x, y, 2); break;
    case PLAINS: b = TUNDRA; break;
    case PRAIRIE:
        b = DESERT;
        if (draw(0, static_cast<i16>(-moisture)) == 0) {
            b = PLAINS;
            --moisture;
        }
        break;
    case GRASSLAND: b = PRAIRIE; break;
    default: break;
    }
    ++moisture;
}

// Moist air over flat land: the land grows wetter and the air gives up moisture. Grassland may
// become marsh (one draw in four from the west, one in two from the east) and savannah swamp
// (one in four from the west, always from the east); desert turns to prairie only from the east.
void wetter(u8 &b, i16 &moisture, i16 climate, bool from_east) {
    if (b == GRASSLAND || b == SAVANNAH) {
        moisture = static_cast<i16>(moisture - 2);
        if (b == GRASSLAND) {
            if (draw(0, from_east ? 1 : 3) == 0) b = MARSH;
        } else if (from_east || draw(0, 3) == 0) {
            b = SWAMP;
        }
        moisture_tail(moisture, climate);
        return;
    }
    if (b == TUNDRA)
        b = PLAINS;
    else if (b == PLAINS || (from_east && b == DESERT))
        b = PRAIRIE;
    else if (b == PRAIRIE)
        b = GRASSLAND;
    moisture = static_cast<i16>(moisture - draw(1, static_cast<i16>(7 - 2 * climate)));
}

// West to east: the moisture carried from the western ocean.
void sweep_west_to_east(i16 w, i16 y, i16 cap, i16 climate) {
    i16 moisture = draw(0, cap);
    for (i16 x = 0; x < w; ++x) {
        u8 t = map_tile_terrain(x, y);
        u8 b = t & TERRAIN_BASE_MASK;
        if (t == TERRAIN_OCEAN) {
            if (moisture < cap) ++moisture;
            continue;
        }
        if (moisture_on_raised(t, moisture, climate)) {
            // raised land done
        } else if (moisture < 0) {
            drier(x, y, b, moisture);
        } else if (moisture > 0) {
            wetter(b, moisture, climate, false);
        }
        write_terrain(x, y, static_cast<u8>((t & HIGH_BITS) | b));
    }
}

// East to west: the moisture carried from the eastern ocean.
void sweep_east_to_west(i16 w, i16 y, i16 cap, i16 climate) {
    i16 moisture = 0;
    for (i16 x = static_cast<i16>(w - 1); x >= 0; --x) {
        u8 t = map_tile_terrain(x, y);
        u8 b = t & TERRAIN_BASE_MASK;
        if (b == TERRAIN_OCEAN) {
            if (moisture < cap) ++moisture;
            continue;
        }
        if (moisture_on_raised(t, moisture, climate)) {
            // raised land done
        } else if (moisture <= 0) {
            if (moisture < 0) ++moisture;
        } else {
            wetter(b, moisture, climate, true);
        }
        write_terrain(x, y, static_cast<u8>((t & HIGH_BITS) | b));
    }
}

void moisture(i16 w, i16 h, i16 climate) {
    const i16 m = static_cast<i16>(h >> 1);
    for (i16 y = 0; y < h; ++y) {
        const i16 dist = static_cast<i16>(m > y ? m - y : y - m);
        const i16 band = static_cast<i16>((h >> 2) - dist);
        const i16 cap = static_cast<i16>((band < 0 ? -band : band) + 4 * climate);
        sweep_west_to_east(w, y, cap, climate);
        sweep_east_to_west(w, y, static_cast<i16>(climate + (dist >> 1)), climate);
        call_voyage_step();
    }
}

// What a variety pick does on open land, by base type: the chances of rising as hills and as
// mountains, a change of type (drawn from 0 to change_range, none for 0) and a forest mark in the
// elevation scratch (drawn from 0 to 1, none for 0); both happen on a draw of 0, for Swamp on a
// draw of 1.
struct variety_row {
    i16 hills, mountains, change_range;
    u8 change_to, elevation;
    bool on_zero;
};
constexpr variety_row VARIETY_ROWS[8] = {
    {1, 0, 1, PLAINS, 0, true},    // Tundra
    {1, 1, 1, PRAIRIE, 0, true},   // Desert
    {2, 2, 0, PLAINS, 2, true},    // Plains
    {2, 2, 2, PLAINS, 2, true},    // Prairie
    {3, 1, 1, MARSH, 1, true},     // Grassland
    {3, 2, 1, SWAMP, 1, true},     // Savannah
    {5, 3, 1, GRASSLAND, 2, true}, // Marsh
    {5, 3, 1, SAVANNAH, 2, false}, // Swamp
};

// Single tiles changed, raised or lowered at random.
void variety(i16 w, i16 h, i16 variety_option) {
    if (variety_option < 0) return;
    // The hills and mountain chances carry over to picks on raised land; both start at 0 so
    // that such a pick before any other draws nothing from an unset word.
    i16 hills = 0, mountains = 0;
    i16 x = 0, y = 0;
    const i32 picks = 800 * (static_cast<i32>(variety_option) + 1);
    for (i32 i = 0; i < picks; ++i) {
        if ((i & 1) == 0) {
            x = draw(1, static_cast<i16>(w - 2));
            y = draw(1, static_cast<i16>(h - 2));
        } else {
            const u16 k = static_cast<u16>(draw(0, 8));
            x = static_cast<i16>(x + map_direction_dx(k));
            y = static_cast<i16>(y + map_direction_dy(k));
        }
        u8 t = map_tile_terrain(x, y);
        u8 b = t & TERRAIN_BASE_MASK;
        if (t & TERRAIN_MAJOR) {
            // A lake is tried; the write below makes the tile flat land again.
            if (call_map_generate_try_lake(x, y) == 1) t = static_cast<u8>(t & ~MOUNTAIN_BITS);
        } else if (t & TERRAIN_RAISED) {
            t |= TERRAIN_MAJOR;
            set_elevation(x, y, 1);
        } else {
            hills = 0;
            mountains = 0;
            if (b <= SWAMP) {
                const variety_row &r = VARIETY_ROWS[b];
                hills = r.hills;
                mountains = r.mountains;
                if (r.change_range != 0 && (draw(0, r.change_range) == 0) == r.on_zero)
                    b = r.change_to;
                if (r.elevation != 0 && (draw(0, 1) == 0) == r.on_zero)
                    set_elevation(x, y, r.elevation);
            }
        }
        if (hills != 0 && draw(0, hills) == 0) {
            if (mountains != 0)
                t = static_cast<u8>(t | (draw(0, mountains) != 0 ? TERRAIN_RAISED : MOUNTAIN_BITS));
            else
                t |= TERRAIN_RAISED;
        }
        write_terrain(x, y, static_cast<u8>((t & HIGH_BITS) | b));
    }
    call_voyage_step();
}

// Forest on land the variety marked, and often by water.
void forests(i16 w, i16 h) {
    for (i16 y = 0; y < h; ++y) {
        call_voyage_step();
        for (i16 x = 0; x < w; ++x) {
            u8 t = map_tile_terrain(x, y);
            if (t == TERRAIN_OCEAN) continue;
            if (elevation(x, y) == 1) {
                t = static_cast<u8>(t + (draw(0, 8) == 0 ? 8 : 16));
            } else if (call_tile_next_to_water(x, y)) {
                if (draw(0, 1) == 0)
                    t = static_cast<u8>(t + 8);
                else if (draw(0, 4) != 0)
                    t = static_cast<u8>(t + 16);
            }
            write_terrain(x, y, t);
        }
    }
}

// Ocean strip, coast columns, polar tiles, sea lanes, polar rows.
void edges_and_lanes(i16 w, i16 h, i16 band) {
    const dos_surface_value terrain = layer_surface(MAP_LAYER_TERRAIN);
    call_fill_rectangle(0, static_cast<u16>(band == 1 ? 0 : h - 4), static_cast<u16>(w),
                        TERRAIN_OCEAN, 4, terrain);
    call_draw_rectangle_outline(2, 0, static_cast<u16>(w - 3), TERRAIN_OCEAN,
                                static_cast<u16>(h - 1), terrain);

    for (int i = 0; i < 40; ++i) {
        write_terrain(static_cast<i16>(draw(1, w) - 1), 1, TERRAIN_ARCTIC);
        write_terrain(static_cast<i16>(draw(1, w) - 1), static_cast<i16>(h - 2), TERRAIN_ARCTIC);
    }

    if (h >= 3) {
        for (i16 y = 1; y <= h - 2; ++y) {
            for (i16 x = static_cast<i16>(w - 1); is_water(x, y) && x >= (w >> 1); --x)
                write_terrain(
                    x, y, static_cast<u8>((map_tile_terrain(x, y) & HIGH_BITS) | TERRAIN_SEA_LANE));
            call_voyage_step();
        }
    }

    for (i16 y = 1; y <= h - 2; ++y) {
        i16 east = 0;
        for (i16 x = static_cast<i16>(w - 1); x >= 1; --x) {
            if (!is_water(x, y)) {
                east = x;
                break;
            }
        }
        if (east != 0) {
            i16 x = static_cast<i16>(east + 3 < w - 2 ? east + 3 : w - 2);
            for (i16 yy = static_cast<i16>(y - 3); yy <= y + 3; ++yy) {
                if (!call_map_is_inner_tile(x, yy)) continue;
                while (!is_water(x, yy) && x < w - 2) ++x;
                if (is_water(x, yy))
                    write_terrain(
                        x, yy,
                        static_cast<u8>((map_tile_terrain(x, yy) & HIGH_BITS) | TERRAIN_OCEAN));
            }
        }
        call_voyage_step();
    }

    for (i16 y = 1; y <= h - 2; ++y) {
        bool lanes = true;
        for (i16 x = static_cast<i16>(w - 1); x >= 1; --x) {
            const u8 t = map_tile_terrain(x, y);
            if (lanes && (t & TERRAIN_BASE_MASK) == TERRAIN_SEA_LANE) continue;
            lanes = false;
            if (is_water(x, y))
                write_terrain(x, y, static_cast<u8>((t & HIGH_BITS) | TERRAIN_OCEAN));
        }
        call_voyage_step();
    }

    const i16 rows[2][3] = {
        {static_cast<i16>(h - 2), static_cast<i16>(h - 3), static_cast<i16>(h - 4)}, {1, 2, 3}};
    for (const auto &pass : rows) {
        for (i16 x = 0; x < w; ++x) {
            if (!is_water(x, pass[0])) write_terrain(x, pass[0], TERRAIN_ARCTIC);
            if (!is_water(x, pass[1]))
                write_terrain(x, pass[1], draw(0, 1) > 0 ? TERRAIN_ARCTIC : TUNDRA);
            if (draw(0, 1) != 0 && !is_water(x, pass[2])) write_terrain(x, pass[2], TUNDRA);
        }
    }
    call_voyage_step();
}

// A new world from the options.
void new_world(i16 w, i16 h) {
    const i16 size = world_option(0), forms = world_option(1), temperature = world_option(2),
              climate = world_option(3), variety_option = world_option(4);
    ds_write16(LAND_COUNT, 0);
    call_surface_fill(TERRAIN_OCEAN, layer_surface(MAP_LAYER_TERRAIN));
    call_surface_fill(0, layer_surface(MAP_LAYER_FLAGS));

    ds_write8(LANDMASS_BOX_MIN_X, 3);
    ds_write8(LANDMASS_BOX_MIN_Y, 0);
    ds_write8(LANDMASS_BOX_MAX_X, static_cast<u8>(w - 6));
    ds_write8(LANDMASS_BOX_MAX_Y, static_cast<u8>(h));
    const i16 band = draw(0, 1);
    if (band == 0)
        ds_write8(LANDMASS_BOX_MAX_Y, static_cast<u8>(h - 6));
    else
        ds_write8(LANDMASS_BOX_MIN_Y, 5);

    const i16 target = static_cast<i16>(320 * (size + forms) + 320);
    do {
        call_map_generate_add_landmass(0);
    } while (land_count() < target);

    call_map_label_regions();
    i16 islands = 15;
    for (u16 r = 0; r < MAP_REGION_COUNT; ++r)
        if (land_region_tiles(r) != 0) --islands;
    if (islands > 0 && forms > 0) islands = static_cast<i16>(islands - draw(0, islands));
    for (i16 i = 0; i < islands; ++i) call_map_generate_add_landmass(1);

    join_diagonals(w, h);
    call_voyage_step();
    terrain_by_latitude(w, h, temperature);
    moisture(w, h, climate);
    variety(w, h, variety_option);
    forests(w, h);
    call_map_generate_river();
    edges_and_lanes(w, h, band);
}

// What a new world and a loaded America share.
void finish(u16 mode, i16 w, i16 h) {
    const dos_surface_value terrain = layer_surface(MAP_LAYER_TERRAIN);
    call_draw_rectangle_outline(0, 0, static_cast<u16>(w - 1), TERRAIN_SEA_LANE,
                                static_cast<u16>(h - 1), terrain);
    call_draw_rectangle_outline(1, 0, static_cast<u16>(w - 2), TERRAIN_SEA_LANE,
                                static_cast<u16>(h - 1), terrain);
    call_fill_rectangle(0, 0, static_cast<u16>(w), TERRAIN_ARCTIC, 1, terrain);
    call_fill_rectangle(0, static_cast<u16>(h - 1), static_cast<u16>(w), TERRAIN_ARCTIC, 1,
                        terrain);

    // Hills and mountains lose their forest; the second forest codes fold into the first.
    for (i16 x = 0; x < w; ++x) {
        for (i16 y = 0; y < h; ++y) {
            const u8 t = map_tile_terrain(x, y);
            const u8 b = t & TERRAIN_BASE_MASK;
            if (b > 23) continue;
            if (t & TERRAIN_RAISED)
                write_terrain(x, y, t & 0xE7);
            else if (b >= 16)
                write_terrain(x, y, static_cast<u8>(t - 8));
        }
        call_voyage_step();
    }

    call_map_label_regions();
    call_surface_fill(0, layer_surface(MAP_LAYER_FLAGS));
    call_surface_fill(0, layer_surface(MAP_LAYER_VISIBILITY));

    if (h >= 3) {
        const i16 limit = static_cast<i16>(mode == 0 ? w >> 1 : w - 16);
        for (i16 y = 1; y <= h - 2; ++y) {
            for (i16 x = 1; x < limit && is_water(x, y); ++x)
                call_map_set_flags(x, y, MAP_FLAG_WESTERN_OCEAN, 1);
            call_voyage_step();
        }
    }

    // Fish only where land is near.
    for (i16 y = 0; y < h; ++y) {
        for (i16 x = 0; x < w; ++x) {
            if (!is_water(x, y) || call_map_special_resource(x, y) == 0xFFFF) continue;
            bool land = false;
            for (u16 k = 0; k < MAP_RING_COUNT && !land; ++k) {
                const i16 nx = static_cast<i16>(x + map_ring_dx(k));
                const i16 ny = static_cast<i16>(y + map_ring_dy(k));
                land = call_map_is_inner_tile(nx, ny) && !is_water(nx, ny);
            }
            if (!land) call_map_set_flags(x, y, MAP_FLAG_RESOURCE_GONE, 1);
        }
        call_voyage_step();
    }

    if (mode != 0 && ds_read16(EDITOR_MAP_FLAG) == 0) {
        const far_pointer p0 = call_map_terrain_pointer(AMERICA_MOUNTAIN_X0, AMERICA_MOUNTAIN_Y0);
        far_write8(p0, static_cast<u8>(far_read8(p0) | MOUNTAIN_BITS));
        const far_pointer p1 = call_map_terrain_pointer(AMERICA_MOUNTAIN_X1, AMERICA_MOUNTAIN_Y1);
        far_write8(p1, static_cast<u8>(far_read8(p1) | MOUNTAIN_BITS));
    }

    // The arrival order: the human nation is placed first, in a new world in a middle row.
    i8 slots[4] = {-1, -1, -1, -1};
    const i16 human = game_header_human_nation();
    for (i16 i = 0; i < 4; ++i) {
        i16 r;
        do {
            r = (i == 0 && mode == 0) ? draw(1, 2) : draw(0, 3);
        } while (slots[r] != -1);
        slots[r] = static_cast<i8>((i + human) % 4);
        call_voyage_step();
    }
    for (i16 k = 0; k < 4; ++k) {
        const u16 n = static_cast<u16>(slots[k]);
        const i16 y = static_cast<i16>((k + 1) * (h / 5));
        i16 x = static_cast<i16>(w - 2);
        while (x >= 3 && call_map_terrain_type(x, y) == TERRAIN_SEA_LANE) --x;
        nation_set_arrival_x(n, static_cast<u8>(x + 1));
        nation_set_arrival_y(n, static_cast<u8>(y));
    }
}

} // namespace

void map_generate(u16 mode) {
    const i16 w = map_width(), h = map_height();
    map_set_seed_word(call_random_between(1, 32767));
    ds_write16(TERRAIN_RESOURCE_TABLE, 0);
    if (mode == 0) new_world(w, h);
    finish(mode, w, h);
}

u16 map_generate_try_lake(i16 x, i16 y) {
    if (!call_map_is_inner_tile(x, y)) return 0;
    const i16 diagonals[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    for (const auto &d : diagonals)
        if (map_tile_terrain(static_cast<i16>(x + d[0]), static_cast<i16>(y + d[1])) ==
            TERRAIN_OCEAN)
            return 0;
    map_tile_set_terrain(x, y, TERRAIN_OCEAN);
    return 1;
}

// ---- landmasses ----

void map_generate_plot_land(i16 x, i16 y) {
    const i16 w = map_width(), h = map_height();
    if (x != 0 && y != 0 && x < w && y < h) {
        const dos_surface_value scratch = layer_surface(MAP_LAYER_VISIBILITY);
        call_surface_set_pixel(static_cast<u16>(x), static_cast<u16>(y), 1, scratch);
        if (x < w - 1)
            call_surface_set_pixel(static_cast<u16>(x + 1), static_cast<u16>(y), 1, scratch);
        if (y < h - 1)
            call_surface_set_pixel(static_cast<u16>(x), static_cast<u16>(y + 1), 1, scratch);
    }
    call_voyage_step();
}

void map_generate_walk_diagonal(i16 x, i16 y) {
    walk(x, y, walk_kind::diagonal);
}

void map_generate_walk_wide(i16 x, i16 y) {
    walk(x, y, walk_kind::wide);
}

void map_generate_walk_narrow(i16 x, i16 y) {
    walk(x, y, walk_kind::narrow);
}

void map_generate_add_landmass(u16 island) {
    const i16 w = map_width(), h = map_height();
    call_surface_fill(0, layer_surface(MAP_LAYER_VISIBILITY));
    i16 x, y;
    do {
        x = static_cast<i16>(draw(1, static_cast<i16>(w - 16)) + 7);
        y = static_cast<i16>(draw(1, static_cast<i16>(h - 8)) + 3);
    } while (island && elevation(x, y) != 0);
    if (island) {
        const i16 k = draw(1, 10);
        call_map_generate_walk_narrow(x, y);
        if (k >= 7) call_map_generate_walk_narrow(x, y);
        if (k >= 8) call_map_generate_walk_narrow(x, y);
    } else if (world_option(1) >= 2) {
        call_map_generate_walk_wide(x, y);
    } else {
        call_map_generate_walk_diagonal(x, y);
    }
    for (i16 ty = 0; ty < h; ++ty) {
        for (i16 tx = 0; tx < w; ++tx) {
            if (map_tile_visibility(tx, ty) == 0) continue;
            set_elevation(tx, ty, static_cast<u8>(elevation(tx, ty) + 1));
            ds_write16(LAND_COUNT, static_cast<u16>(land_count() + 1));
        }
    }
    call_voyage_step();
}

// ---- rivers ----

namespace {

u8 backup_byte(i16 x, i16 y) {
    return map_tile_visibility(x, y);
}

// One river from a random source; whether it stands.
bool river_attempt(i16 w, i16 h, i16 climate) {
    const far_pointer terrain = map_layer_pointer(MAP_LAYER_TERRAIN);
    const far_pointer backup = map_layer_pointer(MAP_LAYER_VISIBILITY);
    const u16 size = static_cast<u16>(map_layer_bytes());
    call_crt_far_memcpy(backup, terrain, size);

    i16 x, y;
    do {
        x = draw(1, static_cast<i16>(w - 2));
        y = draw(1, static_cast<i16>(h - 2));
    } while ((backup_byte(x, y) & TERRAIN_RAISED) || is_water(x, y));
    const i16 source_x = x, source_y = y;

    u16 direction = static_cast<u16>(draw(0, 3) * 2);
    u16 turn = static_cast<u16>(draw(0, 1));
    i16 length = 0, mouth_x = 0, mouth_y = 0;
    bool accepted = false;
    for (;;) {
        write_terrain(x, y, static_cast<u8>(backup_byte(x, y) | TERRAIN_RIVER));
        bool found = false;
        for (u16 k = 0; k < 4; ++k) {
            const i16 nx = static_cast<i16>(x + map_orthogonal_dx(k));
            const i16 ny = static_cast<i16>(y + map_orthogonal_dy(k));
            if (is_water(nx, ny) || (backup_byte(nx, ny) & TERRAIN_RIVER)) {
                write_terrain(nx, ny, static_cast<u8>(map_tile_terrain(nx, ny) | TERRAIN_RIVER));
                mouth_x = x;
                mouth_y = y;
                found = true;
                break;
            }
        }
        const i16 r = draw(0, 99);
        if (r >= 60) {
            if (r < 96) turn ^= 1;
            direction = static_cast<u16>((direction + 2 + 4 * turn) % 8);
        }
        ++length;
        x = static_cast<i16>(x + map_direction_dx(direction));
        y = static_cast<i16>(y + map_direction_dy(direction));
        const u8 t = backup_byte(x, y);
        if (found) {
            if (length < 3) break;
            if (draw(1, static_cast<i16>(2 * climate + 12)) >= 7) {
                // The lower course from the mouth upstream becomes a major river.
                const i16 n = draw(1, static_cast<i16>(2 * climate + 3));
                i16 cx = mouth_x, cy = mouth_y;
                for (i16 i = 0; i < n; ++i) {
                    map_tile_set_terrain(cx, cy,
                                         static_cast<u8>(map_tile_terrain(cx, cy) | TERRAIN_MAJOR));
                    bool next = false;
                    for (u16 k = 0; k < 4 && !next; ++k) {
                        const i16 nx = static_cast<i16>(cx + map_orthogonal_dx(k));
                        const i16 ny = static_cast<i16>(cy + map_orthogonal_dy(k));
                        const u8 nt = map_tile_terrain(nx, ny);
                        if ((nt & TERRAIN_RIVER) && !(nt & TERRAIN_MAJOR)) {
                            cx = nx;
                            cy = ny;
                            next = true;
                        }
                    }
                    if (!next) break;
                }
            }
            accepted = true;
            break;
        }
        if (call_map_is_inner_tile(x, y) && !(t & (TERRAIN_RAISED | TERRAIN_RIVER))) continue;
        accepted = (t & TERRAIN_RIVER) && length >= 3;
        break;
    }

    if (!accepted) {
        call_crt_far_memcpy(terrain, backup, size);
        return false;
    }
    // Forest grows around the source. A ring tile in a row off the map (a source next to a
    // polar row) is skipped; a column off the map falls on the neighbouring row, as the
    // layer's offsets run on.
    for (u16 k = 0; k < MAP_RING_COUNT; ++k) {
        const i16 ny = static_cast<i16>(source_y + map_ring_dy(k));
        if (ny < 0 || ny >= h) continue;
        const far_pointer p =
            call_map_terrain_pointer(static_cast<i16>(source_x + map_ring_dx(k)), ny);
        const u8 t = far_read8(p);
        if (t & 0x10) continue;
        if (draw(0, 1) != 0) far_write8(p, static_cast<u8>(t + 8));
    }
    return true;
}

} // namespace

void map_generate_river() {
    const i16 w = map_width(), h = map_height();
    const i16 wanted = static_cast<i16>(8 * (world_option(0) + world_option(3)) + 16);
    const i16 climate = world_option(3);
    i16 made = 0;
    for (i16 attempts = 0; made < wanted && attempts < 512; ++attempts) {
        if (river_attempt(w, h, climate)) ++made;
        call_voyage_step();
    }
}
