/*
 * Turns key presses on the Europe screen into trades, purchases, reports and cursor moves. A key
 * first passes through the screen-wide commands, then through the cheat keys if they are enabled,
 * and last to the panel that has the focus: market, ships or dock units. Focus, cursors and counts
 * live in shared screen words, which the drawing routines read on the next redraw. Commands that
 * cover the screen are followed by a full draw, which also recounts the units and resets the ship
 * selection.
 */
#include "europe_keys.h"

#include "europe_screen_state.h"
#include "game_header.h"
#include "glue_colony_panels.h"
#include "glue_europe_draw.h"
#include "glue_europe_keys.h"
#include "glue_europe_ships.h"
#include "glue_europe_trade.h"
#include "glue_europe_training.h"
#include "glue_hall_of_fame.h"
#include "glue_immigration.h"
#include "glue_keyboard.h"
#include "glue_market.h"
#include "glue_nation.h"
#include "glue_pedia_pages.h"
#include "glue_pedia_unit.h"
#include "glue_report_church.h"
#include "glue_report_colonies.h"
#include "glue_report_congress.h"
#include "glue_report_economy.h"
#include "glue_report_foreign.h"
#include "glue_report_labor.h"
#include "glue_report_natives.h"
#include "glue_report_naval.h"
#include "glue_score.h"
#include "glue_status_line.h"
#include "glue_trade_route_follow.h"

