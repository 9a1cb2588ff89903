/*
 * Decides whether the selected unit may found a colony where it stands, and picks the advisors'
 * one-time hints for the human player's unit. The build order runs its refusals first, then its
 * questions, and writes the unit's orders last. The hint routine walks a fixed priority list,
 * shows at most one hint per call and marks it as shown in the game header's advice bits. Both
 * rely on searches that leave their answers in the data segment (nearest distance, water tile,
 * selected colony), so those words must be read before another search overwrites them.
 */
#include "colony_site.h"

#include "colony_record.h"
#include "game_header.h"
#include "glue_colony_site.h"
#include "glue_colony_table.h"
#include "glue_colony_tiles.h"
#include "glue_map.h"
#include "glue_map_view_draw.h"
#include "glue_message_show.h"
#include "glue_message_text.h"
#include "glue_nation.h"
#include "glue_status_panel.h"
#include "glue_unit_actions.h"
#include "glue_unit_table.h"
#include "map.h"
#include "names.h"
#include "unit.h"
#include "unit_orders.h"
#include "unit_selection.h"

namespace {

constexpr u8 FLAG_SETTLEMENT = 0x02, FLAG_ROAD = 0x08, FLAG_PLOWED = 0x40;
constexpr u16 ADVISOR_TRADE = 0, ADVISOR_FOREIGN = 1, ADVISOR_WORK = 3, ADVISOR_RELIGION = 4,
              ADVISOR_COLONIES = 5;
constexpr u8 TYPE_COLONIST = 0, TYPE_SOLDIER = 1, TYPE_PIONEER = 2;
constexpr u8 SITE_DESERT = 1, SITE_ARCTIC = 24, SITE_OCEAN = 25, SITE_SEA_LANE = 26;
// The special-resource lookup gives this value for a tile without one; 0 is not "none".
constexpr u16 NO_RESOURCE = 0xFFFF;
constexpr u8 ADVICE_PIONEER = 0x01, ADVICE_SOLDIER = 0x02, ADVICE_COLONY = 0x08,
             ADVICE_CONVERT = 0x80;                        // 5380h
constexpr u8 ADVICE_FIRST = 0x10, ADVICE_GOOD_SITE = 0x40; // 5386h
constexpr u8 ADVICE_WORKER = 0x08, ADVICE_ROAD = 0x10, ADVICE_PLOW = 0x20,
             ADVICE_SHIP = 0x40; // 5387h

// Types 8 to 23 hold two runs of eight, so t & 7 gives the number that map_tile_site_terrain_ok
// tests as the land under the trees: 11 and 19 both give 3.
bool forest(u16 t) {
    return t >= 8 && t <= 23;
}
bool open_land(u16 t) {
    return t >= 2 && t <= 5;
}
bool ship(u8 type) {
    return type >= 13 && type <= 18;
}

// The three setters read, OR and write back, so the other bits of the byte keep their values.
void set_advice(u8 bit) {
    game_header_set_advice_flags(static_cast<u8>(game_header_advice_flags() | bit));
}
void set_advice2(u8 bit) {
    game_header_set_advice_flags2(static_cast<u8>(game_header_advice_flags2() | bit));
}
void set_sound_advice(u8 bit) {
    game_header_set_sound_and_advice_flags(
        static_cast<u8>(game_header_sound_and_advice_flags() | bit));
}

// The nine tiles of the site: the eight neighbours from north clockwise, then the tile itself.
template <typename F> void for_site_tiles(i16 x, i16 y, F f) {
    // The bound is <= on purpose: entry 8 of the direction tables is the zero step, which adds the
    // site's own tile after its neighbours.
    for (u16 d = 0; d <= MAP_DIRECTION_COUNT; ++d)
        f(static_cast<i16>(x + map_direction_dx(d)), static_cast<i16>(y + map_direction_dy(d)));
}

// An advisor's hint speaks of the selected unit, which was selected (and the cursor moved to
// it) or moved after the panel was last drawn: the panel under the hint's box shows the unit
// where it stands now.
void show_hint(u16 section, u16 advisor) {
    call_status_panel_draw(1);
    call_message_show_with_advisor(section, advisor);
}

// Answer 2 of a question goes on; any other answer ends the order.
bool asked_goes_on(u16 section) {
    return call_message_show_with_advisor(section, ADVISOR_WORK) == 2;
}

} // namespace

