/*
 * Carries out what units do on the map: testing and making moves, pioneer work, founding colonies
 * and following a go-to. unit_check_move decides on a step and leaves a reason in the data
 * segment, which selected_unit_move_by turns into questions or messages before it moves;
 * unit_follow_goto feeds it one direction at a time for human nations and moves computer units
 * directly. Plowing and road building share a turn counter in the unit record, and finishing a job
 * changes the tile, uses up tools and may anger the nearest tribe. Several steps read globals left
 * by the search just before them, so the order of those calls matters.
 */
#include "unit_actions.h"

#include "colony_record.h"
#include "fixes.h"
#include "game_header.h"
#include "glue_map.h"
#include "glue_unit_actions.h"
#include "glue_unit_move.h"
#include "glue_unit_query.h"
#include "glue_unit_stack.h"
#include "glue_unit_table.h"
#include "glue_voyage.h"
#include "map.h"
#include "map_layers.h"
#include "message.h"
#include "names.h"
#include "nation_record.h"
#include "path_coarse.h"
#include "path_local.h"
#include "tribe_record.h"
#include "unit.h"
#include "unit_needs.h"
#include "voyage.h"

#include <algorithm>

namespace {

// Unit types with more room than this are treated as carriers, which neither go ashore nor are
// woken by a landfall.
constexpr u8 ROOM_CARRIER_LIMIT = 98;
constexpr u8 OPEN_OCEAN_REGION = 1;
// Bounds each walk along a tile's stack, so that damaged links forming a cycle cannot hang the
// game.
constexpr int WALK_MAX = 301;

// Left in MOVE_CHECK_REASON by unit_check_move. A refusal with REASON_NONE is silent:
// selected_unit_move_by just reports that nothing moved.
enum move_reason : i16 {
    REASON_NONE = 0,
    REASON_LANDFALL = 2,
    REASON_LANDFALL_RIVER = 3,
    REASON_OFF_THE_SIDE = 4,
    REASON_SEA_LANE_EAST = 5,
    REASON_FOREIGN_SHIPS = 7,
    REASON_NOT_THE_OCEAN = 8,
    REASON_FOREIGN_LAND_FROM_SEA = 9,
};

u16 w(i16 unit) {
    return static_cast<u16>(unit);
}

bool water_byte(u8 terrain) {
    const u8 base = terrain & TERRAIN_BASE_MASK;
    return base == TERRAIN_OCEAN || base == TERRAIN_SEA_LANE;
}

void set_reason(i16 reason) {
    ds_write16(MOVE_CHECK_REASON, static_cast<u16>(reason));
}

// The first unit of the lifted group that may go ashore: no carrier, moves left.
i16 landing_unit(i16 unit) {
    // Works on the stack that unit_check_move has lifted, so the walk meets the moving group and
    // not other units that stayed on the tile. Returns -1 when nobody can land.
    i16 u = call_unit_first_on_tile(unit);
    for (int i = 0; u >= 0 && i < WALK_MAX; ++i, u = call_unit_next_on_tile(u))
        if (unit_type_record_room(unit_type(w(u))) <= ROOM_CARRIER_LIMIT &&
            unit_moves_used(w(u)) < call_unit_movement_points(u))
            return u;
    return -1;
}

} // namespace