namespace {

constexpr u16 KEY_TAB = 9, KEY_ENTER = 13, KEY_ESC = 27, KEY_SPACE = 32;
// Keys without a character are 256 plus their BIOS scan code: F1 is 256 + 59 and Up is 256 + 72.
constexpr u16 KEY_F1 = 315, KEY_F2 = 316, KEY_F9 = 323, KEY_F10 = 324;
constexpr u16 KEY_UP = 328, KEY_LEFT = 331, KEY_RIGHT = 333, KEY_DOWN = 336;
constexpr u16 CHEATS = GAME_HEADER + 3; // bit 5
constexpr i8 TAX_LIMIT = 75;
constexpr i32 CHEAT_GOLD = 1000;

bool cheats_on() {
    return (ds_read8(CHEATS) & 0x20) != 0;
}
void redraw() {
    call_europe_screen_redraw();
}
// Expects F2 to F9 only, which the caller checks; the default branch therefore stands for F9.
void report(u16 key) {
    const u16 n = static_cast<u16>(es_power());
    switch (key - KEY_F2) {
    case 0: call_report_religious_advisor(n); break;
    case 1: call_report_continental_congress(n); break;
    case 2: call_report_labor_advisor(n); break;
    case 3: call_report_economic_advisor(n); break;
    case 4: call_report_colony_garrisons(n); break;
    case 5: call_report_naval_advisor(n); break;
    case 6: call_report_foreign_affairs(n); break;
    default: call_report_indian_advisor(n); break;
    }
}
// Looks up whatever the focused panel points at. An empty panel shows no page, but the screen is
// reloaded in either case, picture included.
void encyclopaedia() {
    const i16 focus = es_word(ES_FOCUS);
    if (focus == 2 && es_word(ES_DOCK_UNITS) > 0) {
        const i16 u = call_europe_nth_dock_unit(es_word(ES_DOCK_SLOT));
        if (u >= 0) call_pedia_show_unit(es_unit_type(u));
    } else if (focus == 1 && es_word(ES_SHIPS) > 0) {
        const i16 u = call_europe_selected_ship();
        if (u >= 0) call_pedia_show_unit(es_unit_type(u));
    } else if (focus == 0) {
        call_pedia_show_cargo(ds_read8(ES_MARKET_CURSOR));
    }
    call_europe_screen_reload();
}
// Moves 0, 1, 2 and back to 0, passing over ships or dock units when there are none. The market is
// never skipped, so three tries suffice: from 0 with both lists empty it tries 1, then 2, and ends
// at 0 again.
void next_focus() {
    i16 f = es_word(ES_FOCUS);
    for (u16 tries = 0; tries < 3; ++tries) {
        f = static_cast<i16>(f >= 2 ? 0 : f + 1);
        if (f == 1 && es_word(ES_SHIPS) <= 0) continue;
        if (f == 2 && es_word(ES_DOCK_UNITS) <= 0) continue;
        break;
    }
    es_set(ES_FOCUS, f);
    redraw();
}
bool is_arrow(u16 key) {
    return key == KEY_UP || key == KEY_LEFT || key == KEY_RIGHT || key == KEY_DOWN;
}
i16 wrap(i16 v, i16 count) {
    return static_cast<i16>(call_wrap_index(static_cast<u16>(v), static_cast<u16>(count)));
}
// Follows the rows of europe_ship_slot_position: 0 to 3 large, 4 to 11 half-size, 12 and up tiny.
// Up from ship 2 leads to 6, then 14, then back to 2; Down goes the other way round. The result
// can be negative or beyond the last ship, so it must go through wrap.
i16 ship_step(i16 c, u16 key) {
    switch (key) {
    case KEY_UP: return c <= 3 ? c + 4 : c <= 11 ? c + 8 : c <= 24 ? c - 12 : 0;
    case KEY_DOWN: return c <= 3 ? c + 12 : c <= 7 ? c - 4 : c <= 11 ? 3 : c - 8;
    case KEY_LEFT: return static_cast<i16>(c - 1);
    default: return static_cast<i16>(c + 1);
    }
}
// The upper row is 0 to 2, the lower 3 to 7. With just two rows Up and Down both switch between
// them, 1 to 4 and back; they differ only for 6 and 7, which go to 2 or to 0. The caller wraps the
// result.
i16 dock_step(i16 s, u16 key) {
    switch (key) {
    case KEY_UP: return s <= 2 ? s + 3 : s <= 5 ? s - 3 : 2;
    case KEY_DOWN: return s <= 2 ? s + 3 : s <= 5 ? s - 3 : 0;
    case KEY_LEFT: return static_cast<i16>(s - 1);
    default: return static_cast<i16>(s + 1);
    }
}
void market_keys(u16 key, bool select) {
    if (key == KEY_UP || key == KEY_LEFT || key == KEY_DOWN || key == KEY_RIGHT) {
        const i16 step = key == KEY_UP || key == KEY_LEFT ? -1 : 1;
        // The step may give -1 or 16, so it is wrapped as a signed value before it is stored as a
        // byte.
        ds_write8(ES_MARKET_CURSOR,
                  static_cast<u8>(wrap(static_cast<i16>(ds_read8(ES_MARKET_CURSOR) + step), 16)));
        redraw();
    } else if (select && (key == KEY_ENTER || key == KEY_SPACE)) {
        const i16 g = ds_read8(ES_MARKET_CURSOR);
        if (call_european_market_boycotted(g) != 0) call_europe_offer_lift_boycott(g);
    }
}
void ship_keys(u16 key, bool select) {
    if (is_arrow(key)) {
        const i16 c = wrap(ship_step(es_word(ES_SHIP_CURSOR), key), es_word(ES_SHIPS));
        es_set(ES_SHIP_CURSOR, c);
        // Arrows move the selection along with the cursor, so the two differ only if something
        // else has set one of them.
        es_set(ES_SELECTED_SHIP, c);
        redraw();
        return;
    }
    if (!select) return;
    if (es_word(ES_SHIP_CURSOR) != es_word(ES_SELECTED_SHIP)) {
        es_set(ES_SELECTED_SHIP, es_word(ES_SHIP_CURSOR));
        redraw();
        // Enter stops after selecting the ship under the cursor, while Space and S go straight on
        // to its options.
        if (key == KEY_ENTER) return;
    }
    const i16 ship = call_europe_selected_ship();
    if (ship < 0) return;
    // A damaged ship offers no options, except type 11.
    if (es_damaged(ship) && es_unit_type(ship) != 11) return;
    call_europe_screen_ship_options(ship, 0);
}
void dock_keys(u16 key, bool select) {
    if (is_arrow(key)) {
        es_set(ES_DOCK_SLOT, wrap(dock_step(es_word(ES_DOCK_SLOT), key), es_word(ES_DOCK_UNITS)));
    } else if (select) {
        call_europe_screen_dock_unit_options();
    }
    // Runs for any key that reaches the dock panel, even one that changed nothing.
    redraw();
}

} // namespace

