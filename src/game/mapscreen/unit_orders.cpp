/*
 * Carries out the orders of the unit whose index stands in the map screen's selected-unit word.
 * Simple orders write the unit's orders byte or use up its moves, while the others first ask a
 * question and change the unit according to the answer. Plowing and road building share one path:
 * tile test, land question, orders, first turn's work. The land question and its silent check
 * share one price calculation, which leaves the nearest village and its tribe selected in the data
 * segment. Callers of the order functions must have a unit selected; disbanding also handles a
 * tile without one.
 */
#include "unit_orders.h"

#include "colony_record.h"
#include "fixes.h"
#include "game_header.h"
#include "glue_colony_table.h"
#include "glue_form.h"
#include "glue_game_flow_needs.h"
#include "glue_map.h"
#include "glue_map_view.h"
#include "glue_map_view_draw.h"
#include "glue_memory.h"
#include "glue_message.h"
#include "glue_message_dialog.h"
#include "glue_message_show.h"
#include "glue_message_text.h"
#include "glue_nation.h"
#include "glue_sound_music.h"
#include "glue_status_line.h"
#include "glue_status_panel.h"
#include "glue_text_build.h"
#include "glue_text_file.h"
#include "glue_trade_route.h"
#include "glue_trade_route_dialogs.h"
#include "glue_trade_route_follow.h"
#include "glue_unit_actions.h"
#include "glue_unit_cargo.h"
#include "glue_unit_orders.h"
#include "glue_unit_query.h"
#include "glue_unit_selection.h"
#include "glue_unit_stack.h"
#include "glue_unit_table.h"
#include "glue_village_table.h"
#include "glue_voyage.h"
#include "map.h"
#include "map_view.h"
#include "menu_bar.h"
#include "message.h"
#include "message_show.h"
#include "names.h"
#include "nation_record.h"
#include "unit.h"
#include "unit_selection.h"
#include "village_record.h"

