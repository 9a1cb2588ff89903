// Native village placement.
#include "village_placement.h"

#include "colony_record.h"
#include "game_header.h"
#include "glue_crt_string.h"
#include "glue_file_helpers.h"
#include "glue_map.h"
#include "glue_random.h"
#include "glue_text_file.h"
#include "glue_text_helpers.h"
#include "glue_unit_table.h"
#include "glue_village_table.h"
#include "glue_voyage_animation.h"
#include "map.h"
#include "map_generate.h"
#include "map_layers.h"
#include "names.h"
#include "path_local.h"
#include "text_file.h"
#include "tribe_record.h"
#include "unit.h"
#include "unit_move.h"
#include "village_record.h"

namespace {

i16 draw(i16 lo, i16 hi) {
    return static_cast<i16>(call_random_between(static_cast<u16>(lo), static_cast<u16>(hi)));
}

u16 tribe_at(u16 t) {
    return static_cast<u16>(TRIBE_RECORDS + TRIBE_RECORD_SIZE * t);
}

// A cell stands for 5 x 5 tiles. A nonzero byte marks it as used, which holds off random capitals
// and makes the walk in spread_villages go on.
u16 cell_at(i16 cx, i16 cy) {
    return static_cast<u16>(VILLAGE_CELLS + cx * VILLAGE_CELL_ROWS + cy);
}

i16 nearest_village_distance(i16 x, i16 y) {
    call_village_find_nearest(x, y, -1, -1);
    return static_cast<i16>(ds_read16(NEAREST_DISTANCE));
}

bool no_units_or_settlement(i16 x, i16 y) {
    return (call_map_flags(x, y) & (MAP_FLAG_UNITS | MAP_FLAG_SETTLEMENT)) == 0;
}

// Open land a village may stand on: no desert, scrub, swamp, rain forest, arctic, water, hills
// or mountains.
bool village_land(i16 x, i16 y) {
    const u16 type = call_map_terrain_type(x, y);
    // The low three bits repeat in each group of eight, so 9 and 15 fail just as 1 and 7 do.
    return type <= 23 && (type & 7) != 1 && (type & 7) != 7;
}

// The tribe records, their level from NAMES.TXT and their alarm.
void tribe_records() {
    // One line is read for each tribe, so the section's lines have to stand in tribe order.
    call_text_file_open_section(VILLAGE_TEXT_NAMES, VILLAGE_TEXT_TRIBES);
    const u8 difficulty = game_header_difficulty();
    for (u16 t = 0; t < TRIBE_COUNT; ++t) {
        call_tribe_select(static_cast<i16>(t));
        call_text_file_read_line();
        for (int f = 0; f < 3; ++f) call_text_file_read_number(); // names and treasure
        const u16 level = call_text_file_read_number();
        const u16 r = tribe_at(t);
        // Tile (1, 1) is a starting value that random_capital overwrites, so the records have to
        // be reset before any capital is placed.
        ds_write8(static_cast<u16>(r + TRIBE_CAPITAL_X), 1);
        ds_write8(static_cast<u16>(r + TRIBE_CAPITAL_Y), 1);
        ds_write8(static_cast<u16>(r + TRIBE_LEVEL), static_cast<u8>(level));
        for (u16 i = TRIBE_RESERVED4; i <= TRIBE_HORSE_HERDS; ++i)
            ds_write8(static_cast<u16>(r + i), 0);
        for (u16 i = TRIBE_HORSES; i < TRIBE_TURN_STATE; i = static_cast<u16>(i + 2))
            ds_write16(static_cast<u16>(r + i), 0);
        for (u16 i = TRIBE_ALARM_ACCUMULATOR; i < TRIBE_ALARM; ++i)
            ds_write8(static_cast<u16>(r + i), 0);
        for (u16 n = 0; n < 4; ++n) {
            i16 alarm = draw(0, 14);
            // A draw of 10 at difficulty 3 gives a nation whose controller is 0 an alarm of 16;
            // the others keep the plain 0 to 14.
            if (player_controller(n) == 0) alarm = static_cast<i16>(alarm + 2 * difficulty);
            ds_write16(static_cast<u16>(r + TRIBE_ALARM + 2 * n), static_cast<u16>(alarm));
        }
    }
    call_voyage_step();
}

// A tribe's capital at a random spot; whether one was placed.
bool random_capital(u16 t, i16 w, i16 h) {
    // The demands on distance, column and cell loosen as k grows, so a crowded map can still take
    // a tribe late. After 12000 failures the tribe gets no capital and its village count stays 0.
    for (i16 k = 1; k <= 12000; ++k) {
        const i16 x = draw(8, static_cast<i16>(w - 8));
        const i16 y = draw(12, static_cast<i16>(h - 12));
        if (call_map_is_water(x, y) || (call_map_terrain(x, y) & TERRAIN_RAISED)) continue;
        const i16 d = nearest_village_distance(x, y);
        // The distance asked for falls by one every four tries: 80 at k = 40, 8 at k = 328, none
        // from k = 360. A distance of 0 is refused throughout.
        if (d == 0 || d < 90 - k / 4) continue;
        // Close spots open later still: distance 7 from try 1000, distance 1 from try 7000.
        if (d <= 7 && k < (8 - d) * 1000) continue;
        // Column x opens at try 8x, so column 10 from try 80 and column 40 from try 320.
        if (t <= 1 && 8 * x > k) continue; // the Incas and Aztecs keep to the west
        const u16 cell = cell_at(static_cast<i16>(x / 5), static_cast<i16>(y / 5));
        if (k < 10000 && ds_read8(cell) != 0) continue;
        const u16 r = tribe_at(t);
        ds_write8(static_cast<u16>(r + TRIBE_CAPITAL_X), static_cast<u8>(x));
        ds_write8(static_cast<u16>(r + TRIBE_CAPITAL_Y), static_cast<u8>(y));
        const i16 v = call_village_create(static_cast<i16>(t + TRIBE_FIRST_NATION), x, y);
        call_village_select(v);
        if (v >= 0)
            village_set_flags(static_cast<u16>(v),
                              village_flags(static_cast<u16>(v)) | VILLAGE_CAPITAL);
        // The count makes the tribe eligible for the draws in spread_villages, whose walk starts
        // from the capital stored above.
        ds_write8(static_cast<u16>(TRIBE_VILLAGE_COUNTS + t),
                  static_cast<u8>(ds_read8(static_cast<u16>(TRIBE_VILLAGE_COUNTS + t)) + 1));
        ds_write8(cell, 1);
        return true;
    }
    return false;
}

// A tribe's villages from its section of the tribe file (near name at file).
void listed_villages(u16 t, u16 file) {
    stack_frame section(TEXT_FILE_BUFFER_SIZE);
    const u16 people = ds_read16(static_cast<u16>(NAMES_TRIBES + NAMES_TRIBE_SIZE * t + 2));
    call_crt_far_strcpy(far_make(DATA_SEGMENT, section.base), call_string_table_entry_far(people));
    call_crt_far_strupr(far_make(DATA_SEGMENT, section.base));
    if (call_text_file_open_section(file, section.base) != 0) return;
    bool first = true;
    for (;;) {
        call_text_file_read_line();
        call_text_file_read_field();
        const i16 x = static_cast<i16>(call_string_parse_number(TEXT_FILE_FIELD));
        // An x of 0 or less is the loop's one way out, so the list has to end in something that
        // parses that way.
        if (x <= 0) break;
        call_text_file_read_field();
        const i16 y = static_cast<i16>(call_string_parse_number(TEXT_FILE_FIELD));
        for (i16 a = 0; a < 100; ++a) {
            // Adding two draws of -1 to 1 keeps the village within two tiles of the listed spot on
            // each axis and favours the middle: of the nine pairs, three give 0 and one gives 2.
            const i16 nx = static_cast<i16>(x + draw(-1, 1) + draw(-1, 1));
            const i16 ny = static_cast<i16>(y + draw(-1, 1) + draw(-1, 1));
            if (!call_map_is_inner_tile(nx, ny) || !no_units_or_settlement(nx, ny) ||
                !village_land(nx, ny))
                continue;
            // The nearest village must be more than 3 away for tries 0 to 31, more than 2 up to
            // try 64, then more than 1. A listed village that fails all 100 tries is left out.
            const i16 spacing = a < 32 ? 3 : a < 65 ? 2 : 1;
            if (nearest_village_distance(nx, ny) <= spacing) continue;
            const i16 v = call_village_create(static_cast<i16>(t + TRIBE_FIRST_NATION), nx, ny);
            // If creation fails, the capital flag waits for the tribe's next listed village, while
            // the break still ends the tries for this one.
            if (first && v >= 0) {
                village_set_flags(static_cast<u16>(v),
                                  village_flags(static_cast<u16>(v)) | VILLAGE_CAPITAL);
                first = false;
            }
            break;
        }
    }
}

// Villages spread from the capitals over free cells; the nearest village's tribe takes
// each one.
void spread_villages(i16 &total) {
    bool any_capital = false;
    for (u16 t = 0; t < TRIBE_COUNT; ++t)
        any_capital = any_capital || ds_read8(static_cast<u16>(TRIBE_VILLAGE_COUNTS + t)) != 0;
    if (!any_capital) return; // no tribe to spread from: the tribe draw would never end
    for (i16 i = 0; i < 2160; ++i) {
        if (static_cast<i16>(ds_read16(VILLAGE_COUNT)) > 83) return;
        i16 t;
        do {
            // Tribes without a village are drawn again, since they have no capital to start from.
            t = draw(0, 7);
        } while (ds_read8(static_cast<u16>(TRIBE_VILLAGE_COUNTS + t)) == 0);
        const u16 r = tribe_at(static_cast<u16>(t));
        // A capital at (37, 22) starts the walk at cell (7, 4).
        i16 cx = static_cast<i16>(ds_read8(static_cast<u16>(r + TRIBE_CAPITAL_X)) / 5);
        i16 cy = static_cast<i16>(ds_read8(static_cast<u16>(r + TRIBE_CAPITAL_Y)) / 5);
        bool off_grid = false;
        do {
            // The walk takes at least one step and crosses used cells until it meets a free one.
            // Leaving the grid gives up the round, and each axis is checked before cell_at is
            // used, so no outside cell is read.
            const u16 d = static_cast<u16>(draw(0, 7));
            cx = static_cast<i16>(cx + map_direction_dx(d));
            if (cx < 0 || cx >= static_cast<i16>(VILLAGE_CELL_COLUMNS)) {
                off_grid = true;
                break;
            }
            cy = static_cast<i16>(cy + map_direction_dy(d));
            if (cy < 0 || cy >= static_cast<i16>(VILLAGE_CELL_ROWS)) {
                off_grid = true;
                break;
            }
        } while (ds_read8(cell_at(cx, cy)) != 0);
        if (off_grid) continue;

        // Candidates come from the middle 3 x 3 tiles: cell (7, 4) gives columns 36 to 38 and rows
        // 21 to 23. Leaving out the rim keeps candidates of neighbouring cells at least 3 tiles
        // apart.
        u16 candidates = 0;
        for (i16 y = static_cast<i16>(5 * cy + 1); y <= 5 * cy + 3; ++y) {
            for (i16 x = static_cast<i16>(5 * cx + 1); x <= 5 * cx + 3; ++x) {
                if (!call_map_is_inner_tile(x, y) || !no_units_or_settlement(x, y) ||
                    !village_land(x, y))
                    continue;
                bool clear = true;
                for (u16 d = 0; d < 8 && clear; ++d)
                    clear = no_units_or_settlement(static_cast<i16>(x + map_direction_dx(d)),
                                                   static_cast<i16>(y + map_direction_dy(d)));
                if (!clear) continue;
                // The path finder's queues are borrowed as parallel lists, at most nine entries
                // long; they must stay untouched until the chosen pair is read back below.
                ds_write8(static_cast<u16>(PATH_QUEUE_X + candidates), static_cast<u8>(x));
                ds_write8(static_cast<u16>(PATH_QUEUE_Y + candidates), static_cast<u8>(y));
                ++candidates;
            }
        }
        if (candidates > 0) {
            const u16 j = static_cast<u16>(draw(0, static_cast<i16>(candidates - 1)));
            const i16 x = ds_read8(static_cast<u16>(PATH_QUEUE_X + j));
            const i16 y = ds_read8(static_cast<u16>(PATH_QUEUE_Y + j));
            // The search is run for the nation it leaves in SELECTED_TRIBE_NATION. The tribe drawn
            // above decides just where the walk starts, not who owns the village.
            call_village_find_nearest(x, y, -1, -1);
            call_village_create(static_cast<i16>(ds_read16(SELECTED_TRIBE_NATION)), x, y);
        }
        // The cell is used up even if it had no candidate, so later walks pass over it.
        ds_write8(cell_at(cx, cy), 1);
        call_voyage_step();
        // total continues from the number of random capitals and counts cells used, not villages;
        // spreading ends at 270.
        if (++total > 269) return;
    }
}

// One brave a village, near it on its own land.
void braves() {
    const i16 count = static_cast<i16>(ds_read16(VILLAGE_COUNT));
    for (i16 v = 0; v < count; ++v) {
        const i16 x = village_x(static_cast<u16>(v)), y = village_y(static_cast<u16>(v));
        const u16 region = call_map_region(x, y);
        for (i16 a = 0; a < 100; ++a) {
            const i16 nx = static_cast<i16>(x + draw(-2, 2));
            const i16 ny = static_cast<i16>(y + draw(-2, 2));
            // Water and land regions are both numbered from 1, so an equal region number does not
            // rule out water and needs the separate test.
            if (!call_map_is_inner_tile(nx, ny) || call_map_region(nx, ny) != region ||
                call_map_is_water(nx, ny) || !no_units_or_settlement(nx, ny))
                continue;
            const i16 u =
                call_unit_create(BRAVE_UNIT_TYPE, village_nation(static_cast<u16>(v)), nx, ny);
            if (u >= 0) unit_set_home(static_cast<u16>(u), static_cast<u8>(v));
            break;
        }
        call_voyage_step();
    }
}

// Each tribe's level summed over the mountains near its villages.
void mountains() {
    const i16 count = static_cast<i16>(ds_read16(VILLAGE_COUNT));
    for (i16 v = 0; v < count; ++v) {
        call_village_select(v);
        const i16 vx = village_x(static_cast<u16>(v)), vy = village_y(static_cast<u16>(v));
        const u16 r =
            tribe_at(static_cast<u16>(village_nation(static_cast<u16>(v)) - TRIBE_FIRST_NATION));
        for (i16 y = static_cast<i16>(vy - 2); y <= vy + 2; ++y) {
            for (i16 x = static_cast<i16>(vx - 2); x <= vx + 2; ++x) {
                if (!call_map_is_inner_tile(x, y) ||
                    call_map_terrain_type(x, y) != TERRAIN_MOUNTAINS)
                    continue;
                // A mountain counts once for every village within two tiles of it: at level 3, two
                // villages of one tribe sharing a mountain add 6.
                const u16 at = static_cast<u16>(r + TRIBE_SILVER_STOCK);
                ds_write16(at, static_cast<u16>(ds_read16(at) +
                                                ds_read8(static_cast<u16>(r + TRIBE_LEVEL))));
            }
        }
    }
}

} // namespace