// Trades the goods under the market cursor with the selected ship. Returns 0 only when the goods
// are boycotted and the boycott stays; with no ship in port it shows a status message and returns
// 1.
u16 europe_screen_market_key(u16 buy, u16 key) {
    if (es_word(ES_SHIPS) == 0) {
        call_status_hide(1);
        call_status_append_message_label(5);
        call_status_show_and_draw(3, 120);
        return 1;
    }
    const i16 g = ds_read8(ES_MARKET_CURSOR);
    if (call_european_market_boycotted(g) != 0 && call_europe_offer_lift_boycott(g) == 0) return 0;
    const i16 ship = call_europe_nth_ship(es_word(ES_SELECTED_SHIP));
    if (buy != 0)
        call_europe_buy_goods(ship, g, 1, key == 'L' || key == '+' ? 1 : 0);
    else
        call_europe_sell_goods(ship, g, key == '_' ? 1 : 0);
    return 1;
}

// The first switch does not end the handling: unless a trade returns early, the same key goes on
// to the cheat keys and the focused panel.
void europe_screen_handle_key(u16 key) {
    switch (key) {
    case '+':
    case '=':
    case 'L':
    case 'l':
        // A refused trade leaves at once, with no redraw and no further handling of the key.
        if (call_europe_screen_market_key(1, key) == 0) return;
        redraw();
        break;
    case '-':
    case '_':
        if (call_europe_screen_market_key(0, key) == 0) return;
        redraw();
        break;
    case '1':
    case 'R':
    case 'r':
        call_europe_recruit(0, 0);
        redraw();
        break;
    case '2':
    case 'P':
    case 'p':
        call_europe_purchase();
        redraw();
        break;
    case '3':
    case 'T':
    case 't':
        call_europe_train();
        redraw();
        break;
    case 'U':
    case 'u':
        if (es_word(ES_SHIPS) > 0) {
            call_unit_unload_all_cargo(call_europe_selected_ship(), 1);
            redraw();
        }
        redraw();
        break;
    case KEY_TAB:
        next_focus();
        redraw();
        break;
    case KEY_ESC:
    case 'E':
    case 'e': es_set(ES_RUNNING, 0); break;
    case KEY_F1:
        encyclopaedia();
        redraw();
        break;
    case KEY_F10:
        if (cheats_on())
            call_game_end_show_score();
        else
            call_report_score(1);
        call_europe_screen_draw();
        redraw();
        break;
    default:
        if (key >= KEY_F2 && key <= KEY_F9) {
            report(key);
            call_europe_screen_draw();
            redraw();
        }
        break;
    }
    // Debug keys of the cheat menu.
    if (cheats_on()) {
        const u16 tax = static_cast<u16>(es_record() + NATION_TAX_RATE);
        // Signed, so lowering a rate of 0 gives -1 and is caught below; raising 75 gives 76, which
        // becomes 75 again.
        const i8 rate = static_cast<i8>(ds_read8(tax));
        if (key == '[' || key == ']') {
            const i8 changed = static_cast<i8>(rate + (key == '[' ? -1 : 1));
            // The rate stays within what the king may ask.
            ds_write8(tax, static_cast<u8>(changed < 0           ? 0
                                           : changed > TAX_LIMIT ? TAX_LIMIT
                                                                 : changed));
            redraw();
        } else if (key == '$') {
            call_nation_add_gold(es_power(), CHEAT_GOLD);
            redraw();
        }
    }
    const bool select = key == KEY_ENTER || key == KEY_SPACE || key == 'S' || key == 's';
    // The focus is read after the first switch, so a Tab that has just moved it reaches the new
    // panel, where it selects nothing.
    switch (es_word(ES_FOCUS)) {
    case 0: market_keys(key, select); break;
    case 1: ship_keys(key, select); break;
    case 2: dock_keys(key, select); break;
    default: break;
    }
}