namespace {

// Two bits in one mask: a tile with either of them set matches.
constexpr u8 FLAG_ROAD_OR_SETTLEMENT = 0x0A;
constexpr u8 FLAG_LAND_BOUGHT = 0x10;
constexpr u8 FLAG_PLOWED = 0x40;
constexpr u8 TREATY_PEACE = 0x40;
constexpr u8 RELATION_TREATY_BROKEN = 0x02;
constexpr u16 SOUND_FORTIFY = 88;
// Lies in the same number range as the colony indices the destination choice returns, so it has to
// be tested before them.
constexpr i16 DESTINATION_EUROPE = 999;
constexpr u16 ADVISOR_FOREIGN = 1, ADVISOR_TRADE = 0, ADVISOR_WORK = 3;

i16 selected() {
    return map_screen_word(MAP_SCREEN_SELECTED_UNIT);
}
// The index as the record accessors take it. With no unit selected, -1 would turn into FFFFh, so
// the sign has to be tested on selected() instead.
u16 su() {
    return static_cast<u16>(selected());
}
i16 current_nation() {
    return game_header_current_nation();
}
bool independence() {
    return (game_header_state_flags() & STATE_FLAG_INDEPENDENCE) != 0;
}
bool cheat_menu_on() {
    return (game_header_game_options() & ORDERS_CHEAT_MENU) != 0;
}
// Both ends count: 8 and 23 are forest, 7 and 24 are not.
bool forest(i16 terrain) {
    return terrain >= 8 && terrain <= 23;
}

// Steps 1-5 of the land question: the price the tribe asks for (x, y), 0 when nobody asks.
// Selects the nearest village and its tribe as the question does.
i16 land_claim_price(i16 x, i16 y, i16 region, i16 terrain, u16 with_forest) {
    // A tile that already belongs to a colony's nation is not the tribe's to sell.
    if (static_cast<i16>(call_map_colony_nation(x, y)) >= 0) return 0;
    const i16 v = call_village_find_nearest(x, y, -1, region);
    if (v < 0) return 0;
    const i16 tribe_nation = static_cast<i16>(ds_read16(ORDERS_SELECTED_TRIBE_NATION));
    const i16 tribe = static_cast<i16>(ds_read16(ORDERS_SELECTED_TRIBE_INDEX));
    // The settlement class is the reach of the claim: class 2 still claims a tile at distance 2,
    // but not one at distance 3.
    if (call_tribe_settlement_class(tribe) < static_cast<i16>(ds_read16(ORDERS_NEAREST_DISTANCE)))
        return 0;
    if ((call_nation_relation(tribe_nation, current_nation()) & TREATY_PEACE) == 0) return 0;
    if (call_map_flags(x, y) & FLAG_LAND_BOUGHT) return 0;
    // With with_forest set, only a forest tile raises the question; for a road the terrain plays
    // no part.
    if (with_forest != 0 && !forest(terrain)) return 0;
    // Fills slot 0 of the message text, which the land question shows later, so the price has to
    // be worked out before that message is loaded.
    call_message_set_table_string(0, call_nation_adjective(tribe_nation));
    const i16 village = with_forest != 0 ? static_cast<i16>(ds_read16(SELECTED_VILLAGE_INDEX)) : v;
    const i16 price = call_village_land_price(village, current_nation(), x, y);
    // A negative price counts as no claim, so callers need only test for more than 0.
    return price > 0 ? price : 0;
}

// Plow and road: the tile test, the land question, the orders and the first turn's work.
void start_work(u8 done_mask, u16 refusal, u16 with_forest, u8 orders) {
    const u16 u = su();
    const i16 x = unit_x(u), y = unit_y(u);
    const i16 region = static_cast<i16>(call_map_land_region(x, y));
    const i16 terrain = static_cast<i16>(call_map_terrain_type(x, y));
    if (call_map_flags(x, y) & done_mask) {
        call_message_show_with_advisor(refusal, ADVISOR_WORK);
        return;
    }
    // Zero means the work is off. The question has then dealt with the unit itself, or its message
    // could not be loaded, and no work orders are given.
    if (call_native_land_claim_ask(selected(), x, y, region, with_forest != 0 ? terrain : 0,
                                   with_forest) == 0)
        return;
    // Turns spent on one kind of work must not count for another: a unit partway through a road
    // that is told to plow starts at 0, while repeating the same order keeps its progress.
    if (fix_enabled(ORDERS_FIX_PIONEER) && unit_orders(u) != orders) unit_set_turns(u, 0);
    unit_set_orders(u, orders);
    if (orders == UNIT_ORDERS_CLEAR_PLOW)
        call_unit_work_plow(selected());
    else
        call_unit_work_road(selected());
}

// Load and unload: only in a colony; the panel is redrawn when goods moved.
void colony_cargo(bool load) {
    const u16 u = su();
    const i16 c = call_colony_at(unit_x(u), unit_y(u));
    if (c < 0) return;
    // Neither cargo call below is given the colony's index, so the selection has to be made first.
    call_colony_select(c);
    const u16 result =
        load ? call_unit_load_colony_goods(selected()) : call_unit_unload_all_cargo(selected(), 0);
    // Here 0 is the result that stands for moved goods.
    if (result == 0) call_status_panel_draw(1);
}

} // namespace

// The 1 forces the step to another unit even while this one still wants orders; its orders byte is
// not touched here.
void selected_unit_wait() {
    call_unit_select_next(1);
}

// Changes the orders byte alone: moves and selection are left as they are.
void selected_unit_sentry() {
    unit_set_orders(su(), UNIT_ORDERS_SENTRY);
}

void selected_unit_no_orders() {
    call_unit_use_up_moves(selected());
}