// Returns 1 if the unit's group may step to the tile, else 0 with a reason where there is
// something to say or ask. The group is lifted while the target is examined and put back before
// the end; a new return between those two calls would leave it off the map.
u16 unit_check_move(i16 unit, i16 x, i16 y) {
    set_reason(REASON_NONE);
    const u8 type = unit_type(w(unit));
    const bool ship = unit_type_is_ship(type);
    // The outermost rows and columns cannot be entered: on a map 58 wide x may be 1-56. The row is
    // tested first, so leaving by the top or bottom gives no reason, while a ship leaving by the
    // side is offered Europe.
    if (!(y > 0 && y < map_height() - 1)) return 0;
    if (!(x > 0 && x < map_width() - 1)) {
        if (ship) set_reason(REASON_OFF_THE_SIDE);
        return 0;
    }
    // Read before the lift, which replaces the unit's coordinates with an off-map place; they are
    // needed for the terrain underfoot and to put the group back.
    const i16 ux = unit_x(w(unit)), uy = unit_y(w(unit));
    const i16 n = unit_nation(w(unit));
    const i16 settlement = unit_needs.map_settlement_nation(x, y);
    // A settlement decides the owner; only without one do the units on the tile count. -1 means
    // nobody.
    const i16 owner = settlement >= 0 ? settlement : unit_needs.map_unit_nation(x, y);
    call_unit_lift_from_map(unit);
    const u8 t = unit_needs.map_terrain(x, y), ut = unit_needs.map_terrain(ux, uy);
    const bool onto_water = water_byte(t);

    u16 result = 0;
    if (!ship && onto_water) { // boarding: a stack of its own with a ship that has room
        const i16 s = call_unit_stack_at(x, y);
        result = s >= 0 && unit_nation(w(s)) == n &&
                         call_unit_stack_find_ship_room(s, unit_type_record_room(type), 0) != 0
                     ? 1
                     : 0;
    } else if (ship && onto_water) {
        // Water outside region 1 is refused to ships. Foreign ships block the types below
        // Privateer; Privateers, Frigates and Men-O-War may go on.
        const i16 units = unit_needs.map_unit_nation(x, y);
        if (unit_needs.map_region(x, y) != OPEN_OCEAN_REGION) {
            set_reason(REASON_NOT_THE_OCEAN);
        } else if (units >= 0 && units != n && type < UNIT_PRIVATEER) {
            set_reason(REASON_FOREIGN_SHIPS);
        } else {
            result = 1;
        }
    } else if (!ship) { // land onto land
        // Units coming off the water may not step straight onto a tile held by another nation;
        // from land the same step is allowed.
        if (water_byte(ut) && owner >= 0 && owner != n)
            set_reason(REASON_FOREIGN_LAND_FROM_SEA);
        else
            result = 1;
    } else if (settlement >= 0) { // a ship into a colony or village
        result = 1;
    } else if ((owner == -1 || owner == n) &&
               (water_byte(ut) || unit_needs.map_colony_nation(ux, uy) >= 0)) {
        // A ship cannot enter open land, so result stays 0. If somebody aboard can land, the
        // refusal becomes an offer of a landfall, and the lander's index is left for
        // selected_unit_move_by to select.
        const i16 lander = landing_unit(unit);
        if (lander >= 0) {
            ds_write16(MOVE_CHECK_LANDING_UNIT, static_cast<u16>(lander));
            set_reason((t & TERRAIN_RIVER) ? REASON_LANDFALL_RIVER : REASON_LANDFALL);
        }
    }
    // Eastward along a sea lane a ship sails for Europe unless it follows a route or a go-to.
    if (ship && result == 1 && (t & TERRAIN_BASE_MASK) == TERRAIN_SEA_LANE &&
        (ut & TERRAIN_BASE_MASK) == TERRAIN_SEA_LANE && ux < x &&
        (unit_orders(w(unit)) & ~1) != UNIT_ORDERS_TRADE_ROUTE) {
        // Masking out bit 0 of the orders folds 3 onto 2, so a single comparison exempts both the
        // trade route (2) and the go-to (3).
        set_reason(REASON_SEA_LANE_EAST);
        result = 0;
    }
    call_unit_stack_move_to(unit, ux, uy);
    return result;
}

// ---- pioneer work ------------------------------------------------------------------------------

