/*
 * Runs the colony screen from opening to closing and keeps its timing. colony_screen_run prepares
 * and draws the colony, then hands control to input_loop or demo_loop until something clears
 * CS_RUNNING. Each pass of input_loop polls the mouse, blinks when due, handles a key and calls
 * colony_screen_update, which redraws panels the mouse has left. Blink and click times are stored
 * as clock deadlines that the loop and the redraw commands both move. Redrawing after a change
 * goes through colony_screen_redraw_parts, which recomputes the colony before the panels read its
 * figures.
 */
#include "colony_screen.h"

#include "colony_record.h"
#include "colony_screen_state.h"
#include "game_header.h"
#include "glue_building.h"
#include "glue_colonist.h"
#include "glue_colony_land.h"
#include "glue_colony_panels.h"
#include "glue_colony_screen.h"
#include "glue_colony_screen_info.h"
#include "glue_colony_screen_input.h"
#include "glue_colony_screen_layout.h"
#include "glue_colony_table.h"
#include "glue_colony_tiles.h"
#include "glue_game_flow_needs.h"
#include "glue_input_helpers.h"
#include "glue_keyboard.h"
#include "glue_map.h"
#include "glue_map_view.h"
#include "glue_message_show.h"
#include "glue_message_text.h"
#include "glue_native_claims.h"
#include "glue_production.h"
#include "glue_save_file.h"
#include "glue_screen_show.h"
#include "glue_sound_music.h"
#include "glue_status_line.h"
#include "glue_status_panel.h"
#include "glue_timer.h"
#include "glue_unit_table.h"
#include "names.h"
#include "production.h"
#include "unit.h"