void message_set_unit_type_name(i16 unit) {
    call_message_set_table_string(0, unit_type_record_name(unit_type(static_cast<u16>(unit))));
}

// Relies on a selected unit, as the index is used without a test. Each refusal shows its text and
// returns with the orders untouched, so the sequence of the tests decides which text appears when
// several apply.
void selected_unit_build_colony() {
    const i16 unit = map_screen_word(MAP_SCREEN_SELECTED_UNIT);
    const u16 u = static_cast<u16>(unit);
    const i16 x = unit_x(u), y = unit_y(u);
    const i16 c = call_colony_at(x, y);
    if (game_header_state_flags() & STATE_FLAG_INDEPENDENCE) {
        call_message_show_with_advisor(SITE_TEXT_NOCOLONIESEITHER, ADVISOR_FOREIGN);
        return;
    }
    // Either limit is enough: the 48th colony in the game can still be founded when 47 exist, and
    // a nation stops at 38. The refusal needs c < 0 as well, because joining a colony that already
    // stands adds none to the count.
    const bool full =
        game_header_colony_count() >= SITE_COLONIES_IN_GAME ||
        ds_read8(static_cast<u16>(NATION_COLONY_COUNTS + unit_nation(u))) >= SITE_COLONIES_A_NATION;
    if (full && c < 0) {
        call_message_show_game_text(SITE_TEXT_TOOMANYCOLONIES);
        return;
    }
    // On a colony tile the order means joining it. This ends here in each case: another nation's
    // colony is left alone without a message, and the map is redrawn only when the join returns 0.
    if (c >= 0) {
        if (colony_nation(static_cast<u16>(c)) == static_cast<u8>(game_header_current_nation()) &&
            call_colony_unit_join(c, unit) == 0)
            call_map_view_redraw(1);
        return;
    }
    if (call_map_is_water(x, y) != 0) {
        call_message_show_with_advisor(SITE_TEXT_SEACOLONY, ADVISOR_TRADE);
        return;
    }
    // With -1 for both filters the search covers colonies of any nation and region. A distance of
    // 1 is a neighbouring tile; the unit's own tile was dealt with above.
    const i16 near = call_colony_find_nearest(x, y, -1, -1);
    if (near >= 0 && static_cast<i16>(ds_read16(NEAREST_DISTANCE)) == 1) {
        call_message_set_string(
            0, far_make(cpu.DS, static_cast<u16>(colony_record_offset(static_cast<u16>(near)) +
                                                 COLONY_NAME)));
        call_message_show_with_advisor(SITE_TEXT_TOONEAR, ADVISOR_COLONIES);
        return;
    }
    if (call_map_terrain_type(x, y) == TERRAIN_MOUNTAINS) {
        call_message_show_with_advisor(SITE_TEXT_TOOMOUNTAIN, ADVISOR_WORK);
        return;
    }
    // good gains one for usable land without a village and one more for a special resource, so a
    // tile can count twice and nine tiles reach at most 18. Three plain land tiles, one with a
    // resource, give 4 and pass the test for more than 3 below.
    bool founding_nearby = false, has_forest = false;
    int good = 0;
    for_site_tiles(x, y, [&](i16 tx, i16 ty) {
        // UNIT_WALK_MAX bounds the walk, so a chain of units that loops back on itself still ends.
        // The walk includes the selected unit's own tile, which is why its orders may be set only
        // after this test.
        for (i16 v = call_unit_stack_at(tx, ty), walked = 0; v >= 0 && walked < UNIT_WALK_MAX;
             v = unit_next(static_cast<u16>(v)), ++walked)
            if (unit_orders(static_cast<u16>(v)) == UNIT_ORDERS_FOUND_COLONY)
                founding_nearby = true;
        const u16 t = call_map_terrain_type(tx, ty);
        if (t != SITE_DESERT && t != SITE_ARCTIC && t != SITE_OCEAN && t != SITE_SEA_LANE &&
            static_cast<i16>(call_map_village_nation(tx, ty)) < 0)
            ++good;
        if (call_map_special_resource(tx, ty) != NO_RESOURCE) ++good;
        if (forest(t)) has_forest = true;
    });
    if (founding_nearby) {
        call_message_show_with_advisor(SITE_TEXT_TOONEARBUILD, ADVISOR_WORK);
        return;
    }
    // call_tile_next_to_water must run first: it fills SITE_WATER_X and SITE_WATER_Y, which the
    // region test reads. Water in a region other than 1 does not make a port.
    const bool port = call_tile_next_to_water(x, y) != 0 &&
                      call_map_region(static_cast<i16>(ds_read16(SITE_WATER_X)),
                                      static_cast<i16>(ds_read16(SITE_WATER_Y))) == 1;
    if (!port && !asked_goes_on(SITE_TEXT_NOPORT)) return;
    // Difficulties 0 and 1 get two further questions, so a poor inland site without forest can ask
    // three in a row; the first answer other than 2 drops the order.
    if (game_header_difficulty() <= 1) {
        if (good <= 3 && !asked_goes_on(SITE_TEXT_TUTNOSPACES)) return;
        if (!has_forest && !asked_goes_on(SITE_TEXT_TUTNOLUMBER)) return;
    }
    unit_set_orders(u, UNIT_ORDERS_FOUND_COLONY);
    call_unit_found_colony(unit);
}

