/*
 * Decides which unit is selected and keeps the map screen's mode, cursor and Orders menu in step
 * with it. unit_select_next is the centre: it keeps or replaces the selected unit, then enters
 * either move mode or, when none is left, view mode with the end of the turn marked. Choosing from
 * a stack selects a unit, clears its orders and passes through the same function. The menu is
 * first reset to its full state and then cut down to what the unit and its tile allow. The
 * selected-unit word is shared by all of them and is read again after calls that may change it.
 */
#include "unit_selection.h"

#include "colony_record.h"
#include "font.h"
#include "game_header.h"
#include "glue_colony_site.h"
#include "glue_colony_table.h"
#include "glue_form.h"
#include "glue_map.h"
#include "glue_map_view.h"
#include "glue_map_view_draw.h"
#include "glue_memory.h"
#include "glue_message.h"
#include "glue_message_dialog.h"
#include "glue_text_file.h"
#include "glue_unit_orders.h"
#include "glue_unit_query.h"
#include "glue_unit_selection.h"
#include "glue_unit_stack.h"
#include "glue_unit_table.h"
#include "map_view.h"
#include "map_view_draw.h"
#include "menu_bar.h"
#include "names.h"
#include "sprite.h"
#include "unit.h"

#include <array>
#include <cstdio>

namespace {

constexpr u16 NATION_ADJECTIVES = 0x8D0A;   // string-table index per nation
constexpr u16 LABEL_OWN_SPECIALTY = 0x2DC2; // string-table index: the type's own specialty
constexpr u16 LABEL_NO_SPECIALTY = 0x2DC0;  // string-table index: no specialty
constexpr u8 SPECIALTY_CONVERT = 27;
constexpr u8 SPECIALTY_NONE = 28;
constexpr u8 GAME_OPTION_WAIT_AT_END = 0x08;
constexpr u16 STACK_BOX_SPACE = 2048;
// Units beyond the tenth on a tile get no line in the box.
constexpr int STACK_BOX_LINES = 10;
constexpr u16 UNIT_PICTURE = 19;

far_pointer menu_bar() {
    return ds_read_far(MENU_BAR_FORM);
}
void disable(i16 id) {
    call_form_option_set_disabled(menu_bar(), id, 1);
}
void hide(i16 id) {
    call_form_option_set_hidden(menu_bar(), id, 1);
}

// Redraws the unit's tile with the unit shown plainly (not in a blink phase).
void redraw_unit_tile_plainly(i16 unit) {
    // Blinking is off just for this one drawing, so the unit cannot be caught in its hidden phase,
    // and is switched on again afterwards.
    ds_write16(MAP_VIEW_BLINK, 0);
    call_map_view_draw_area(static_cast<i16>(unit_x(static_cast<u16>(unit))),
                            static_cast<i16>(unit_y(static_cast<u16>(unit))), 1, 1, 1);
    ds_write16(MAP_VIEW_BLINK, 1);
}

// unit_select_next returns 1 when the newly found unit has one of these orders.
bool unit_is_at_work(u8 orders) {
    return orders == 5 || orders == 6 || orders == 8 || orders == 9;
}

// Appends the near string at DS:text to the line buffer at DS:line (at most 79 characters).
void line_append(u16 line, far_pointer text) {
    u16 n = 0;
    while (ds_read8(static_cast<u16>(line + n)) != 0) ++n;
    // n counts the whole line, not just the added part: a line of 70 characters takes 9 more. With
    // the closing zero that fills the 80-byte buffers used here.
    for (u16 i = 0; n < 79; ++i, ++n) {
        const u8 c = far_read8(far_add(text, i));
        if (c == 0) break;
        ds_write8(static_cast<u16>(line + n), c);
    }
    ds_write8(static_cast<u16>(line + n), 0);
}
// The same append for text held by the program itself rather than in the game's memory.
void line_append_text(u16 line, const char *text) {
    u16 n = 0;
    while (ds_read8(static_cast<u16>(line + n)) != 0) ++n;
    for (; *text && n < 79; ++text, ++n)
        ds_write8(static_cast<u16>(line + n), static_cast<u8>(*text));
    ds_write8(static_cast<u16>(line + n), 0);
}

// The stack box's line of a unit: "<adjective> <type>" and, for a colonist, " (<specialty>)".
void stack_box_line(u16 line, i16 unit) {
    const u16 u = static_cast<u16>(unit);
    // The appends look for the closing zero, so the line must be made empty before the first of
    // them.
    ds_write8(line, 0);
    line_append(line, call_string_table_entry_far(
                          ds_read16(static_cast<u16>(NATION_ADJECTIVES + 2 * unit_nation(u)))));
    line_append_text(line, " ");
    const u8 type = unit_type(u);
    line_append(line, call_string_table_entry_far(unit_type_record_name(type)));
    const i16 job = call_unit_job(unit);
    // A unit without a job ends here, with no brackets after its type.
    if (job < 0) return;
    const u8 specialty = unit_specialty(u);
    far_pointer name;
    // Equality with the job is tested first; a specialty of 28 gets the label for none, and
    // anything else is shown by the worker's name for that specialty.
    if (specialty == job)
        name = call_string_table_entry_far(ds_read16(LABEL_OWN_SPECIALTY));
    else if (specialty == SPECIALTY_NONE)
        name = call_string_table_entry_far(ds_read16(LABEL_NO_SPECIALTY));
    else
        name = call_string_table_entry_far(job_worker_name(job_row_of_specialty(specialty)));
    line_append_text(line, " (");
    line_append(line, name);
    line_append_text(line, ")");
}

} // namespace