namespace {

constexpr u16 DEMO_BYTE = 0x0828;
constexpr u16 GAME_CONTINUES = 0x53C2;
constexpr u16 ICON_ROW_NUMBERS = 0x0070;
constexpr u16 TUTORIAL_ON = GAME_HEADER + 2;        // bit 7
constexpr u16 SHORTAGE_SHOWN = GAME_HEADER;         // bit 4
constexpr u16 FIRST_SCREEN_SHOWN = GAME_HEADER + 6; // bit 7
constexpr u16 SHIP_HINT_SHOWN = GAME_HEADER + 7;    // bit 7
constexpr u16 BLINK_TICKS = 20, CLICK_TICKS = 8;
constexpr u16 NEW_BUILDING_SOUND = 84;
constexpr u16 ADVISOR = 5;
constexpr i16 JOB_CARPENTER = 13;
constexpr u16 GOODS_HAMMERS = 16;

bool tutorial_on() {
    return (ds_read8(TUTORIAL_ON) & 0x80) != 0;
}
i32 now() {
    return static_cast<i32>(call_clock_ticks());
}
u16 goods_name(u16 g) {
    return ds_read16(static_cast<u16>(NAMES_GOODS + 2 * g));
}
void set_bit(u16 at, u8 bit) {
    ds_write8(at, static_cast<u8>(ds_read8(at) | bit));
}

// TUTORIAL4 and TUTORIAL12, at the first openings with the hints on.
void tutorial_hints() {
    // Each hint has its own bit in the game header, set after the message has been shown, so it
    // appears once per game.
    const u16 c = cs_selected();
    if ((ds_read8(FIRST_SCREEN_SHOWN) & 0x80) == 0) {
        const i16 job = call_selected_colony_colonist_job(0);
        // The carpenter gets fixed goods names, as the tile lookup in the other branch is for jobs
        // worked on the land.
        if (job == JOB_CARPENTER) {
            call_message_set_table_string(0, goods_name(GOODS_HAMMERS));
            call_message_set_table_string(1, goods_name(0));
        } else {
            call_message_set_table_string(0, goods_name(static_cast<u16>(job & 0x1F)));
            stack_frame cell(4);
            call_selected_colony_colonist_tile(0, cell.at(0), cell.at(2));
            const i16 x = static_cast<i16>(mem_read16(cpu.SS, cell.at(0)));
            // Tile coordinates have the colony at 2, 2, hence the subtraction: x = 1 is the column
            // just west of it.
            const i16 y = static_cast<i16>(mem_read16(cpu.SS, cell.at(2)));
            const u16 t = call_map_terrain_type(static_cast<i16>(colony_x(c) + x - 2),
                                                static_cast<i16>(colony_y(c) + y - 2));
            // Looks for a second product of the same tile, from goods 7 down to 1, and takes the
            // first with a yield that is not the colonist's own job. If none is found, other stays
            // 0 and names goods 0.
            u16 other = 0;
            for (u16 k = 7; k >= 1; --k) {
                const u8 yield = ds_read8(static_cast<u16>(NAMES_TERRAIN_RECORDS +
                                                           NAMES_TERRAIN_RECORD_SIZE * t + 7 + k));
                if (yield != 0 && static_cast<i16>(k) != job) {
                    other = k;
                    break;
                }
            }
            call_message_set_table_string(1, goods_name(other));
        }
        call_message_show_with_advisor(CS_SECTION_TUTORIAL4, ADVISOR);
        set_bit(FIRST_SCREEN_SHOWN, 0x80);
        // The setting is read again because it may have changed while the first message was up.
        if (!tutorial_on()) return;
    }
    if ((ds_read8(SHIP_HINT_SHOWN) & 0x80) == 0) {
        // The walk stops at the first ship, and the count bounds it even if the tile's unit list
        // were to loop. Without a ship the bit stays clear, so the next opening looks again.
        for (i16 u = call_unit_stack_at(colony_x(c), colony_y(c)), walked = 0;
             u >= 0 && walked < UNIT_WALK_MAX; u = call_unit_next_on_tile(u), ++walked) {
            if (!unit_type_is_ship(unit_type(static_cast<u16>(u)))) continue;
            call_message_set_string(0, far_make(DATA_SEGMENT, colony_field(c, COLONY_NAME)));
            call_message_show_with_advisor(CS_SECTION_TUTORIAL12, ADVISOR);
            set_bit(SHIP_HINT_SHOWN, 0x80);
            break;
        }
    }
}

// A key or mouse release saves the game and clears both CS_RUNNING and GAME_CONTINUES, while
// running out of time clears only CS_RUNNING. The loop body runs at least once.
void demo_loop() {
    const i32 start = now();
    do {
        call_music_update();
        call_mouse_poll();
        if (ds_read16(CS_MOUSE_RELEASED) != 0 || call_key_available() != 0) {
            call_keyboard_flush();
            call_game_save_slot(CS_DEMO_SLOT);
            cs_set_word(CS_RUNNING, 0);
            ds_write16(GAME_CONTINUES, 0);
        }
        call_wait_for_next_tick(0, ds_read16(CS_RUNNING));
        // The test is strictly greater, so with a limit of 599 the screen closes once 600 ticks
        // have gone by.
        if (static_cast<u32>(now() - start) > CS_DEMO_TICKS) cs_set_word(CS_RUNNING, 0);
    } while (cs_word(CS_RUNNING) != 0);
}

// One pass per clock tick. The order matters: time and press are sampled once, the blink and key
// come next, and the mouse is handled last, when an ended drag has already been settled.
void input_loop() {
    while (cs_word(CS_RUNNING) != 0) {
        call_music_update();
        call_mouse_poll();
        // The deadlines in this pass are worked out from this one reading, so slow drawing does
        // not shift them against each other.
        const i32 t = now();
        const bool pressed = ds_read16(CS_MOUSE_PRESSED) != 0;
        if (pressed) {
            ds_write32(CS_CLICK_TIME, static_cast<u32>(t + CLICK_TICKS));
            cs_set_word(CS_PRESS_SEEN, 1);
        }
        if (t >= static_cast<i32>(ds_read32(CS_BLINK_TIME))) {
            call_colony_screen_blink();
            ds_write32(CS_BLINK_TIME, static_cast<u32>(t + BLINK_TICKS));
        }
        if (call_key_available() != 0) {
            const u16 key = call_key_read();
            // A lit highlight is switched off before the key is handled, so that it does not stay
            // behind if the key moves the focus elsewhere.
            if (cs_word(CS_BLINK_PHASE) != 0) call_colony_screen_blink();
            call_colony_screen_handle_key(static_cast<i16>(key));
        }
        // A drag whose button is no longer held is ended before the update looks at the mouse
        // again.
        if (cs_word(CS_DRAGGING) != 0 && !cs_button_held()) call_colony_screen_end_drag();
        // A new press dismisses the status message at once; otherwise it goes when it expires. In
        // both cases the title is put back in its place.
        if (pressed) {
            call_status_hide(0);
            call_colony_screen_show_title(1);
        }
        if (call_status_expire() != 0) call_colony_screen_show_title(1);
        call_colony_screen_update();
        call_wait_for_next_tick(0, ds_read16(CS_RUNNING));
    }
    // A drag may still be open when the loop ends, so it is closed first. Deletion comes last,
    // since until then the passes above still work on the selected colony.
    call_colony_screen_end_drag();
    call_status_hide(0);
    if (cs_word(CS_ABANDON) != 0) call_colony_delete(static_cast<i16>(cs_selected()));
}

} // namespace