namespace {

constexpr u8 FLAG_SETTLEMENT = 0x02;
constexpr u8 FLAG_ROAD = 0x08;
constexpr u8 FLAG_HELD_LAND = 0x10;
constexpr u8 FLAG_PLOWED = 0x40;
constexpr u16 TERRAIN_TYPE_FIRST_FOREST = 8;
constexpr u16 TERRAIN_TYPE_LAST_FOREST = 23;
constexpr u16 TERRAIN_TYPE_OCEAN = 25;
constexpr u8 TERRAIN_FOREST_STEP = 8; // a forest's byte less 8: the open land under it
constexpr u16 JOB_LUMBERJACK = 5;
constexpr u16 GOOD_LUMBER = 5;
constexpr i16 BUILDING_LUMBER_MILL = 36;
constexpr i16 LUMBER_REACH = 3;
constexpr i16 FATHER_FREE_NATIVE_LAND = 2;
constexpr i32 GOLD_MAX = 999999;
constexpr u8 OPTION_EUROPEAN_MOVES = 0x40;
constexpr u8 OPTION_NATIVE_MOVES = 0x80;
constexpr i16 STARTING_WORKSHOPS[] = {32, 24, 21, 27, 39};
constexpr u16 FOUNDING_SOUND = 84;
constexpr u16 FIRST_EVENT_COLONY = 2;

// Whether the work of the nation to move is shown at once: it is the viewed nation, or every
// move is revealed and the options draw that kind of nation's moves.
bool viewer_sees_work() {
    const i16 m = game_header_current_nation();
    if (m == game_header_viewing_nation()) return true;
    if (game_header_reveal_all() == 0) return false;
    const u8 options = game_header_game_options();
    return (m < static_cast<i16>(PLAYER_RECORD_COUNT) ? options & OPTION_EUROPEAN_MOVES
                                                      : options & OPTION_NATIVE_MOVES) != 0;
}

void follow_tile(i16 x, i16 y) {
    if (viewer_sees_work()) unit_needs.map_view_redraw_area(x, y, x, y, 1);
}
void draw_around(i16 x, i16 y) {
    if (viewer_sees_work())
        unit_needs.map_view_draw_area(static_cast<i16>(x - 1), static_cast<i16>(y - 1), 3, 3, 1);
}

// The turns a job takes for the unit: the terrain's work plus extra, half for a Hardy Pioneer.
u8 job_turns(i16 unit, u16 t, i16 extra) {
    // The half is rounded down: terrain work 5 plus 2 extra is 7 turns, or 3 for a Hardy Pioneer.
    u8 turns = static_cast<u8>(terrain_type_work(t) + extra);
    if (unit_specialty(w(unit)) == UNIT_SPECIALTY_HARDY_PIONEER)
        turns = static_cast<u8>(turns >> 1);
    return turns;
}

// One more turn worked; true when the job is done (the counter and the orders are cleared).
bool work_one_turn(i16 unit, u16 t, i16 extra) {
    // The whole turn's movement is spent even on the last turn of work. A job of 4 turns returns
    // false three times and true on the fourth call, with the counter back at 0 for the next job.
    call_unit_use_up_moves(unit);
    const u8 worked = static_cast<u8>(unit_turns(w(unit)) + 1);
    unit_set_turns(w(unit), worked);
    if (worked < job_turns(unit, t, extra)) return false;
    unit_set_turns(w(unit), 0);
    unit_set_orders(w(unit), UNIT_ORDERS_NONE);
    return true;
}

// The timber of a cleared forest goes to a colony of the nation within three tiles.
void deliver_lumber(i16 unit, i16 x, i16 y, u16 t) {
    const i16 n = unit_nation(w(unit));
    if (game_header_colony_count() <= 0) return;
    const i16 c = unit_needs.colony_find_nearest(x, y, n, -1);
    // NEAREST_DISTANCE is left by the colony search just above and must be read before another
    // search replaces it.
    if (c < 0 || static_cast<i16>(ds_read16(NEAREST_DISTANCE)) > LUMBER_REACH) return;
    const u16 cu = static_cast<u16>(c);
    i32 lumber = 20;
    if (unit_needs.colony_has_building(c, BUILDING_LUMBER_MILL) != 0) {
        const u8 own = unit_needs.map_flags(colony_x(cu), colony_y(cu));
        const i32 bonus = (own & (FLAG_SETTLEMENT | FLAG_ROAD)) ? 1 : 0;
        // Without a mill the load is 20. With one, a yield of 4 and a bonus of 1 give (4 + 1) * 20
        // = 100, which a Hardy Pioneer doubles to 200.
        lumber = (terrain_type_yield(t, JOB_LUMBERJACK) + bonus) * 20;
    }
    if (unit_specialty(w(unit)) == UNIT_SPECIALTY_HARDY_PIONEER) lumber *= 2;
    // Storage level 1 holds 200, so a stock of 150 takes 50 more. A stock already above the limit
    // gives negative room, which the clamp turns into 0, so nothing is taken away.
    const i32 room = 100 * (colony_storage_level(cu) + 1) - colony_stock(cu, GOOD_LUMBER);
    lumber = std::max<i32>(0, std::min(lumber, room));
    if (lumber > 0 && nation_is_human(n)) {
        unit_needs.message_set_number(0, lumber);
        unit_needs.message_set_string(0, ds_far(colony_name_offset(cu)));
        unit_needs.message_show_with_advisor(UNIT_TEXT_CLEARCUT, 5);
    }
    colony_set_stock(cu, GOOD_LUMBER, static_cast<i16>(colony_stock(cu, GOOD_LUMBER) + lumber));
}

i16 nearest_village_in_region(i16 x, i16 y) {
    // Besides the index, the search leaves the distance and the selected tribe that
    // village_land_use_alarm reads, so nothing may search between the two calls.
    return unit_needs.village_find_nearest(x, y, -1, unit_needs.map_land_region(x, y));
}

} // namespace