void view_mode_enter() {
    // The mode is changed before the tile is drawn, so the drawing already sees view mode.
    map_screen_set_word(MAP_SCREEN_MODE, MAP_MODE_VIEW);
    const i16 unit = map_screen_word(MAP_SCREEN_SELECTED_UNIT);
    if (unit >= 0)
        call_map_view_draw_area(static_cast<i16>(unit_x(static_cast<u16>(unit))),
                                static_cast<i16>(unit_y(static_cast<u16>(unit))), 1, 1, 1);
    // The reset has to come first, since it would undo the disabling and hiding that follow.
    call_orders_menu_reset();
    for (const i16 id : {ORDER_WAIT, ORDER_SKIP, ORDER_FORTIFY, ORDER_SENTRY, ORDER_BUILD_COLONY})
        disable(id);
    hide(ORDER_OVERBOARD);
    hide(ORDER_FORTIFY_SHIP);
    // Relies on the option numbers from ORDER_BUILD_COLONY to ORDER_PILLAGE being consecutive; an
    // option numbered between them is hidden too.
    for (i16 id = ORDER_BUILD_COLONY; id <= ORDER_PILLAGE; ++id) hide(id);
    for (const i16 id : {ORDER_EUROPE, ORDER_GO_TO_TOWN, ORDER_GO_TO_TILE, ORDER_TRADE_ROUTE,
                         ORDER_DIVIDER1, ORDER_DIVIDER2})
        hide(id);
}