// Opens the screen for one colony and returns when it is closed. The map view saved at the start
// is restored at the end, and CS_OPEN is set in between.
void colony_screen_run(u16 colony) {
    call_map_view_save_for_nation();
    call_status_hide(0);
    call_status_set_area(0, 0, 320, 7);
    call_colony_select(static_cast<i16>(colony));
    cs_set_word(CS_COLONIST, 0);
    call_selected_colony_compute_native_claims();
    cs_set_word(CS_OPEN, 1);
    call_colony_screen_load_picture();
    // A negative value means that no building was just completed. Otherwise the building is taken
    // out for the first drawing, so that the player sees the colony without it.
    const i16 building = cs_word(CS_NEW_BUILDING);
    if (building >= 0) call_selected_colony_set_building(building, 0);
    call_colony_screen_place_buildings_entry();
    call_colony_screen_draw(1);
    if (building >= 0) {
        // The building is put back and the screen drawn again without showing it; the sound
        // starts, and only then is the new picture brought up. The places are worked out again
        // because the set of buildings has changed.
        call_selected_colony_set_building(building, 1);
        call_colony_screen_place_buildings_entry();
        call_colony_screen_draw(0);
        call_sound_command(NEW_BUILDING_SOUND);
        call_screen_show_bytes(8);
    }
    // View-only mode has no input loop: one key or click closes the screen.
    if (cs_view_only()) {
        call_wait_for_key_or_click();
    } else {
        if (tutorial_on()) tutorial_hints();
        cs_set_word(CS_RUNNING, 1);
        // The first blink is due a full period from now, and earlier mouse events are dropped so
        // that a click made during the hints is not taken for one on the screen.
        ds_write32(CS_BLINK_TIME, static_cast<u32>(now() + BLINK_TICKS));
        call_mouse_reset_events();
        if (ds_read8(DEMO_BYTE) != 0)
            demo_loop();
        else
            input_loop();
    }
    ds_write16(ICON_ROW_NUMBERS, 0);
    cs_set_word(CS_EXIT_MARK, -1);
    call_map_view_restore_for_nation();
    cs_set_word(CS_OPEN, 0);
    call_screen_redraw_all();
}

// Compares the three hover flags before and after the mouse is handled. They are cleared first, so
// a flag is set afterwards only if the mouse is over that area in this pass.
void colony_screen_update() {
    const u8 before[3] = {ds_read8(CS_HOVER_BUILDING_FLAG), ds_read8(CS_HOVER_GOODS_FLAG),
                          ds_read8(CS_HOVER_LAND_FLAG)};
    ds_write8(CS_HOVER_BUILDING_FLAG, 0);
    ds_write8(CS_HOVER_GOODS_FLAG, 0);
    ds_write8(CS_HOVER_LAND_FLAG, 0);
    call_colony_screen_handle_mouse();
    const u8 after[3] = {ds_read8(CS_HOVER_BUILDING_FLAG), ds_read8(CS_HOVER_GOODS_FLAG),
                         ds_read8(CS_HOVER_LAND_FLAG)};
    // A panel is redrawn only in the pass in which the mouse leaves it. Goods going from 1 to 0
    // causes one redraw; in the next pass both readings are 0 and nothing is drawn.
    if (after[0] == 0 && before[0] != 0) call_colony_screen_draw_buildings(1);
    if (after[1] == 0 && before[1] != 0) call_colony_screen_draw_goods(1);
    if (after[2] == 0 && before[2] != 0) call_colony_screen_draw_land(1);
    if (after[0] == 0) ds_write8(CS_HOVER_BUILDING, CS_HOVER_NONE);
    if (after[1] == 0) ds_write8(CS_HOVER_GOODS, CS_HOVER_NONE);
    if (after[2] == 0) ds_write8(CS_HOVER_LAND, CS_HOVER_NONE);
}