// Clears a forest or plows open land, one turn a call. The choice is made once from the terrain at
// the start, because clearing changes the tile before the later steps ask which job it was.
void unit_work_plow(i16 unit) {
    const i16 x = unit_x(w(unit)), y = unit_y(w(unit));
    const u16 t = unit_needs.map_terrain_type(x, y);
    const i16 n = unit_nation(w(unit));
    const bool clearing = t >= TERRAIN_TYPE_FIRST_FOREST && t <= TERRAIN_TYPE_LAST_FOREST;
    // Water and land already plowed have nothing to do, so the orders are dropped without spending
    // moves or tools. A forest is not tested for the plowed flag.
    if (!clearing && (t == TERRAIN_TYPE_OCEAN || t == TERRAIN_TYPE_SEA_LANE ||
                      (unit_needs.map_flags(x, y) & FLAG_PLOWED))) {
        unit_set_orders(w(unit), UNIT_ORDERS_NONE);
        return;
    }
    if (!work_one_turn(unit, t, 2)) return;
    // Delivered before the alarm step, since its colony search overwrites the distance that the
    // alarm needs from the village search.
    if (clearing) deliver_lumber(unit, x, y, t);
    follow_tile(x, y);
    if (!clearing) {
        unit_needs.map_set_flags(x, y, FLAG_PLOWED, 1);
    } else {
        if (fix_enabled(FIX_PIONEER)) {
            // Pioneers clearing the same forest start anew: the tile is open land now.
            i16 u = call_unit_first_on_tile(unit);
            for (int i = 0; u >= 0 && i < WALK_MAX; ++i, u = call_unit_next_on_tile(u))
                if (u != unit && unit_orders(w(u)) == UNIT_ORDERS_CLEAR_PLOW)
                    unit_set_turns(w(u), 0);
        }
        map_tile_set_terrain(x, y, static_cast<u8>(map_tile_terrain(x, y) - TERRAIN_FOREST_STEP));
    }
    call_unit_use_pioneer_tools(unit);
    draw_around(x, y);
    // Only clearing disturbs the tribe; plowing raises no alarm. The last argument marks forest
    // work, which changes the order in which the land's price is considered.
    if (clearing) call_village_land_use_alarm(nearest_village_in_region(x, y), n, x, y, 5, 2, 1);
}

// Builds a road with no extra turns beyond the terrain's work. A tile with a settlement or a road
// already ends the orders at once, with no moves or tools spent.
void unit_work_road(i16 unit) {
    const i16 x = unit_x(w(unit)), y = unit_y(w(unit));
    const i16 n = unit_nation(w(unit));
    if (unit_needs.map_flags(x, y) & (FLAG_SETTLEMENT | FLAG_ROAD)) {
        unit_set_orders(w(unit), UNIT_ORDERS_NONE);
        return;
    }
    if (!work_one_turn(unit, unit_needs.map_terrain_type(x, y), 0)) return;
    if (game_header_colony_count() > 0) {
        // Searches the colonies of all nations, so 10 is added only when the nearest one belongs
        // to the unit's nation; a foreign colony that is closer gets nothing, nor does the own one
        // behind it.
        const i16 c = unit_needs.colony_find_nearest(x, y, -1, -1);
        if (c >= 0 && colony_nation(static_cast<u16>(c)) == n) {
            const u16 at = colony_field(static_cast<u16>(c), COLONY_RESERVED_WORD);
            ds_write16(at, static_cast<u16>(ds_read16(at) + 10));
        }
    }
    follow_tile(x, y);
    unit_needs.map_set_flags(x, y, FLAG_ROAD, 1);
    call_unit_use_pioneer_tools(unit);
    draw_around(x, y);
    // The village search runs here, after the colony search above, so the distance read by the
    // alarm is the village's.
    call_village_land_use_alarm(nearest_village_in_region(x, y), n, x, y, 3, 1, 0);
}

void unit_use_pioneer_tools(i16 unit) {
    // The temporary unit that does a computer colony's pioneer work (type 23, a bare record whose
    // tools byte is left over from an earlier unit) holds no tools: it stays what it is, so that
    // its maker deletes it. Turned into Colonists it outlived its step, with that earlier unit's
    // leftover specialty.
    if (unit_type(w(unit)) == UNIT_COLONY_GUNS) return;
    // A pioneer holding fewer than 20 tools has none left (its 8-bit count would wrap).
    const u8 held = unit_tools(w(unit));
    // 60 tools leave 40 and the pioneer goes on; 20 leave 0 and it changes type below.
    const u8 left =
        held >= PIONEER_TOOLS_PER_JOB ? static_cast<u8>(held - PIONEER_TOOLS_PER_JOB) : 0;
    unit_set_tools(w(unit), left);
    if (left >= PIONEER_TOOLS_PER_JOB) return;
    unit_set_tools(w(unit), 0);
    // The specialty stays in the record, so a Jesuit returns to being a missionary and others
    // become Colonists who keep what they know.
    unit_set_type(w(unit), unit_specialty(w(unit)) == UNIT_SPECIALTY_JESUIT ? UNIT_MISSIONARIES
                                                                            : UNIT_COLONISTS);
    if (nation_is_human(unit_nation(w(unit))))
        unit_needs.message_show_with_advisor(UNIT_TEXT_USEDUPTOOLS, 3);
}