// The order of the blocks is the priority of the hints. The advice bytes are read once at the top,
// which is enough because the call returns as soon as a hint has been shown and its bit set.
void tutorial_advise_selected_unit() {
    const i16 unit = map_screen_word(MAP_SCREEN_SELECTED_UNIT);
    if (unit < 0 || unit >= game_header_unit_count()) return;
    const u16 u = static_cast<u16>(unit);
    const i16 n = unit_nation(u);
    const i16 x = unit_x(u), y = unit_y(u);
    // A unit that already has orders, belongs to another nation or stands on the map's edge gets
    // no advice.
    if (unit_orders(u) != UNIT_ORDERS_NONE || n != game_header_human_nation() ||
        call_map_is_inner_tile(x, y) == 0)
        return;
    const u8 type = unit_type(u), specialty = unit_specialty(u);
    const u8 colonies = ds_read8(static_cast<u16>(NATION_COLONY_COUNTS + n));
    const i16 turn = game_header_turn();
    const bool water = call_map_is_water(x, y) != 0;
    const u8 advice = game_header_advice_flags(), advice2 = game_header_advice_flags2(),
             sound_advice = game_header_sound_and_advice_flags();
    if (turn == 0 && game_header_difficulty() == 0 && !(sound_advice & ADVICE_FIRST)) {
        call_message_set_unit_type_name(unit);
        show_hint(SITE_TEXT_TUTORIAL1, ADVISOR_TRADE);
        set_sound_advice(ADVICE_FIRST);
        return;
    }
    // The ship must be empty and alone on its tile, with no unit before or after it in the stack.
    // The port name comes from a table of words, hence 2 * n: nation 3 reads at offset 6.
    if (turn <= 19 && !(advice2 & ADVICE_SHIP) && ship(type) && unit_holds_used(u) == 0 &&
        unit_previous(u) < 0 && unit_next(u) < 0) {
        call_message_set_unit_type_name(unit);
        call_message_set_table_string(1, ds_read16(static_cast<u16>(NAMES_HOME_PORT + 2 * n)));
        show_hint(SITE_TEXT_TUTORIAL11, ADVISOR_TRADE);
        set_advice2(ADVICE_SHIP);
        return;
    }
    if (turn <= 19 && !(advice & ADVICE_PIONEER) && type == TYPE_PIONEER && colonies == 0 &&
        !water) {
        show_hint(SITE_TEXT_TUTORIAL13, ADVISOR_WORK);
        set_advice(ADVICE_PIONEER);
        return;
    }
    if (turn <= 19 && !(advice & ADVICE_SOLDIER) && type == TYPE_SOLDIER && !water) {
        show_hint(SITE_TEXT_TUTORIAL14, ADVISOR_FOREIGN);
        set_advice(ADVICE_SOLDIER);
        return;
    }
    // map_tile_good_colony_site shows the hint and sets its bit itself, so nothing is set here.
    // When it returns 0 the bit stays clear, and the pioneer is tested again on a later call.
    if (type == TYPE_PIONEER && !(sound_advice & ADVICE_GOOD_SITE) && colonies == 0) {
        if (call_map_tile_good_colony_site(x, y) == 1) return;
    } else if (type == TYPE_COLONIST && turn <= 39 && !(advice & ADVICE_COLONY)) {
        const i16 c = call_colony_at(x, y);
        if (c >= 0) {
            call_message_set_string(
                0, far_make(cpu.DS, static_cast<u16>(colony_record_offset(static_cast<u16>(c)) +
                                                     COLONY_NAME)));
            show_hint(SITE_TEXT_TUTORIAL15, ADVISOR_COLONIES);
            set_advice(ADVICE_COLONY);
            return;
        }
    }
    if (type == TYPE_COLONIST && !(advice2 & ADVICE_WORKER) &&
        (specialty == 25 || specialty == UNIT_SPECIALTY_NONE)) {
        bool friends = false;
        // Nations 4 to 11 are the tribes; one relation with bit 20h set is enough and stops the
        // loop.
        for (i16 t = 4; t <= 11 && !friends; ++t)
            friends = (call_nation_relation(n, t) & 0x20) != 0;
        if (friends) {
            // A colonist without a specialty has no job name of its own, so job 19 supplies the
            // text; 25 names itself.
            const u16 job = specialty == UNIT_SPECIALTY_NONE ? 19 : specialty;
            call_message_set_table_string(0, job_worker_name(job));
            show_hint(SITE_TEXT_TUTORIAL8, ADVISOR_COLONIES);
            set_advice2(ADVICE_WORKER);
            return;
        }
    }
    // The terrain is tested inside the block, so a pioneer on flat open land goes on to the plow
    // hint below.
    if (type == TYPE_PIONEER && !(advice2 & ADVICE_ROAD) &&
        call_map_tile_next_to_own_colony(x, y, n) != 0 &&
        !(call_map_flags(x, y) & (FLAG_ROAD | FLAG_SETTLEMENT))) {
        const u16 t = call_map_terrain_type(x, y);
        if (forest(t) || t == TERRAIN_MOUNTAINS || t == TERRAIN_HILLS) {
            show_hint(SITE_TEXT_TUTORIAL9, ADVISOR_WORK);
            set_advice2(ADVICE_ROAD);
            return;
        }
    }
    // The neighbour test must come before the terrain test: it leaves the colony selected, and
    // map_tile_site_terrain_ok reads the selected colony's record.
    if (type == TYPE_PIONEER && !(advice2 & ADVICE_PLOW) &&
        call_map_tile_next_to_own_colony(x, y, n) != 0 && !(call_map_flags(x, y) & FLAG_PLOWED) &&
        call_map_tile_site_terrain_ok(x, y) != 0) {
        show_hint(SITE_TEXT_TUTORIAL10, ADVISOR_WORK);
        set_advice2(ADVICE_PLOW);
        return;
    }
    if (type == TYPE_COLONIST && specialty == 27 && !(advice & ADVICE_CONVERT)) {
        show_hint(SITE_TEXT_TUTORIAL19, ADVISOR_RELIGION);
        set_advice(ADVICE_CONVERT);
    }
}