// With force 0 a unit that still wants orders stays selected; a nonzero force moves on regardless.
// The result is 1 when the unit found is at work, otherwise 0.
u16 unit_select_next(i16 force) {
    const i16 mode_at_start = map_screen_word(MAP_SCREEN_MODE);
    i16 unit = map_screen_word(MAP_SCREEN_SELECTED_UNIT);
    if (unit >= 0) {
        ds_write16(MAP_VIEW_BLINK, 0);
        call_unit_reveal_surroundings(unit);
        call_map_view_draw_area(static_cast<i16>(unit_x(static_cast<u16>(unit))),
                                static_cast<i16>(unit_y(static_cast<u16>(unit))), 1, 1, 1);
        ds_write16(MAP_VIEW_BLINK, 1);
    }
    const u16 wants = call_unit_wants_orders(unit);
    u16 result = 0;
    bool cursor_steps = true, redraw_cursor = false;
    // The search starts from the current unit. If it finds a unit at work, the cursor stays where
    // it is; for other units it moves along and is redrawn.
    if (force != 0 || wants == 0) {
        call_unit_select(call_unit_find_next_wanting_orders(unit));
        unit = map_screen_word(MAP_SCREEN_SELECTED_UNIT);
        // No unit found: the game reads the orders of unit -1, outside the table; 0 here.
        if (unit >= 0 && unit_is_at_work(unit_orders(static_cast<u16>(unit)))) {
            result = 1;
            cursor_steps = false;
        } else {
            redraw_cursor = true;
        }
    } else {
        // With the unit kept, the cursor's tile needs drawing only on the way back from another
        // mode.
        redraw_cursor = mode_at_start != MAP_MODE_MOVE;
    }
    unit = map_screen_word(MAP_SCREEN_SELECTED_UNIT);
    // No unit is left to move: the end of the turn is marked and the map goes to view mode.
    // TURN_GOES_ON is cleared only if ASKED_THIS_TURN is set and the wait-at-end option is off.
    if (unit < 0) {
        map_screen_set_word(MAP_SCREEN_END_OF_TURN, 1);
        call_view_mode_enter();
        if (map_screen_word(MAP_SCREEN_ASKED_THIS_TURN) != 0 &&
            !(game_header_game_options() & GAME_OPTION_WAIT_AT_END))
            map_screen_set_word(MAP_SCREEN_TURN_GOES_ON, 0);
    } else {
        // Has to precede the menu update below, which does nothing in view mode.
        map_screen_set_word(MAP_SCREEN_MODE, MAP_MODE_MOVE);
        map_screen_set_word(MAP_SCREEN_END_OF_TURN, 0);
        const i16 x = static_cast<i16>(unit_x(static_cast<u16>(unit)));
        const i16 y = static_cast<i16>(unit_y(static_cast<u16>(unit)));
        if (cursor_steps && call_map_is_inner_tile(x, y)) {
            call_map_cursor_set(x, y);
            if (redraw_cursor) {
                const i16 cx = map_view_word(MAP_CURSOR_X), cy = map_view_word(MAP_CURSOR_Y);
                call_map_view_redraw_area(cx, cy, cx, cy, 0);
            }
        }
        call_orders_menu_update();
    }
    if (map_screen_word(MAP_SCREEN_SELECTED_UNIT) >= 0 &&
        (game_header_state_flags() & STATE_FLAG_TUTORIAL_TIPS))
        call_tutorial_advise_selected_unit();
    return result;
}

// Returns 0 once a unit has been made active, and 1 if the tile holds no unit of the current
// nation, the box cannot be created or the player cancels.
u16 unit_stack_choose_active(i16 x, i16 y) {
    const i16 p = call_unit_stack_at(x, y);
    if (p < 0 || unit_nation(static_cast<u16>(p)) != game_header_current_nation()) return 1;
    // Sorting can change which unit comes first, so the first one is looked up afterwards.
    call_unit_stack_sort(p, 0);
    const i16 first = call_unit_first_on_tile(p);
    i16 chosen = first;
    far_pointer box = 0;
    // A lone unit that can move or has orders is taken without asking. One with neither still gets
    // the box.
    if (unit_next(static_cast<u16>(first)) < 0 &&
        (call_unit_can_move(first) != 0 || unit_orders(static_cast<u16>(first)) != 0)) {
        unit_set_orders(static_cast<u16>(first), 0);
    } else {
        box = call_message_create(STACK_BOX_SPACE, ds_read_far(LARGE_FONT));
        if (far_is_null(box)) return 1;
        far_write16(far_add(box, 70), 0);
        far_write16(far_add(box, 74), 2);
        far_write16(far_add(box, 10), static_cast<u16>(far_read16(far_add(box, 10)) | 0x82));
        stack_frame frame(80);
        const u16 line = frame.at();
        i16 unit = first;
        for (int choice = 1; choice <= STACK_BOX_LINES && unit >= 0; ++choice) {
            stack_box_line(line, unit);
            call_message_add_icon(box, ds_read_far(ICONS_SHEET), static_cast<u16>(unit),
                                  far_make(cpu.DS, line), static_cast<u16>(choice));
            unit = call_unit_next_on_tile(unit);
        }
        call_message_set_picture(box, ds_read_far(ICONS_SHEET), UNIT_PICTURE);
        const i16 n = static_cast<i16>(call_message_run(box));
        // Cancelling frees the box here, before the selection or any orders have changed.
        if (n < 1) {
            call_memory_free(box);
            return 1;
        }
        // The walk repeats the order in which the lines were added: choice 3 is two steps after
        // the first unit.
        for (i16 i = 1; i < n; ++i) chosen = call_unit_next_on_tile(chosen);
    }
    const i16 selected = map_screen_word(MAP_SCREEN_SELECTED_UNIT);
    // The unit losing the selection might otherwise stay on the map in its hidden blink phase.
    if (selected >= 0) redraw_unit_tile_plainly(selected);
    call_unit_select(chosen);
    unit_set_orders(static_cast<u16>(map_screen_word(MAP_SCREEN_SELECTED_UNIT)), 0);
    // Force 0 lets the chosen unit keep the selection if it wants orders, while mode, cursor and
    // menu are brought up to date.
    call_unit_select_next(0);
    if (!far_is_null(box)) call_memory_free(box);
    return 0;
}

