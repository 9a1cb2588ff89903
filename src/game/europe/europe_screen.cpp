/*
 * Runs the Europe screen as a loop of its own: europe_screen_run selects the power, draws the
 * screen and stays inside until something sets ES_RUNNING to 0. Each pass polls the mouse, passes
 * on a waiting key, ends a drag whose button has been let go and then calls the update step, which
 * routes the mouse to a click handler. ES_PRESS_KIND carries the state between passes: it holds
 * the area where the press began, until a handler starts a drag through the functions here and
 * replaces it with a drag kind. On release that kind must survive until the handler has seen the
 * drop.
 */
#include "europe_screen.h"

#include "europe_screen_state.h"
#include "game_header.h"
#include "glue_europe_draw.h"
#include "glue_europe_keys.h"
#include "glue_europe_screen.h"
#include "glue_europe_ships.h"
#include "glue_europe_trade.h"
#include "glue_game_flow_needs.h"
#include "glue_input_helpers.h"
#include "glue_keyboard.h"
#include "glue_map_view.h"
#include "glue_message_show.h"
#include "glue_message_text.h"
#include "glue_mouse.h"
#include "glue_nation.h"
#include "glue_pointer.h"
#include "glue_save_file.h"
#include "glue_sound_music.h"
#include "glue_status_line.h"
#include "glue_status_panel.h"
#include "glue_timer.h"
#include "pointer.h"