// A land unit beside a treaty partner's colony must break the treaty before it may dig in, and any
// answer but 2 leaves everything as it was. Ships skip the question.
void selected_unit_fortify() {
    const u16 u = su();
    if (!unit_type_is_ship(unit_type(u))) {
        const i16 own = unit_nation(u);
        const i16 r = call_unit_next_to_foreign_colony(own, unit_x(u), unit_y(u));
        if (r >= 0) {
            call_message_set_table_string(0, call_nation_people_name(r));
            if (call_message_show_with_advisor(ORDERS_TEXT_HAVETREATY, ADVISOR_FOREIGN) != 2)
                return;
            // The mark goes into the other nation's record, in the byte kept there for the unit's
            // own nation: for own = 2 that is NATION_RELATION + 2.
            const u16 relation =
                nation_field(static_cast<u16>(r), static_cast<u16>(NATION_RELATION + own));
            ds_write8(relation, static_cast<u8>(ds_read8(relation) | RELATION_TREATY_BROKEN));
            // This is the flag the neighbour search tests, so it has to go for the treaty to stop
            // counting there.
            call_nations_remove_relation_flags(own, r, TREATY_PEACE);
        }
    }
    call_sound_command(SOUND_FORTIFY);
    unit_set_orders(u, UNIT_ORDERS_FORTIFY);
    // The count starts afresh, so turns left over from earlier work do not carry into the
    // fortifying.
    unit_set_turns(u, 0);
    call_unit_use_up_moves(selected());
}

// Looks at the neighbours in direction order and stops at the first match. A colony without a
// treaty does not end the search: if direction 2 holds nation 1 without one and direction 5 nation
// 3 with one, the result is 3.
i16 unit_next_to_foreign_colony(i16 nation, i16 x, i16 y) {
    for (u16 d = 0; d < MAP_DIRECTION_COUNT; ++d) {
        const i16 nx = static_cast<i16>(x + map_direction_dx(d));
        const i16 ny = static_cast<i16>(y + map_direction_dy(d));
        if (call_map_is_inner_tile(nx, ny) == 0 || call_map_is_water(nx, ny) != 0) continue;
        const i16 t = static_cast<i16>(call_map_colony_nation(nx, ny));
        if (t < 0 || t == nation) continue;
        if (call_nation_relation(nation, t) & TREATY_PEACE) return t;
    }
    return -1;
}

void selected_unit_plow() {
    start_work(FLAG_PLOWED, ORDERS_TEXT_NOPLOW, 1, UNIT_ORDERS_CLEAR_PLOW);
}

void selected_unit_build_road() {
    start_work(FLAG_ROAD_OR_SETTLEMENT, ORDERS_TEXT_NOROAD, 0, UNIT_ORDERS_BUILD_ROAD);
}