// The cells, counts and tribe records are reset before any placement reads or fills them. Braves
// and mountains come last because they go through the finished village table.
void map_generate_villages() {
    const i16 w = map_width(), h = map_height();
    call_random_reseed();
    call_crt_memset(VILLAGE_CELLS, 0, VILLAGE_CELL_COUNT);
    call_crt_memset(TRIBE_VILLAGE_COUNTS, 0, TRIBE_COUNT);
    tribe_records();

    // The tribe file: TRIBE.TXT for the true Americas, the editor map's name and "P" for an
    // editor map. A name that does not fit the buffer, or a file that is missing, leaves the
    // random placement.
    stack_frame name(VILLAGE_FILE_NAME_ROOM);
    bool from_file = game_header_map_kind() != 0;
    if (from_file) {
        if (ds_read16(EDITOR_MAP_FLAG) != 0) {
            if (call_crt_strlen(EDITOR_MAP_NAME) + 2 > VILLAGE_FILE_NAME_ROOM) {
                from_file = false;
            } else {
                call_crt_strcpy(name.base, EDITOR_MAP_NAME);
                call_crt_strcat(name.base, VILLAGE_TEXT_EDITOR_SUFFIX);
            }
        } else {
            call_crt_strcpy(name.base, VILLAGE_TEXT_TRIBE_FILE);
        }
        if (from_file && call_game_file_exists(name.base) == 0) from_file = false;
    }

    i16 total = 0;
    for (u16 t = 0; t < TRIBE_COUNT; ++t) {
        call_voyage_step();
        // Villages from the file leave total at 0 and rule out the spreading; each random capital
        // adds 1.
        if (from_file)
            listed_villages(t, name.base);
        else if (random_capital(t, w, h))
            ++total;
    }
    if (!from_file && total < 270) spread_villages(total);
    braves();
    mountains();
}