namespace {

constexpr u16 BLINK_TICKS = 20, PRESS_TICKS = 8;
constexpr u16 ARRIVAL_TICKS = 120;
constexpr u16 DEMO_SLOT = 5;
// The demo loop stops once more than 599 ticks have passed, so from the 600th on.
constexpr u32 DEMO_TICKS = 599;
constexpr u16 MISC_ARRIVING_IN = 7;
constexpr u16 TUTORIAL_ON = GAME_HEADER + 2;            // bit 7
constexpr u16 EUROPE_SHOWN = GAME_HEADER;               // bit 5
constexpr u16 CHEAP_DESCRIPTIONS_OFF = GAME_HEADER + 4; // bit 0

i32 now() {
    return static_cast<i32>(call_clock_ticks());
}

struct area_row {
    i16 area;
    u16 x, y, w, h;
};
// The rows are tried in order and the first hit wins. This matters where areas 5 and 4 meet: 89 +
// 32 = 121, so both cover y 120, and area 5 takes it for x 281 to 317.
constexpr area_row AREAS[] = {
    {ES_AREA_EXIT, 305, 179, 15, 21},
    {5, 281, 89, 37, 32},
    {0, 0, 179, 305, 21},
    {1, 143, 118, 81, 60},
    {2, 72, 118, 70, 51},
    {3, 1, 118, 70, 51},
    {4, 224, 120, 96, 59},
};

// Whether a drag of the kind may land on the area.
bool drop_allowed(i16 kind, i16 area) {
    // A ship in port may land on the port itself because an ordinary click also starts a drag: the
    // release then reaches the port handler, which opens the ship's options.
    switch (kind) {
    case ES_DRAG_SHIP: return area == 1 || area == 2 || area == 3;
    case ES_DRAG_SEA_SHIP: return area == 2 || area == 3;
    case ES_DRAG_CARGO: return area == 0 || area == 1;
    default: return false;
    }
}

void arrival_line(i16 unit) {
    const i16 n = es_power();
    call_status_hide(0);
    // The nation is the low four bits of this byte; the high bits are masked off before it indexes
    // the name table.
    const u16 nation = ds_read8(es_unit_at(unit, UNIT_NATION_SEEN_BY)) & 0x0F;
    call_status_append_table_string(es_label(NAMES_NATIONALITY, nation));
    call_status_append_table_string(es_type_name(es_unit_type(unit)));
    call_status_append_table_string(es_misc(MISC_ARRIVING_IN));
    call_status_append_table_string(es_label(NAMES_HOME_PORT, static_cast<u16>(n)));
    call_status_show_and_draw(1, ARRIVAL_TICKS);
}

// Shows the tutorial text once: bit 7 of one header byte must be set and bit 5 of another still
// clear. That second bit is set afterwards without touching its neighbours.
void first_visit() {
    if ((ds_read8(TUTORIAL_ON) & 0x80) == 0 || (ds_read8(EUROPE_SHOWN) & 0x20) != 0) return;
    const u16 n = static_cast<u16>(es_power());
    call_message_set_table_string(0, es_label(NAMES_HOME_PORT, n));
    call_message_set_country_name(1, 0, n);
    call_message_set_string(
        2, far_make(DATA_SEGMENT, static_cast<u16>(ES_PLAYER_RECORDS + 52 * n + 24)));
    call_message_show_game_text(ES_SECTION_TUTORIAL17);
    ds_write8(EUROPE_SHOWN, static_cast<u8>(ds_read8(EUROPE_SHOWN) | 0x20));
}

// A key or a button release saves to the demo slot and clears ES_GAME_CONTINUES as well as
// ES_RUNNING; running out of time clears ES_RUNNING alone.
void demo_loop() {
    const i32 start = now();
    do {
        call_music_update();
        call_mouse_poll();
        if (es_released() || call_key_available() != 0) {
            call_keyboard_flush();
            call_game_save_slot(DEMO_SLOT);
            es_set(ES_RUNNING, 0);
            ds_write16(ES_GAME_CONTINUES, 0);
        }
        call_wait_for_next_tick(0, ds_read16(ES_RUNNING));
        if (static_cast<u32>(now() - start) > DEMO_TICKS) es_set(ES_RUNNING, 0);
    } while (es_word(ES_RUNNING) != 0);
}

void input_loop() {
    while (es_word(ES_RUNNING) != 0) {
        call_music_update();
        call_mouse_poll();
        const i32 t = now();
        if (es_pressed()) ds_write32(ES_PRESS_TIME, static_cast<u32>(t + PRESS_TICKS));
        if (t >= static_cast<i32>(ds_read32(ES_BLINK_TIME))) {
            call_europe_screen_blink();
            ds_write32(ES_BLINK_TIME, static_cast<u32>(t + BLINK_TICKS));
        }
        if (call_key_available() != 0) {
            const u16 key = call_key_read();
            if (es_word(ES_BLINK_PHASE) != 0) call_europe_screen_blink();
            call_europe_screen_handle_key(key);
        }
        // This comes before the update on purpose: it restores the pointer but leaves
        // ES_PRESS_KIND alone, so the update below can still carry out the drop in the same pass.
        if (es_word(ES_DRAGGING) != 0 && !es_button_held()) call_europe_screen_end_drag();
        // A new press puts the title back before the update runs, so a status line written by the
        // click handler in this pass replaces the title and not the other way round.
        if (es_pressed()) {
            call_status_hide(0);
            call_europe_screen_show_title(1);
        }
        if (call_status_expire() != 0) call_europe_screen_show_title(1);
        call_europe_screen_update();
        call_wait_for_next_tick(0, ds_read16(ES_RUNNING));
    }
}

} // namespace

// A negative unit means that no ship is announced, so 0xFFFF becomes -1 and skips the arrival
// line. The map view is saved before the nation is selected and restored after the loop.
void europe_screen_run(u16 power, u16 arriving) {
    const i16 unit = static_cast<i16>(arriving);
    call_map_view_save_for_nation();
    call_european_nation_select(static_cast<i16>(power));
    call_status_hide(0);
    call_status_set_area(0, 0, 320, 7);
    es_set(ES_OPEN, 1);
    call_europe_load_picture();
    call_europe_screen_draw();
    ds_write32(ES_BLINK_TIME, static_cast<u32>(now() + BLINK_TICKS));
    call_mouse_reset_events();
    es_set(ES_RUNNING, 1);
    if (unit >= 0) arrival_line(unit);
    first_visit();
    if (ds_read8(ES_DEMO_BYTE) != 0)
        demo_loop();
    else
        input_loop();
    call_status_hide(0);
    call_map_view_restore_for_nation();
    es_set(ES_OPEN, 0);
    call_screen_redraw_all();
}

// The flag is cleared and the mouse step may set it again. A change from 1 to 0 means the pointer
// has left the goods, so the market is redrawn once; FEh then marks that no goods are described.
void europe_screen_update() {
    const u8 before = ds_read8(ES_HOVER_FLAG);
    ds_write8(ES_HOVER_FLAG, 0);
    call_europe_screen_handle_mouse();
    const u8 after = ds_read8(ES_HOVER_FLAG);
    if (after == 0 && before != 0) call_europe_screen_draw_market(1);
    if (after == 0) ds_write8(ES_HOVER_GOODS, 0xFE);
}