// Tells whether one more turn would still leave the job undone, changing nothing. It counts as
// work_one_turn does, so extra must match the job: 2 for plowing or clearing, 0 for a road. With a
// 5-turn job, 3 turns worked give 1 and 4 give 0. For a computer nation the answer is 1 regardless
// of progress.
u16 unit_work_unfinished(i16 unit, i16 extra) {
    if (!nation_is_human(unit_nation(w(unit)))) return 1;
    const u16 t = unit_needs.map_terrain_type(unit_x(w(unit)), unit_y(w(unit)));
    if (t > 31) return 0;
    return static_cast<u8>(unit_turns(w(unit)) + 1) < job_turns(unit, t, extra) ? 1 : 0;
}

// Raises a tribe's alarm for work on its land, unless the land is free to the nation or gets
// bought. It must directly follow the village search, whose tribe and distance it takes from the
// data segment and not from the village argument.
void village_land_use_alarm(i16 village, i16 nation, i16 x, i16 y, i16 amount, u16 code,
                            u16 forest) {
    // Nothing happens without a village, on land already marked as held, or on a tile where
    // map_colony_nation finds a colony's nation.
    if (village < 0 || (unit_needs.map_flags(x, y) & FLAG_HELD_LAND) ||
        unit_needs.map_colony_nation(x, y) >= 0)
        return;
    const i16 tribe = static_cast<i16>(ds_read16(UNIT_SELECTED_TRIBE));
    const i16 distance = static_cast<i16>(ds_read16(NEAREST_DISTANCE));
    // The settlement class is the tribe's reach: class 2 objects up to distance 2 and ignores work
    // at distance 3.
    if (unit_needs.tribe_settlement_class(tribe) < distance) return;
    const auto free_land = [&] {
        return unit_needs.nation_has_founding_father(nation, FATHER_FREE_NATIVE_LAND) != 0;
    };
    const auto bought = [&] {
        return call_nation_auto_buy_native_land(village, nation, x, y) != 0;
    };
    // Buying spends gold and the second test runs only if the first fails. For forest work the
    // founding father is asked first and saves the price; for a road the purchase is tried first,
    // even if the father would make it needless.
    if (forest ? (free_land() || bought()) : (bought() || free_land())) return;
    if (nation_is_human(game_header_current_nation()))
        amount = static_cast<i16>(amount + game_header_difficulty());
    // Nearer work angers more: an amount of 5 with difficulty 2 added is 7, which becomes 21 at
    // distance 1, 14 at distance 2 and stays 7 beyond.
    const i16 a = distance < 2    ? static_cast<i16>(3 * amount)
                  : distance == 2 ? static_cast<i16>(2 * amount)
                                  : amount;
    unit_needs.tribe_change_alarm(tribe, nation, a, code);
}

// Buys the tile for a computer-run European nation and returns 1; human players and tribes get 0
// and pay nothing. Like the alarm, it relies on the tribe selected by the preceding village
// search.
u16 nation_auto_buy_native_land(i16 village, i16 nation, i16 x, i16 y) {
    if (nation < 0 || nation >= static_cast<i16>(PLAYER_RECORD_COUNT) ||
        player_controller(static_cast<u16>(nation)) == PLAYER_HUMAN)
        return 0;
    const i32 price = unit_needs.village_land_price(village, nation, x, y);
    const i32 gold = unit_needs.nation_gold(nation);
    // Half the price must remain after paying: at a price of 100 the nation buys with 150 gold and
    // declines with 149.
    if (gold - price < (price >> 1)) return 0;
    nation_set_gold_field(static_cast<u16>(nation), std::clamp<i32>(gold - price, 0, GOLD_MAX));
    const u16 tribe = ds_read16(UNIT_SELECTED_TRIBE);
    if (tribe < TRIBE_COUNT)
        tribe_set_land_sales(tribe, static_cast<u8>(tribe_land_sales(tribe) + 1));
    // The mark makes village_land_use_alarm return early for later work here, so the tile is not
    // paid for twice.
    unit_needs.map_set_flags(x, y, FLAG_HELD_LAND, 1);
    return 1;
}