// More than a test: on success it shows the hint and sets the bit, so call it only when advice is
// wanted. The site must have no colony next to it, touch water of region 1, have one of the listed
// resources and reach a food count of 5.
u16 map_tile_good_colony_site(i16 x, i16 y) {
    const u16 own = call_map_terrain_type(x, y);
    if (own >= SITE_OCEAN && own <= TERRAIN_HILLS) return 0;
    if (call_colony_find_nearest(x, y, -1, -1) >= 0 &&
        static_cast<i16>(ds_read16(NEAREST_DISTANCE)) == 1)
        return 0;
    if (call_tile_next_to_water(x, y) == 0 ||
        call_map_region(static_cast<i16>(ds_read16(SITE_WATER_X)),
                        static_cast<i16>(ds_read16(SITE_WATER_Y))) != 1)
        return 0;
    // food counts tiles with a yield in column 0, not amounts. q is an index into the goods names,
    // -1 until a resource is found.
    int food = 0;
    i16 q = -1;
    for_site_tiles(x, y, [&](i16 tx, i16 ty) {
        if (terrain_type_yield(call_map_terrain_type(tx, ty), 0) != 0) ++food;
        // Later tiles replace earlier ones, except that resource 2 yields to a q of 1 or more and
        // resource 10 to any q already set. Resources 10, 2, 12 in that order give q = 5, 5, 7.
        switch (call_map_special_resource(tx, ty)) {
        case 2:
            if (q < 1) q = 0;
            break;
        case 3: q = 3; break;
        case 4: q = 2; break;
        case 5: q = 1; break;
        case 6:
        case 13: q = 6; break;
        case 8:
        case 9: q = 4; break;
        case 10:
            if (q < 0) q = 5;
            break;
        case 12: q = 7; break;
        default: break;
        }
    });
    // A land region with a value below 7 lowers the demand by one tile: four food tiles count as
    // five there. Region 0 or less skips the table read.
    const i16 region = static_cast<i16>(call_map_land_region(x, y));
    if (region > 0 &&
        static_cast<i16>(ds_read16(static_cast<u16>(SITE_REGION_VALUES + 2 * region))) < 7)
        ++food;
    if (q < 0 || food < 5) return 0;
    call_message_set_table_string(0, ds_read16(static_cast<u16>(NAMES_GOODS + 2 * q)));
    show_hint(SITE_TEXT_TUTORIAL3, ADVISOR_WORK);
    set_sound_advice(ADVICE_GOOD_SITE);
    return 1;
}