i16 europe_screen_area_at_mouse() {
    for (const area_row &a : AREAS)
        if (call_mouse_in_rectangle(a.x, a.y, a.w, a.h) != 0) return a.area;
    return ES_NOTHING;
}

void europe_screen_handle_mouse() {
    // The area is taken at the press, or while the mouse is idle. In between it stays fixed, so
    // sliding off a button does not hand the press to another area.
    if (es_pressed() || !es_active()) {
        const i16 area = call_europe_screen_area_at_mouse();
        es_set(ES_PRESS_KIND, area);
        es_set(ES_LAST_AREA, area);
    }
    const i16 kind = es_word(ES_PRESS_KIND);
    i16 target = kind;
    // A drag is routed by what lies under the pointer now, and a place that cannot take it becomes
    // ES_NOTHING, which calls no handler.
    if (kind == ES_DRAG_SHIP || kind == ES_DRAG_SEA_SHIP || kind == ES_DRAG_CARGO) {
        const i16 under = call_europe_screen_area_at_mouse();
        target = drop_allowed(kind, under) ? under : ES_NOTHING;
    }
    if (es_active()) {
        switch (target) {
        case 0: call_europe_screen_click_market(); break;
        case 1: call_europe_screen_click_port(); break;
        case 2:
        case 3: call_europe_screen_click_ships_at_sea(target); break;
        case 4: call_europe_screen_click_dock_units(); break;
        case 5: call_europe_screen_click_buttons(); break;
        case ES_AREA_EXIT: call_europe_screen_click_exit(); break;
        default: break;
        }
    } else if (target == 0 && (ds_read8(CHEAP_DESCRIPTIONS_OFF) & 1) == 0) {
        // Without a mouse action only the market is called, for the description of the goods under
        // a resting pointer.
        call_europe_screen_click_market();
    }
}

void europe_screen_click_exit() {
    if (es_word(ES_PRESS_KIND) == ES_AREA_EXIT && es_released()) es_set(ES_RUNNING, 0);
}

void europe_screen_set_drag_pointer(u16 sprite, u16 silhouette, far_pointer sheet) {
    call_mouse_pointer_set_image_centred(sprite, silhouette, sheet);
}

// Loads below 100 use a second set of icons 16 sprites further on: goods 3 gives 23 + 3 = 26 for a
// full hold, and 42 for an amount of 40.
void europe_screen_drag_goods(i16 goods, i16 amount) {
    const u16 icon =
        static_cast<u16>(ES_ICON_GOODS + goods + (amount < 100 ? ES_ICON_PART_LOAD : 0));
    call_europe_screen_set_drag_pointer(icon, 0, es_icons());
    es_set(ES_DRAGGING, 1);
    es_set(ES_PRESS_KIND, ES_DRAG_CARGO);
}

// The pointer sprite is byte 2 of the type's 14-byte row. The kind stored here decides where the
// ship may be dropped and which branch of the sea handler receives it.
void europe_screen_start_ship_drag(i16 unit, u16 label, i16 kind) {
    const u16 icon = ds_read8(static_cast<u16>(es_type_row(es_unit_type(unit)) + 2));
    call_europe_screen_set_drag_pointer(icon, 1, es_icons());
    es_set(ES_DRAGGING, 1);
    es_set(ES_PRESS_KIND, kind);
    call_europe_screen_status_ship(unit, label);
}

void europe_screen_drag_ship(i16 unit, u16 label) {
    call_europe_screen_start_ship_drag(unit, label, ES_DRAG_SHIP);
}

void europe_screen_drag_ship_at_sea(i16 unit, u16 label) {
    call_europe_screen_start_ship_drag(unit, label, ES_DRAG_SEA_SHIP);
}

void europe_screen_end_drag() {
    if (es_word(ES_DRAGGING) == 0) return;
    call_mouse_pointer_set_image(1, ds_read_far(POINTER_SPRITE_SHEET));
    es_set(ES_DRAGGING, 0);
}