// Returns 1 at once when no price is asked. Otherwise answer 2 pays and goes on, answer 1 gives
// the work up, and any other answer goes on without paying. A message that fails to load returns 0
// with the unit unchanged.
u16 native_land_claim_ask(i16 unit, i16 x, i16 y, i16 region, i16 terrain, u16 forest_work) {
    const i16 price = land_claim_price(x, y, region, terrain, forest_work);
    if (price <= 0) return 1;
    const i16 tribe = static_cast<i16>(ds_read16(ORDERS_SELECTED_TRIBE_INDEX));
    call_message_set_number(0, static_cast<u32>(static_cast<i32>(price)));
    const far_pointer message = call_message_load(
        forest_work != 0 ? ORDERS_TEXT_INDIANFOREST : ORDERS_TEXT_INDIANROAD, MESSAGE_FILE_GAME, 0);
    if (message == far_pointer{}) return 0;
    // Option 2 is the purchase, and it stays open when the gold just covers the price: 100 gold
    // for a price of 100 is enough, 99 is not.
    if (call_nation_gold(current_nation()) < price)
        call_message_element_set_disabled(message, 2, 1);
    ds_write16(MESSAGE_TRIBE_PORTRAIT, static_cast<u16>(tribe));
    const i16 answer = static_cast<i16>(call_message_run(message));
    // The answer is already held in a local, so the record can be freed before any branch returns.
    call_memory_free(message);
    if (answer == 2) {
        if (forest_work != 0) call_map_set_flags(x, y, FLAG_LAND_BOUGHT, 1);
        // Byte 5 of the selected tribe's record goes up by one per purchase. The pointer is the
        // one the price calculation selected, so no other village may be selected in between.
        const u16 sales = static_cast<u16>(ds_read16(ORDERS_SELECTED_TRIBE_POINTER) + 5);
        ds_write8(sales, static_cast<u8>(ds_read8(sales) + 1));
        call_nation_spend_gold(current_nation(), price);
        if (forest_work == 0) call_map_set_flags(x, y, FLAG_LAND_BOUGHT, 1);
        call_message_show_with_tribe_leader(ORDERS_TEXT_INDIANBRIBE, static_cast<u16>(tribe));
        return 1;
    }
    if (answer == 1) {
        // Giving up costs the unit its turn as well as its orders.
        unit_set_orders(static_cast<u16>(unit), UNIT_ORDERS_NONE);
        call_unit_use_up_moves(unit);
        return 0;
    }
    // The tile is not marked as bought on this way out, so the tribe's claim to it still stands.
    return 1;
}

// Answers for the menu or keys without side effects on the selection. A tile where the work is
// already done gives 1 too, because start_work would show its refusal there.
u16 selected_unit_land_claim_check(u16 mask, u16 forest_work) {
    const u16 u = su();
    const i16 x = unit_x(u), y = unit_y(u);
    if (call_map_flags(x, y) & mask) return 1;
    u8 saved[12];
    // The price calculation selects a village and a tribe and stores a distance. These ten bytes
    // and the distance word are put back afterwards, so code relying on the current selection sees
    // no change.
    for (u16 i = 0; i < 10; ++i)
        saved[i] = ds_read8(static_cast<u16>(SELECTED_VILLAGE_POINTER + i));
    saved[10] = ds_read8(ORDERS_NEAREST_DISTANCE);
    saved[11] = ds_read8(ORDERS_NEAREST_DISTANCE + 1);
    // The price step fills a message slot; the real question would fill it the same way.
    const i16 price = land_claim_price(x, y, static_cast<i16>(call_map_land_region(x, y)),
                                       static_cast<i16>(call_map_terrain_type(x, y)), forest_work);
    for (u16 i = 0; i < 10; ++i)
        ds_write8(static_cast<u16>(SELECTED_VILLAGE_POINTER + i), saved[i]);
    ds_write8(ORDERS_NEAREST_DISTANCE, saved[10]);
    ds_write8(ORDERS_NEAREST_DISTANCE + 1, saved[11]);
    return price > 0 ? 1 : 0;
}

void selected_unit_load_cargo() {
    colony_cargo(true);
}

void selected_unit_unload_cargo() {
    colony_cargo(false);
}