// ---- founding colonies ---------------------------------------------------------------------

namespace {

// Copies at most COLONY_NAME_MAX characters of the text and a NUL to the near buffer.
void copy_name(u16 to, far_pointer from) {
    u16 i = 0;
    for (; i < COLONY_NAME_MAX; ++i) {
        const u8 c = far_read8(far_add(from, i));
        if (c == 0) break;
        ds_write8(static_cast<u16>(to + i), c);
    }
    ds_write8(static_cast<u16>(to + i), 0);
}

} // namespace

// Founds a colony where the unit stands, for the nation whose turn it is. The name is settled
// first, then moves are spent, the colony is created and given its starting buildings, and a human
// player is taken to its screen. The orders are cleared at the start, so a cancelled or failed
// founding does not repeat itself.
void unit_found_colony(i16 unit) {
    const i16 x = unit_x(w(unit)), y = unit_y(w(unit));
    const i16 m = game_header_current_nation();
    unit_set_turns(w(unit), 0);
    unit_set_orders(w(unit), UNIT_ORDERS_NONE);
    follow_tile(x, y);
    message_stack_buffer name(COLONY_NAME_SIZE + 2);
    call_nation_next_colony_name(m, name.at);
    const bool human = nation_is_human(m);
    if (human) {
        ds_write16(UNIT_ADVISOR_PORTRAIT, 5);
        // A nonzero answer abandons the founding before any moves are used, so the unit can still
        // act this turn.
        if (unit_needs.message_show_text_input(UNIT_TEXT_COLONY, UNIT_TEXT_GAME, name.at,
                                               COLONY_NAME_MAX) != 0)
            return;
        ds_write16(UNIT_ADVISOR_PORTRAIT, 0xFFFF);
    }
    call_unit_use_up_moves(unit);
    if (m >= 0 && m < static_cast<i16>(NATION_COUNT))
        nation_set_last_founding_turn(static_cast<u16>(m), game_header_turn());
    const i16 c = unit_needs.colony_create(m, x, y, unit);
    if (c < 0) return;
    // Refers to the selected colony, so the name and buildings below land in the new one only
    // because it has just been created and is the selection.
    const u16 colony_name = selected_colony_field(COLONY_NAME);
    if (!human) copy_name(colony_name, ds_far(name.at));
    for (const i16 b : STARTING_WORKSHOPS) unit_needs.selected_colony_set_building(b, 1);
    // The human player's name comes from the input box's text, not from the buffer that held the
    // suggestion.
    if (human) copy_name(colony_name, ds_far(UNIT_TEXT_INPUT_TEXT));
    if (viewer_sees_work()) unit_needs.map_view_redraw(1);
    if (!human) return;
    unit_needs.sound_command(FOUNDING_SOUND);
    unit_needs.first_event_show(FIRST_EVENT_COLONY);
    ds_write8(UNIT_COLONY_SCREEN_TAB, 0);
    ds_write16(UNIT_COLONY_SCREEN_STATE, 0);
    unit_needs.colony_screen_run(c);
}

// Puts the nation's next colony name into the buffer, which needs COLONY_NAME_MAX + 1 bytes. The
// index advances when the name is fetched, not when a colony is founded.
void nation_next_colony_name(i16 nation, u16 buffer) {
    static constexpr u16 SECTIONS[] = {UNIT_TEXT_ENGLISH, UNIT_TEXT_FRENCH, UNIT_TEXT_SPANISH,
                                       UNIT_TEXT_DUTCH};
    // The fallback name if the nation has no list or no entry can be read.
    ds_write8(buffer, '?');
    ds_write8(static_cast<u16>(buffer + 1), 0);
    if (nation < 0 || nation >= static_cast<i16>(PLAYER_RECORD_COUNT)) return;
    const u16 n = static_cast<u16>(nation);
    if (unit_needs.text_file_open_section(UNIT_TEXT_COLONY, SECTIONS[n]) == 0) {
        // Entry number index of the list; past its end the first name again, the index kept.
        for (i16 i = 0;; ++i) {
            // Index 2 reads entries 0, 1 and 2, copying the first and then the third over it; at i
            // = 3 the index is behind and is stored as 3. If the list ends sooner, the first name
            // is what remains in the buffer.
            const i16 index = player_next_colony_name(n);
            if (index < i) {
                ds_write8(static_cast<u16>(buffer + COLONY_NAME_MAX), 0);
                player_set_next_colony_name(n, static_cast<i16>(index + 1));
                break;
            }
            const far_pointer line = unit_needs.text_file_read_line();
            if (line == 0) break;
            const bool section = far_read8(line) == '@';
            const far_pointer field = unit_needs.text_file_read_field();
            if (!section && (i == 0 || i == index)) copy_name(buffer, field);
            if (section) break;
        }
    }
    unit_needs.text_file_close();
}