// Flips the phase and redraws only the panel with the focus. Land and goods are left alone while
// the mouse hovers over them.
void colony_screen_blink() {
    cs_set_word(CS_BLINK_PHASE, cs_word(CS_BLINK_PHASE) == 0 ? 1 : 0);
    switch (cs_word(CS_FOCUS)) {
    case 0:
        if (ds_read8(CS_HOVER_LAND_FLAG) == 0) call_colony_screen_draw_land(1);
        break;
    case 1: call_colony_screen_draw_population(1); break;
    case 2: call_colony_screen_draw_port(1); break;
    case 3: call_colony_screen_draw_info_panel(1); break;
    case 4:
        if (ds_read8(CS_HOVER_GOODS_FLAG) == 0) call_colony_screen_draw_goods(1);
        break;
    default: break;
    }
    // The change button blinks along on tab 2 while bit 7 of the colony's request flags is set,
    // whichever panel has the focus.
    if (ds_read8(CS_TAB) == 2 &&
        (ds_read8(colony_field(cs_selected(), COLONY_REQUEST_FLAGS)) & 0x80) != 0)
        call_colony_screen_draw_change_button();
}

// Recomputing must come before the drawing, because the panels read the production and shortfall
// words it refreshes. Phase 1 makes the focus highlight visible right away.
void colony_screen_redraw_parts(u16 with_tabs) {
    cs_set_word(CS_BLINK_PHASE, 1);
    call_selected_colony_recompute();
    call_colony_screen_draw_population(1);
    call_colony_screen_draw_buildings(1);
    call_colony_screen_draw_land(1);
    if (with_tabs != 0) call_colony_screen_draw_info_tabs(1, 0);
    call_colony_screen_draw_info_panel(1);
    call_colony_screen_draw_port(1);
    call_colony_screen_draw_goods(1);
    call_colony_screen_show_title(1);
}

// Moving the deadline gives the highlight a full blink period after the redraw.
void colony_screen_redraw() {
    call_colony_screen_redraw_parts(1);
    ds_write32(CS_BLINK_TIME, static_cast<u32>(now() + BLINK_TICKS));
}

void colony_screen_redraw_and_check_shortage() {
    call_colony_screen_redraw_parts(0);
    // Checked after the redraw, when the shortfalls are fresh. Only the first word of each table
    // is read, so shortages of other goods do not bring up the message.
    if (tutorial_on() && (ds_read8(SHORTAGE_SHOWN) & 0x10) == 0 &&
        (ds_read16(COLONY_PRODUCTION_SHORTFALL) != 0 || ds_read16(COLONY_STOCK_SHORTFALL) != 0)) {
        call_message_show_game_text(CS_SECTION_TUTORIAL16);
        set_bit(SHORTAGE_SHOWN, 0x10);
    }
    // Both deadlines are set after the message, so the time spent reading it does not use them up.
    ds_write32(CS_BLINK_TIME, static_cast<u32>(now() + BLINK_TICKS));
    ds_write32(CS_CLICK_TIME, static_cast<u32>(now() + CLICK_TICKS));
}

void colony_screen_reload() {
    call_colony_screen_load_picture();
    call_colony_screen_draw(1);
}

// Acts on the release of the button, so holding it down does not flip the setting in each pass.
void colony_screen_toggle_numbers() {
    if (ds_read16(CS_MOUSE_RELEASED) == 0) return;
    ds_write8(CS_SHOW_NUMBERS, ds_read8(CS_SHOW_NUMBERS) == 0 ? 1 : 0);
    call_colony_screen_redraw_and_check_shortage();
}

// The deadline is 8 ticks after the last press or checked redraw: a press at tick 1000 makes this
// true from 1008 on.
u16 colony_screen_click_delay_passed() {
    return now() >= static_cast<i32>(ds_read32(CS_CLICK_TIME)) ? 1 : 0;
}