void selected_unit_dump_cargo() {
    const i16 unit = selected();
    const u16 u = su();
    // Leaves before the portrait word is changed, so nothing has to be restored on this path.
    if (unit_holds_used(u) == 0) return;
    ds_write16(MESSAGE_ADVISOR_PORTRAIT, 0);
    const far_pointer message = call_message_load(ORDERS_TEXT_OVERBOARD, MESSAGE_FILE_GAME, 0);
    if (message != far_pointer{}) {
        // The entry for dumping nothing carries 99, well clear of the hold numbers, which start at
        // 1.
        call_message_add_element(message,
                                 call_string_table_entry_far(ds_read16(ORDERS_DUMP_NOTHING_LABEL)),
                                 static_cast<u16>(ORDERS_DUMP_NOTHING));
        stack_frame line(80);
        for (i16 s = 0; s < static_cast<i16>(unit_holds_used(u)); ++s) {
            // The one line buffer serves every hold; emptying it first keeps the previous hold's
            // text out of the next entry.
            ds_write8(line.at(), 0);
            call_text_append_number(line.far(), call_unit_cargo_amount(unit, s));
            call_text_append_space(line.at());
            // The goods names are a table of words, so goods type 3 is read at offset 6.
            call_text_append_table_string(
                line.at(),
                ds_read16(static_cast<u16>(NAMES_GOODS + 2 * call_unit_cargo_type(unit, s))));
            call_message_add_element(message, line.far(), static_cast<u16>(s + 1));
        }
        const i16 answer = static_cast<i16>(call_message_run(message));
        // The game leaves the record allocated here, one heap block lost per use; it is freed.
        call_memory_free(message);
        // Entries are numbered from 1 and holds from 0: answer 3 empties hold 2. Zero, a negative
        // answer and 99 leave the cargo alone.
        if (answer > 0 && answer != ORDERS_DUMP_NOTHING)
            call_unit_unload_hold(unit, static_cast<i16>(answer - 1));
    }
    // Reached whether or not the message could be loaded, so the advisor's portrait does not
    // linger for later messages.
    ds_write16(MESSAGE_ADVISOR_PORTRAIT, 0xFFFF);
}

// A colony becomes the unit's target by its coordinates, not its index; Europe is handled apart
// and is refused after independence. A negative choice leaves the old orders standing.
void selected_unit_go_to() {
    const i16 unit = selected();
    const i16 d = call_unit_choose_destination(unit, -1, 1, 0);
    if (d == DESTINATION_EUROPE) {
        if (independence())
            call_message_show_game_text(ORDERS_TEXT_EUROPENOTLEAVE);
        else
            call_unit_head_for_sea_lane(unit);
    } else if (d >= 0) {
        call_colony_select(d);
        // The first two bytes of a colony record are its x and y.
        const u16 record = ds_read16(SELECTED_COLONY_POINTER);
        unit_set_orders(su(), UNIT_ORDERS_GO_TO);
        unit_set_target_x(su(), ds_read8(record));
        unit_set_target_y(su(), ds_read8(static_cast<u16>(record + 1)));
    }
}

void selected_unit_trade_route() {
    const i16 unit = selected();
    if (ds_read16(ORDERS_TRADE_ROUTE_COUNT) == 0) {
        call_message_show_with_advisor(ORDERS_TEXT_TRADENONE, ADVISOR_TRADE);
        return;
    }
    // The kind limits the choice of routes: 2 is passed for ships, 1 for land units.
    const u16 kind = unit_type_is_ship(unit_type(su())) ? 2 : 1;
    const i16 r =
        call_trade_route_choose(kind, call_unit_trade_route(unit), ORDERS_TEXT_TRADESELECT);
    if (r < 0) return;
    // A stop number belongs to its route, so a change of route starts again at stop 0, while
    // choosing the same route keeps the stop. The new route remains set even if the stop choice
    // below is then cancelled.
    if (r != call_unit_trade_route(unit)) {
        call_unit_set_trade_route(unit, static_cast<u16>(r));
        call_unit_set_trade_route_stop(unit, 0);
    }
    call_trade_route_select(r);
    const i16 s = call_trade_route_choose_stop(call_unit_trade_route_stop(unit));
    if (s < 0) return;
    call_unit_set_trade_route_stop(unit, static_cast<u16>(s));
    unit_set_orders(su(), UNIT_ORDERS_TRADE_ROUTE);
    // The orders are set first, then the unit starts along the route at once instead of waiting
    // for its next turn.
    call_unit_follow_trade_route(unit, 1);
}

void selected_unit_sail_to_europe() {
    if (independence()) {
        call_message_show_game_text(ORDERS_TEXT_EUROPENOTLEAVE);
        return;
    }
    call_unit_sail_to_europe();
    call_status_show_unit_sailing(su());
}