u16 map_tile_fishing_value(i16 x, i16 y) {
    const u16 t = unit_needs.map_terrain_type(x, y);
    if (t == TERRAIN_TYPE_SEA_LANE) return 1;
    if (t != TERRAIN_TYPE_OCEAN) return 0;
    // 0xFFFF means no special resource: plain ocean is worth 2 and ocean with one 5.
    return call_map_special_resource(x, y) != 0xFFFF ? 5 : 2;
}

// ---- the selected unit's moves and go-to -------------------------------------------------------

u16 selected_unit_move_by(i16 dx, i16 dy) {
    // Returns 0 once a move has been passed on and 1 when the step was refused, declined or
    // replaced by sailing to Europe. unit_follow_goto cancels the go-to on a 1.
    const i16 unit = game_header_selected_unit();
    const i16 tx = static_cast<i16>(unit_x(w(unit)) + dx);
    const i16 ty = static_cast<i16>(unit_y(w(unit)) + dy);
    if (call_unit_check_move(unit, tx, ty) == 0) {
        const i16 reason = static_cast<i16>(ds_read16(MOVE_CHECK_REASON));
        switch (reason) {
        case REASON_LANDFALL:
        case REASON_LANDFALL_RIVER: {
            const u16 section =
                reason == REASON_LANDFALL ? UNIT_TEXT_LANDFALL : UNIT_TEXT_LANDFALL2;
            // Only answer 2 lands the party; any other leaves everything as it was.
            if (unit_needs.message_show_with_advisor(section, 3) != 2) return 1;
            const i16 lander = static_cast<i16>(ds_read16(MOVE_CHECK_LANDING_UNIT));
            // The selection passes from the ship to the lander, so the move at the end, which
            // reads the selected unit again, takes the lander ashore.
            call_unit_select(lander);
            i16 u = call_unit_first_on_tile(lander);
            for (int i = 0; u >= 0 && i < WALK_MAX; ++i, u = call_unit_next_on_tile(u))
                if (unit_type_record_room(unit_type(w(u))) <= ROOM_CARRIER_LIMIT)
                    unit_set_orders(w(u), UNIT_ORDERS_NONE);
            break;
        }
        case REASON_OFF_THE_SIDE:
        case REASON_SEA_LANE_EAST:
            if (game_header_state_flags() & STATE_FLAG_INDEPENDENCE) {
                unit_needs.message_show_game_text(UNIT_TEXT_EUROPENOTLEAVE);
            } else if (unit_needs.message_show_with_advisor(UNIT_TEXT_SAILHOME, 0) == 1) {
                call_unit_sail_to_europe();
                unit_needs.status_show_unit_sailing(w(game_header_selected_unit()));
                return 1;
            }
            // Beyond the side there is no tile to enter. On a sea lane a player who declines
            // Europe, or may not leave during independence, still makes the ordinary step east.
            if (reason == REASON_OFF_THE_SIDE) return 1;
            break;
        case REASON_FOREIGN_SHIPS:
        case REASON_NOT_THE_OCEAN:
        case REASON_FOREIGN_LAND_FROM_SEA: {
            const u16 section = reason == REASON_FOREIGN_SHIPS   ? UNIT_TEXT_SHIPCOMBAT
                                : reason == REASON_NOT_THE_OCEAN ? UNIT_TEXT_SHIPLAKE
                                                                 : UNIT_TEXT_LANDFIRST;
            unit_needs.message_show_with_advisor(section, 0);
            return 1;
        }
        default: return 1;
        }
    }
    call_unit_try_move_in_direction(game_header_selected_unit(), tx, ty);
    unit_needs.map_cursor_set(tx, ty);

    // The nation's first sight of land from the new tile asks for the land's name, once.
    const i16 m = game_header_current_nation();
    // Looks at the nine tiles around the target. The flag is set before the question and the
    // search stops at the first land, so the name is asked for once per nation.
    if (m >= 0 && m < static_cast<i16>(PLAYER_RECORD_COUNT) &&
        !(player_flags(static_cast<u16>(m)) & PLAYER_FLAG_LANDFALL)) {
        for (i16 y = static_cast<i16>(ty - 1); y <= ty + 1; ++y)
            for (i16 x = static_cast<i16>(tx - 1); x <= tx + 1; ++x)
                if (unit_needs.map_is_water(x, y) == 0) {
                    player_set_flags(
                        static_cast<u16>(m),
                        static_cast<u8>(player_flags(static_cast<u16>(m)) | PLAYER_FLAG_LANDFALL));
                    unit_needs.landfall_ask_country_name();
                    return 0;
                }
    }
    return 0;
}