// The nation test reads the selected colony, so it depends on the search having just selected the
// one it found. Only that nearest colony is looked at.
u16 map_tile_next_to_own_colony(i16 x, i16 y, i16 n) {
    const i16 c = call_colony_find_nearest(x, y, -1, -1);
    if (c < 0 || static_cast<i16>(ds_read16(NEAREST_DISTANCE)) != 1) return 0;
    return selected_colony_nation() == static_cast<u8>(n) ? 1 : 0;
}

// Needs the colony next to (x, y) to be selected already. Open land passes at once; forest has to
// have open land beneath it and waits until turn 16.
u16 map_tile_site_terrain_ok(i16 x, i16 y) {
    const u16 t = call_map_terrain_type(x, y);
    if (open_land(t)) return 1;
    if (!forest(t) || !open_land(t & 7) || game_header_turn() < 16) return 0;
    const u16 record = ds_read16(SELECTED_COLONY_POINTER);
    const i16 cx = ds_read8(record), cy = ds_read8(static_cast<u16>(record + 1));
    int forests = 0;
    // These are the neighbours of the colony, not of (x, y), and the colony's own tile is left
    // out. One open tile among them is enough to answer 0, and at least two forests are needed, so
    // clearing one leaves another.
    for (u16 d = 0; d < MAP_DIRECTION_COUNT; ++d) {
        const u16 n = call_map_terrain_type(static_cast<i16>(cx + map_direction_dx(d)),
                                            static_cast<i16>(cy + map_direction_dy(d)));
        if (open_land(n)) return 0;
        if (forest(n)) ++forests;
    }
    return forests >= 2 ? 1 : 0;
}
