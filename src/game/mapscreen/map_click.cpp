/*
 * Turns the mouse state into map actions while a button pressed in the view is held, and once more
 * on its release. The pointer may first be moved onto the classic grid; the handler then works
 * from the mouse record alone, and the true position is put back afterwards. During the hold the
 * view cursor follows the pointer or a long press arms the go-to pointer. The release decides
 * between a unit's move, a colony, a stack and centring the view.
 */
#include "map_click.h"

#include "colony_record.h"
#include "game_header.h"
#include "glue_colony_screen.h"
#include "glue_colony_table.h"
#include "glue_cursor_blink.h"
#include "glue_game_flow_needs.h"
#include "glue_map.h"
#include "glue_map_view.h"
#include "glue_pointer.h"
#include "glue_status_panel.h"
#include "glue_timer.h"
#include "glue_unit_actions.h"
#include "glue_unit_selection.h"
#include "glue_unit_table.h"
#include "input_helpers.h"
#include "map_input.h"
#include "map_view.h"
#include "unit.h"
#include "unit_selection.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr u16 GOTO_POINTER_SPRITE = 2;
// The orders number for which selected_unit_follow_orders calls the go-to routine.
constexpr u8 ORDERS_GO_TO = 3;

i16 sign(i16 v) {
    return static_cast<i16>(v > 0 ? 1 : v < 0 ? -1 : 0);
}

// The classic-grid position last handed on, for the debug line.
i16 given_x = 0, given_y = 0;

// Puts the pointer on the classic grid at a fine wide tile size; true when it did.
bool snap_pointer_to_classic_grid() {
    // Picks the tile by its fine size and points at the middle of the same tile at the classic
    // size. With zoom 0 and fine tiles of 24, x = 100 is column 4 and becomes 4 * 16 + 8 = 72,
    // which handle divides by 16 to get 4 again.
    if (!map_view_wide_on() || !map_view_wide_size_is_fine()) return false;
    const i16 z = wide_view_zoom, full = static_cast<i16>(16 >> z), t = wide_view_tile_size;
    const i16 x = mouse_record_x(), y = mouse_record_y();
    pointer_snap.true_x = x;
    pointer_snap.true_y = y;
    const i16 column = static_cast<i16>(x / t), row = static_cast<i16>((y - MAP_VIEW_TOP) / t);
    given_x = static_cast<i16>(column * full + (8 >> z));
    given_y = static_cast<i16>(row * full + (8 >> z) + MAP_VIEW_TOP);
    pointer_snap.snapped_x = given_x;
    pointer_snap.snapped_y = given_y;
    pointer_snap.pending = 1;
    ds_write16(MOUSE_RECORD_X, static_cast<u16>(given_x));
    ds_write16(MOUSE_RECORD_Y, static_cast<u16>(given_y));
    return true;
}