void unit_try_move_in_direction(i16 unit, i16 x, i16 y) {
    call_unit_try_move_to(unit, x, y);
}

// Takes one step of a go-to or trade route and handles arrival. PATH_NATION is set for the path
// search and put back to 0xFFFF on both ways out.
void unit_follow_goto(i16 unit) {
    const i16 n = unit_nation(w(unit));
    ds_write16(PATH_NATION, unit_orders(w(unit)) == UNIT_ORDERS_GO_INTO ? 255 : w(n));
    const u16 d = unit_needs.unit_goto_direction(unit);
    if (d >= MAP_DIRECTION_COUNT) {
        // A result of exactly MAP_DIRECTION_COUNT leaves a trade route's orders standing; any
        // other result without a direction, or any other orders, ends the journey.
        if (!(d == MAP_DIRECTION_COUNT && unit_orders(w(unit)) == UNIT_ORDERS_TRADE_ROUTE))
            unit_set_orders(w(unit), UNIT_ORDERS_NONE);
        ds_write16(PATH_NATION, 0xFFFF);
        return;
    }
    // Remembered to notice a unit lost or created during the step. If the count differs, the index
    // may no longer mean this unit, so the arrival part is skipped.
    const i16 count = game_header_unit_count();
    const i16 dx = map_direction_dx(d), dy = map_direction_dy(d);
    if (!nation_is_human(n)) {
        call_unit_try_move_to(unit, static_cast<i16>(unit_x(w(unit)) + dx),
                              static_cast<i16>(unit_y(w(unit)) + dy));
    } else if (call_selected_unit_move_by(dx, dy) != 0) {
        unit_set_orders(w(unit), UNIT_ORDERS_NONE);
    }
    if (game_header_unit_count() == count && unit_x(w(unit)) == unit_target_x(w(unit)) &&
        unit_y(w(unit)) == unit_target_y(w(unit))) {
        const i16 tx = unit_x(w(unit)), ty = unit_y(w(unit));
        const u8 orders = unit_orders(w(unit));
        const i16 m = game_header_current_nation();
        const bool war = (game_header_state_flags() & STATE_FLAG_INDEPENDENCE) != 0;
        // Arrival on a sea lane sends the ship on to Europe; a computer unit needs the Europe plan
        // letter too. During independence this is left to the Tory nation's Men-O-War.
        if (unit_needs.map_terrain_type(tx, ty) == TERRAIN_TYPE_SEA_LANE &&
            orders != UNIT_ORDERS_GO_INTO &&
            (nation_is_human(m) || unit_plan_letter(w(unit)) == UNIT_PLAN_EUROPE) &&
            (!war || (m == game_header_tory_nation() && unit_type(w(unit)) == UNIT_MAN_O_WAR))) {
            // unit_sail_to_europe takes no argument and works on the selected unit, so this one
            // has to be selected first.
            game_header_set_selected_unit(unit);
            call_unit_sail_to_europe();
            if (n == game_header_viewing_nation())
                unit_needs.status_show_unit_sailing(w(game_header_selected_unit()));
        }
        if (unit_type(w(unit)) == UNIT_PIONEERS) {
            ds_write8(unit_field(w(unit), 17), 0);
            // Byte 18 is the plan counter of units that are not carriers, and 255 marks it unset,
            // so an arriving pioneer starts without an old plan.
            ds_write8(unit_field(w(unit), 18), 255);
        }
        if (unit_orders(w(unit)) == UNIT_ORDERS_AI_GOTO) call_unit_use_up_moves(unit);
        // Read again because the calls above may have changed the orders. Trade routes and
        // UNIT_ORDERS_GO_INTO outlast the arrival; other orders end here.
        const u8 now = unit_orders(w(unit));
        if (now != UNIT_ORDERS_TRADE_ROUTE && now != UNIT_ORDERS_GO_INTO)
            unit_set_orders(w(unit), UNIT_ORDERS_NONE);
    }
    ds_write16(PATH_NATION, 0xFFFF);
}