// The viewing nation is cut to a byte for the comparison, so -1 would compare as 255.
u16 disband_tile_foreign() {
    if (cheat_menu_on()) return 0;
    const i16 x = map_screen_word(MAP_CURSOR_X), y = map_screen_word(MAP_CURSOR_Y);
    return call_map_occupant_nation(x, y) != static_cast<u8>(game_header_viewing_nation()) ? 1 : 0;
}

void selected_unit_disband() {
    if (call_disband_tile_foreign() != 0) return;
    const i16 x = map_screen_word(MAP_CURSOR_X), y = map_screen_word(MAP_CURSOR_Y);
    const bool move_mode = !map_screen_in_view_mode();
    // In move mode the selected unit is meant; in view mode it is whatever unit stands under the
    // cursor.
    const i16 u = move_mode ? selected() : call_unit_stack_at(x, y);
    if (u < 0) {
        // With no unit there, the cheat menu lets a colony or a village be removed instead. The
        // colony asks for confirmation first; the village goes without a question.
        if (!cheat_menu_on()) return;
        const i16 c = call_colony_at(x, y);
        if (c >= 0) {
            call_message_set_string(
                0, far_make(cpu.DS, static_cast<u16>(colony_record_offset(static_cast<u16>(c)) +
                                                     COLONY_NAME)));
            if (call_message_show_game_text(ORDERS_TEXT_SUREDISBAND) != 1) return;
            call_colony_delete(c);
        } else {
            const i16 v = call_village_at(x, y);
            if (v < 0) return;
            call_village_delete(v);
        }
        call_map_view_redraw(1);
        return;
    }
    if (unit_type_is_ship(unit_type(static_cast<u16>(u)))) {
        // Lifting the ship together with its passengers lets the stack total count that group.
        // They are put back on the cursor's tile before the test, so a refusal leaves them in
        // place; a total above 1 means the ship is not empty.
        call_ship_lift_with_passengers(u);
        const i16 n = call_unit_stack_total(u, 2);
        call_unit_stack_move_to(u, x, y);
        if (n > 1) {
            call_message_show_with_advisor(ORDERS_TEXT_DISBANDSHIP, 0);
            return;
        }
    }
    call_message_set_table_string(0, unit_type_record_name(unit_type(static_cast<u16>(u))));
    if (call_message_show_game_text(ORDERS_TEXT_SUREDISBAND) != 1) return;
    call_unit_delete(u);
    call_map_view_redraw(1);
    // The table's deletion has lowered the selected index already (the selected unit itself
    // hands the selection to the unit before it); the game lowered it once more when it lay
    // above the disbanded unit, so a unit two or more places above handed the selection to
    // another unit. That second lowering is left out (a mend).
    if (selected() < u) return;
    // Valid indices end one below the count: with 5 units left, a selection of 5 points past the
    // table and falls back to unit 0.
    if (selected() >= game_header_unit_count()) {
        // The game selects unit 0 before it tests for an empty table; an empty table is tested
        // first, so that no unit that does not exist is selected.
        if (game_header_unit_count() == 0) {
            call_view_mode_enter();
            return;
        }
        call_unit_select(0);
    }
    if (move_mode) call_map_view_centre_on(unit_x(su()), unit_y(su()), 1);
}

void unit_order_abilities(i16 unit, u16 colonist, u16 pioneer) {
    // The two tests are independent, so one unit can set both words. As neither word is cleared,
    // the caller must zero them beforehand.
    if (call_unit_job(unit) >= 0) ds_write16(colonist, 1);
    if (unit_type(static_cast<u16>(unit)) == 2) ds_write16(pioneer, 1);
}

// The menu code takes options away from this full state. Without the reset, whatever was hidden or
// disabled for the previous unit would stay so for the next.
void orders_menu_reset() {
    const far_pointer form = ds_read_far(MENU_BAR_FORM);
    call_form_enable_all_options(form);
    call_form_show_all_options(form);
}