// Returns 1 when the input loop should end. Nothing happens while the pointer is outside the area
// where the button went down.
u16 handle(i16 *tx_out, i16 *ty_out) {
    const bool move_mode = !map_screen_in_view_mode();
    if (ds_read16(MAP_MOUSE_AREA) != ds_read16(MAP_PRESS_AREA)) return 0;
    const u32 now = call_clock_ticks();
    // A new press restarts the long-press clock and disarms a go-to pointer left from an earlier
    // one.
    if (ds_read16(MOUSE_RECORD_PRESSED) != 0) {
        ds_write8(MAP_GOTO_POINTER_SHOWN, 0);
        ds_write32(MAP_CLICK_PRESS_TIME, now);
        call_mouse_pointer_set_default();
    }
    if (ds_read16(MOUSE_RECORD_ACTIVE) == 0) return 0;
    const i16 tile = static_cast<i16>(16 >> map_view_word(MAP_VIEW_ZOOM));
    // The margin is the part of the view before the map's first shown tile. Pointer x 72 at 16
    // pixels a tile, margin 1 and first tile 10 give 4 - 1 + 10 = 13.
    const i16 tx = static_cast<i16>(mouse_record_x() / tile - map_view_word(MAP_VIEW_MARGIN_X) +
                                    map_view_word(MAP_VIEW_FIRST_X));
    const i16 ty =
        static_cast<i16>((mouse_record_y() - MAP_VIEW_TOP) / tile -
                         map_view_word(MAP_VIEW_MARGIN_Y) + map_view_word(MAP_VIEW_FIRST_Y));
    *tx_out = tx;
    *ty_out = ty;
    const bool right = ds_read16(MOUSE_RECORD_RIGHT) != 0;
    // The mode can change here, so the tests below ask for it again and do not use move_mode.
    if (move_mode && right && ds_read8(MAP_GOTO_POINTER_SHOWN) == 0) call_view_mode_enter();
    // The unsigned difference stays right when the tick counter wraps. A press at tick 1000 arms
    // the go-to pointer from tick 1021 on, if the button is still held.
    if (!map_screen_in_view_mode() &&
        now - ds_read32(MAP_CLICK_PRESS_TIME) >= MAP_LONG_PRESS_TICKS) {
        ds_write8(MAP_GOTO_POINTER_SHOWN, 1);
        call_mouse_pointer_set_sprite(GOTO_POINTER_SPRITE);
    }
    if (map_screen_in_view_mode() &&
        (tx != map_view_word(MAP_CURSOR_X) || ty != map_view_word(MAP_CURSOR_Y))) {
        // In phase 1 the frame is on the screen, so one blink takes it off the old tile before the
        // cursor moves; the next blink shows it on the new one.
        if (ds_read8(MAP_CURSOR_BLINK_PHASE) == 1) call_map_cursor_blink();
        call_map_cursor_set(tx, ty);
        call_map_cursor_blink();
        call_status_panel_draw(1);
    }
    // From here on the code runs for the release only.
    if (ds_read16(MOUSE_RECORD_RELEASED) == 0) return 0;
    const i16 unit = map_screen_word(MAP_SCREEN_SELECTED_UNIT);
    // The shown flag stays set here; map_process_input clears it later in the same pass, when it
    // sees the release.
    if (ds_read8(MAP_GOTO_POINTER_SHOWN) != 0) {
        call_mouse_pointer_set_default();
        // A release outside the inner map (a margin of the wide view) names no tile to go to.
        if (call_map_is_inner_tile(tx, ty) == 0 || unit < 0) return 0;
        const u16 u = static_cast<u16>(unit);
        const i16 dx = static_cast<i16>(tx - unit_x(u)), dy = static_cast<i16>(ty - unit_y(u));
        // A neighbouring tile is a direct step. Farther targets are stored as go-to orders, and
        // the move itself is left to the turn loop.
        if (std::abs(dx) <= 1 && std::abs(dy) <= 1 && (dx != 0 || dy != 0)) {
            call_selected_unit_move_by(sign(dx), sign(dy));
        } else {
            unit_set_orders(u, ORDERS_GO_TO);
            unit_set_target_x(u, static_cast<u8>(tx));
            unit_set_target_y(u, static_cast<u8>(ty));
        }
        return 1;
    }
    const u8 phase = ds_read8(MAP_CURSOR_BLINK_PHASE);
    const bool in_view_mode = map_screen_in_view_mode();
    // Leaves the visible state on the screen before a box opens or the view moves: move mode ends
    // in phase 0 with the unit drawn, view mode in phase 1 with the frame.
    if ((!in_view_mode && phase == 1) || (in_view_mode && phase == 0)) call_map_cursor_blink();
    // A right click skips colonies and stacks and goes straight to centring.
    if (!right) {
        const i16 colony = call_colony_at(tx, ty);
        if (colony >= 0 && (colony_nation(static_cast<u16>(colony)) ==
                                static_cast<u8>(game_header_viewing_nation()) ||
                            game_header_reveal_all() != 0)) {
            call_colony_screen_run(static_cast<u16>(colony));
            return 1;
        }
        // Reached only when no colony was opened, so a colony takes the click before the units on
        // its tile. Reveal-all does not open foreign stacks.
        const i16 s = call_unit_stack_at(tx, ty);
        if (s >= 0 &&
            unit_nation(static_cast<u16>(s)) == static_cast<u8>(game_header_viewing_nation())) {
            call_unit_stack_choose_active(tx, ty);
            return 1;
        }
    }
    call_map_view_centre_on(tx, ty, 1);
    return 0;
}

} // namespace

// The snap must come before the handler and the restoring after it, since the handler reads the
// position from the mouse record.
u16 map_view_handle_click() {
    const bool snapped = snap_pointer_to_classic_grid();
    i16 tx = 0, ty = 0;
    const u16 result = handle(&tx, &ty);
    if (map_screen_word(MAP_MOUSE_AREA) == map_screen_word(MAP_PRESS_AREA))
        call_orders_menu_update();
    if (std::getenv("KESTU_WIDE_DEBUG"))
        std::fprintf(stderr,
                     "click (%d, %d) given (%d, %d): view %d,%d margin %d,%d tile %d cursor "
                     "%d,%d\n",
                     snapped ? pointer_snap.true_x : mouse_record_x(),
                     snapped ? pointer_snap.true_y : mouse_record_y(), given_x, given_y,
                     map_view_word(MAP_VIEW_FIRST_X), map_view_word(MAP_VIEW_FIRST_Y),
                     map_view_word(MAP_VIEW_MARGIN_X), map_view_word(MAP_VIEW_MARGIN_Y),
                     map_view_word(MAP_VIEW_TILE_HEIGHT), map_view_word(MAP_CURSOR_X),
                     map_view_word(MAP_CURSOR_Y));
    // The handler may have run a whole colony screen with its own mouse polling. The true position
    // goes back only if the record still holds the snapped one, so a newer position is not
    // overwritten.
    if (snapped && pointer_snap.pending && mouse_record_x() == pointer_snap.snapped_x &&
        mouse_record_y() == pointer_snap.snapped_y) {
        pointer_snap.pending = 0;
        ds_write16(MOUSE_RECORD_X, static_cast<u16>(pointer_snap.true_x));
        ds_write16(MOUSE_RECORD_Y, static_cast<u16>(pointer_snap.true_y));
    }
    return result;
}