void orders_menu_update() {
    // In view mode the menu keeps the state that view_mode_enter gave it.
    if (map_screen_in_view_mode()) return;
    const i16 unit = map_screen_word(MAP_SCREEN_SELECTED_UNIT);
    const u16 u = static_cast<u16>(unit);
    const i16 x = static_cast<i16>(unit_x(u)), y = static_cast<i16>(unit_y(u));
    call_orders_menu_reset();
    const u16 t = call_map_terrain_type(x, y);
    stack_frame frame(4);
    // The ability test only ever writes 1, so both words must start at 0.
    ds_write16(frame.at(0), 0);
    ds_write16(frame.at(2), 0);
    if (call_unit_job(unit) >= 0) call_unit_order_abilities(unit, frame.at(0), frame.at(2));
    const bool colonist = ds_read16(frame.at(0)) != 0, pioneer = ds_read16(frame.at(2)) != 0;
    hide(ORDER_PILLAGE);
    if (colonist) {
        // Founding and joining exclude each other: without a colony on the tile joining is hidden,
        // with one founding is. A unit of specialty 27 still sees the founding option, but
        // disabled.
        if (call_colony_at(x, y) < 0) {
            hide(ORDER_JOIN_COLONY);
            if (unit_specialty(u) == SPECIALTY_CONVERT) disable(ORDER_BUILD_COLONY);
        } else {
            hide(ORDER_BUILD_COLONY);
        }
    } else {
        hide(ORDER_BUILD_COLONY);
        hide(ORDER_JOIN_COLONY);
    }
    if (!pioneer) {
        disable(ORDER_CLEAR_TREES);
        disable(ORDER_PLOW);
        disable(ORDER_ROAD);
    }
    // Clearing and plowing share the same place: forest (8 to 23) shows clearing alone, other land
    // shows plowing, and hills and mountains show neither.
    if (t >= 8 && t <= 23) {
        hide(ORDER_PLOW);
    } else {
        hide(ORDER_CLEAR_TREES);
        if (t == TERRAIN_MOUNTAINS || t == TERRAIN_HILLS) hide(ORDER_PLOW);
    }
    const u8 type = unit_type(u);
    if (!unit_type_is_ship(type)) {
        hide(ORDER_EUROPE);
        hide(ORDER_GO_TO_TOWN);
        hide(ORDER_FORTIFY_SHIP);
    } else {
        // The voyage to Europe can be chosen only while the ship stands on a sea lane tile.
        if (t != TERRAIN_SEA_LANE) disable(ORDER_EUROPE);
        hide(ORDER_GO_TO_TILE);
        hide(ORDER_FORTIFY);
    }
    if (unit_type_record_holds(type) != 0) {
        // Loading and unloading need a colony on the tile; dumping cargo needs only a used hold,
        // wherever the unit is.
        if (static_cast<i16>(call_map_colony_nation(x, y)) < 0) {
            disable(ORDER_LOAD);
            disable(ORDER_UNLOAD);
        }
        if (unit_holds_used(u) == 0) disable(ORDER_OVERBOARD);
    } else {
        hide(ORDER_LOAD);
        hide(ORDER_UNLOAD);
        hide(ORDER_TRADE_ROUTE);
        hide(ORDER_OVERBOARD);
    }
}
