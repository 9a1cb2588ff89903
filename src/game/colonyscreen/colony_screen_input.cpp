/*
 * Turns mouse events and key codes into actions on the colony screen. A mouse event is resolved to
 * an area code, which the held press or a drag in progress can override, and the code indexes a
 * table of click handlers. A key passes through general, cheat and focus stages in turn, with a
 * redraw between the last two when the first stage asks for it. The stages and the drag functions
 * work on shared words in the data segment, such as the focus, the tab, the pointed carrier and
 * the pressed area, so a change made in one stage is what the next one sees.
 */
#include "colony_screen_input.h"

#include "colony_record.h"
#include "colony_screen_state.h"
#include "game_header.h"
#include "glue_building.h"
#include "glue_colonist.h"
#include "glue_colony_cargo.h"
#include "glue_colony_clicks.h"
#include "glue_colony_jobs.h"
#include "glue_colony_menus.h"
#include "glue_colony_panels.h"
#include "glue_colony_screen.h"
#include "glue_colony_screen_input.h"
#include "glue_colony_screen_layout.h"
#include "glue_colony_table.h"
#include "glue_colony_turn.h"
#include "glue_hall_of_fame.h"
#include "glue_keyboard.h"
#include "glue_map.h"
#include "glue_mouse.h"
#include "glue_nation.h"
#include "glue_pedia_pages.h"
#include "glue_pedia_terrain.h"
#include "glue_pedia_unit.h"
#include "glue_pointer.h"
#include "glue_production_menu.h"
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
#include "glue_unit_query.h"
#include "names.h"
#include "nation_record.h"
#include "sprite.h"
#include "unit.h"

#include <array>

namespace {

constexpr u16 POINTER_X = 0x07E8;
constexpr u16 REPORT_OPTIONS = GAME_HEADER + 4; // bit 1: no building names; bit 0: no goods
constexpr u16 CHEAT_BITS = GAME_HEADER + 3;     // bit 5
constexpr u16 POINTER_SHEET = 0x083A;
constexpr u16 JOINABLE = 0x8D72, LISTED = 0x8D76, FIRST_ON_TILE = 0x8D78;
// One byte per tile of a 5 by 5 block, stored column by column: tile (x, y) is at 5 * x + y, so
// (3, 1) is byte 16. The colony's own tile is (2, 2).
constexpr u16 REACH = 0x8DF0;
constexpr u8 REACH_NO_PAGE = 16;
constexpr i16 FULL_LOAD = 100;
constexpr u16 GOODS_SPRITE = 23, PARTIAL_SPRITE = 16;
constexpr i16 FOCUS_LAND = 0, FOCUS_COLONIST = 1, FOCUS_PORT = 2, FOCUS_UNITS = 3, FOCUS_GOODS = 4;
constexpr i16 TAB_UNITS = 1, TAB_PRODUCTION = 2;
constexpr i16 SPECIALTY_NONE = 28;
constexpr i16 MAX_COLONISTS = 32;
constexpr i16 STOCK_MAX = 32767;
constexpr i32 CHEAT_GOLD = 1000;

// A screen rectangle in pixels. The code is the index into HANDLERS, so a new area needs an entry
// at the matching place there.
struct area {
    i16 code, x, y, w, h;
};
// Tested in this order; the first that holds the pointer wins.
constexpr std::array<area, 9> AREAS = {{
    {1, 200, 8, 120, 120}, // land
    {9, 305, 179, 15, 21}, // exit button
    {0, 0, 130, 120, 48},  // population row
    {2, 0, 8, 199, 120},   // buildings
    {3, 303, 132, 17, 45}, // info panel tabs
    {5, 0, 179, 305, 21},  // goods row
    {4, 211, 130, 91, 48}, // info panel
    {8, 121, 130, 84, 48}, // port
    {10, 0, 0, 320, 7},    // title line
}};

using handler = void (*)();
// Fills the slots of the two drag kinds so that the table stays indexed by code. The mouse handler
// replaces a drag kind by its drop target before it looks up a handler.
void nothing() {}
// The click handler of each area code 0-10 (6 and 7 are the drag kinds, never areas).
constexpr std::array<handler, 11> HANDLERS = {
    call_colony_screen_click_population, // 0
    call_colony_screen_click_land,       // 1
    call_colony_screen_click_buildings,  // 2
    call_colony_screen_click_info_tabs,  // 3
    call_colony_screen_click_info_panel, // 4
    call_colony_screen_click_goods,      // 5
    nothing,                             // 6
    nothing,                             // 7
    call_colony_screen_click_port,       // 8
    call_colony_screen_click_exit,       // 9
    call_colony_screen_rename_colony,    // 10
};

// The reports of F2-F9, by key - 316.
void foreign_affairs(u16) {
    // Takes the nation only to fit the table's signature; this report is called with 0 whichever
    // power owns the colony.
    call_report_foreign_affairs(0);
}
using report = void (*)(u16 nation);
constexpr std::array<report, 8> REPORTS = {
    call_report_religious_advisor,    // F2
    call_report_continental_congress, // F3
    call_report_labor_advisor,        // F4
    call_report_economic_advisor,     // F5
    call_report_colony_garrisons,     // F6
    call_report_naval_advisor,        // F7
    foreign_affairs,                  // F8
    call_report_indian_advisor,       // F9
};

// Keys without a character come as 256 plus their PC scan code: F1 is 256 + 59 = 315 and Home 256
// + 71 = 327. They therefore cannot collide with the character keys.
constexpr i16 KEY_TAB = 9, KEY_ENTER = 13, KEY_ESC = 27, KEY_F1 = 315, KEY_F2 = 316, KEY_F10 = 324,
              KEY_HOME = 327, KEY_UP = 328, KEY_PGUP = 329, KEY_LEFT = 331, KEY_RIGHT = 333,
              KEY_END = 335, KEY_DOWN = 336, KEY_PGDN = 337;

// The count is read as a signed byte and widened, ready for the signed index arithmetic of the
// callers.
i16 population() {
    return static_cast<i8>(cs_colony_byte(COLONY_POPULATION));
}
u16 wrap(i16 i, i16 n) {
    return call_wrap_index(static_cast<u16>(i), static_cast<u16>(n));
}
bool has_carrier() {
    return cs_word(CS_CARRIER_COUNT) != 0;
}
// The unit chosen by CS_CARRIER among the carriers present. Callers here test has_carrier() first,
// since the index means nothing with an empty port.
i16 carrier() {
    return call_selected_colony_nth_carrier(cs_word(CS_CARRIER));
}
u8 tab() {
    return ds_read8(CS_TAB);
}
// Writes the previous tab as well, so a page chosen by key becomes the remembered one too. The B
// and C keys deliberately differ: they write CS_TAB alone.
void set_tab(i16 t) {
    ds_write8(CS_TAB, static_cast<u8>(t));
    ds_write8(CS_PREVIOUS_TAB, static_cast<u8>(t));
}
// The units can hold the focus only while their page is shown. Call it after the tab has been
// changed, because it tests the new tab.
void units_focus_off_unless_units_tab() {
    if (cs_word(CS_FOCUS) == FOCUS_UNITS && tab() != TAB_UNITS)
        cs_set_word(CS_FOCUS, FOCUS_COLONIST);
}
void nothing_to_carry() {
    call_status_hide(1);
    call_status_append_message_label(5);
    call_status_show_and_draw(3, 120);
}
// Stocks are consecutive 16-bit words, hence two bytes per good.
u16 stock_at(i16 g) {
    return cs_colony_at(static_cast<u16>(COLONY_STOCK + 2 * g));
}
void encyclopaedia_of_focus() {
    const u16 c = cs_selected();
    switch (cs_word(CS_FOCUS)) {
    case FOCUS_LAND: {
        const i16 x = cs_word(CS_TILE_X), y = cs_word(CS_TILE_Y);
        // The map position is the colony's plus the tile offset from the centre: tile (3, 1) lies
        // one column right of the colony and one row above it. The reach byte is tested first
        // because a tile marked 16 has no page to open.
        if (ds_read8(static_cast<u16>(REACH + 5 * x + y)) != REACH_NO_PAGE)
            call_pedia_show_terrain(call_map_terrain_type(static_cast<i16>(colony_x(c) + x - 2),
                                                          static_cast<i16>(colony_y(c) + y - 2)));
        break;
    }
    case FOCUS_COLONIST: {
        const i16 s = call_selected_colony_colonist_specialty(cs_word(CS_COLONIST));
        call_pedia_show_job(job_row_of_specialty(s)); // 28 and a byte past the table: 19
        break;
    }
    case FOCUS_PORT:
        if (has_carrier()) call_pedia_show_unit(unit_type(static_cast<u16>(carrier())));
        break;
    case FOCUS_UNITS:
        if (ds_read16(JOINABLE) != 0) {
            const i16 u =
                call_unit_nth_non_carrier_on_tile(cs_word(FIRST_ON_TILE), cs_word(CS_UNIT_INDEX));
            // A negative result means that no unit answers to the index, and no page is opened.
            if (u >= 0) call_pedia_show_unit(unit_type(static_cast<u16>(u)));
        }
        break;
    case FOCUS_GOODS: call_pedia_show_cargo(ds_read8(CS_GOODS)); break;
    default: break;
    }
    call_colony_screen_reload();
    // The rebuilt screen has no name under the pointer: the items last named are forgotten, so
    // that the name of the one the pointer rests on comes back at once, as after a right click.
    ds_write8(CS_HOVER_BUILDING, CS_HOVER_NONE);
    ds_write8(CS_HOVER_GOODS, CS_HOVER_NONE);
    ds_write8(CS_HOVER_LAND, CS_HOVER_NONE);
}

// Stage 1: the general keys. Returns whether the screen is redrawn after it (stage 3).
bool general_key(i16 key) {
    const u16 c = cs_selected();
    switch (key) {
    case KEY_TAB: {
        // The focus moves on through the five parts and skips those with nothing to steer. The two
        // tests must stay in this order, as the first can land on the units: from the colonists
        // (1) with no carrier and page 2 shown, the focus goes 2, then 3, then ends at the goods
        // (4).
        i16 f = static_cast<i16>(wrap(static_cast<i16>(cs_word(CS_FOCUS) + 1), 5));
        if (f == FOCUS_PORT && !has_carrier()) f = FOCUS_UNITS;
        if (f == FOCUS_UNITS && (tab() != TAB_UNITS || ds_read16(LISTED) == 0)) f = FOCUS_GOODS;
        cs_set_word(CS_FOCUS, f);
        call_colony_screen_redraw_and_check_shortage();
        return true;
    }
    // Only clears the running flag. It asks for no redraw, but the key still goes through the
    // later stages.
    case KEY_ESC: cs_set_word(CS_RUNNING, 0); return false;
    case '+':
    case '=':
        // The shifted and unshifted characters of a key share a case and differ in the last
        // argument: '+' passes 1 and '=' passes 0, just as '_' and '-' do for unloading.
        if (has_carrier())
            call_colony_load_cargo(carrier(), ds_read8(CS_GOODS), 1, key == '+' ? 1 : 0);
        else
            nothing_to_carry();
        return true;
    case '-':
    case '_':
        if (has_carrier())
            call_colony_unload_cargo(carrier(), ds_read8(CS_GOODS), key == '_' ? 1 : 0);
        else
            nothing_to_carry();
        return true;
    case '1':
    case '2':
    case '3':
        set_tab(static_cast<i16>(key - '1'));
        units_focus_off_unless_units_tab();
        call_colony_screen_redraw();
        return true;
    case 'M':
    case 'm':
        set_tab(static_cast<i16>((tab() + 1) % 3));
        units_focus_off_unless_units_tab();
        call_colony_screen_redraw();
        return true;
    case 'B':
    case 'b':
    case 'C':
    case 'c':
        // The production page is shown before the menu or purchase opens. CS_PREVIOUS_TAB is left
        // alone, so it still holds the page from before, and the focus leaves the units for the
        // same reason as in units_focus_off_unless_units_tab().
        if (tab() != TAB_PRODUCTION) {
            ds_write8(CS_TAB, TAB_PRODUCTION);
            if (cs_word(CS_FOCUS) == FOCUS_UNITS) cs_set_word(CS_FOCUS, FOCUS_COLONIST);
            call_colony_screen_redraw();
        }
        if (key == 'B' || key == 'b')
            call_selected_colony_buy_production();
        else
            call_selected_colony_choose_production();
        return true;
    case 'L':
    case 'l':
        // Without a carrier, L and U change no cargo and show no message, unlike the '+' and '-'
        // keys; only the general redraw follows.
        if (has_carrier()) {
            call_unit_load_colony_goods(carrier());
            call_colony_screen_redraw();
        }
        return true;
    case 'U':
    case 'u':
        if (has_carrier()) {
            call_unit_unload_all_cargo(carrier(), 0);
            call_colony_screen_redraw();
        }
        return true;
    case 'N':
    case 'n':
        ds_write8(CS_SHOW_NUMBERS, ds_read8(CS_SHOW_NUMBERS) == 0 ? 1 : 0);
        call_colony_screen_redraw_and_check_shortage();
        return true;
    // Returns false because the encyclopaedia path reloads the screen itself.
    case KEY_F1: encyclopaedia_of_focus(); return false;
    default: break;
    }
    if (key >= KEY_F2 && key <= KEY_F10) {
        // The selection is kept and set again after the report, so that the screen is drawn for
        // the same colony whatever the report selected meanwhile.
        const i16 selected = static_cast<i16>(cs_selected());
        const u16 nation = colony_nation(c);
        // F10 must be split off before the table is indexed: REPORTS has eight entries, 0 to 7,
        // and F10 would give 324 - 316 = 8.
        if (key == KEY_F10) {
            if ((ds_read8(CHEAT_BITS) & 0x20) != 0)
                call_game_end_show_score();
            else
                call_report_score(1);
        } else {
            REPORTS[static_cast<std::size_t>(key - KEY_F2)](nation);
        }
        call_colony_select(selected);
        call_colony_screen_draw(1);
        return true;
    }
    return false;
}

// Stage 2: the cheat keys (cheat mode only).
void cheat_key(i16 key) {
    const u16 c = cs_selected();
    const i16 goods = ds_read8(CS_GOODS);
    switch (key) {
    case ' ': {
        const u16 nation = colony_nation(c);
        // The count is taken before the turn runs, to be compared with the count after it. Nations
        // from 4 up are not looked up and take the plain redraw.
        const u8 fathers = nation < 4 ? nation_father_count(nation) : 0;
        call_colony_process_turn_with_frame(static_cast<i16>(c));
        // A founding father who joins brings his hall, his page and the map view, drawn over
        // the background surface whose picture the panels are restored from: the screen is
        // then built again from its picture.
        if (nation < 4 && nation_father_count(nation) != fathers)
            call_colony_screen_reload();
        else
            call_colony_screen_draw(1);
        break;
    }
    case '!':
        // Order matters: all six bytes are filled first, then the five listed buildings are
        // switched off again through the setter. The other way round the fill would undo the
        // removals.
        for (u16 i = 0; i < 6; ++i)
            ds_write8(cs_colony_at(static_cast<u16>(COLONY_BUILDINGS + i)), 0xFF);
        for (i16 b : {16, 31, 11, 10, 30}) call_selected_colony_set_building(b, 0);
        ds_write8(cs_colony_at(COLONY_STORAGE_LEVEL),
                  static_cast<u8>(cs_colony_byte(COLONY_STORAGE_LEVEL) + 1));
        ds_write8(cs_colony_at(COLONY_CAPITOL_LEVEL),
                  static_cast<u8>(cs_colony_byte(COLONY_CAPITOL_LEVEL) + 1));
        // The set of buildings has changed, so their places are worked out again before the screen
        // is drawn.
        call_colony_screen_place_buildings();
        call_colony_screen_draw(1);
        break;
    case '$':
        // Through the clamp of the power's gold (0 to 999,999).
        call_nation_add_gold(colony_nation(c), CHEAT_GOLD);
        call_colony_screen_redraw();
        break;
    case '%': {
        const i16 s = static_cast<i16>(ds_read16(stock_at(goods)));
        // The limit is tested before adding, so the signed word cannot overflow into a negative
        // stock: 32,600 becomes 32,700, and a further press gives 32,767.
        ds_write16(stock_at(goods), static_cast<u16>(s > STOCK_MAX - 100 ? STOCK_MAX : s + 100));
        call_colony_screen_redraw();
        break;
    }
    case '^': {
        const i16 s = static_cast<i16>(ds_read16(stock_at(goods)) - 100);
        // A stock below 100 ends at zero: 60 - 100 = -40 is stored as 0.
        ds_write16(stock_at(goods), static_cast<u16>(s > 0 ? s : 0));
        call_colony_screen_redraw();
        break;
    }
    case 'S':
    case 's': {
        const i16 who = cs_word(CS_COLONIST);
        // Makes the selected colonist a specialist in the job he holds at this moment.
        call_selected_colony_set_colonist_specialty(who, call_selected_colony_colonist_job(who));
        call_colony_screen_draw(1);
        break;
    }
    case 'T':
    case 't': {
        // The record holds 32 colonists: a 33rd would overrun its jobs and specialties.
        const i16 p = population();
        // Colonists are numbered from 0, so the old population p is also the index of the
        // newcomer, who starts with job 0 and no specialty.
        if (p >= MAX_COLONISTS) break;
        ds_write8(cs_colony_at(COLONY_POPULATION), static_cast<u8>(p + 1));
        call_selected_colony_set_colonist_job(p, 0);
        call_selected_colony_set_colonist_specialty(p, SPECIALTY_NONE);
        call_colony_screen_draw(1);
        break;
    }
    default: break;
    }
}

// The step of a direction key: (dx, dy), or false for another key.
bool direction(i16 key, i16 &dx, i16 &dy) {
    switch (key) {
    case KEY_HOME: dx = -1, dy = -1; return true;
    case KEY_UP: dx = 0, dy = -1; return true;
    case KEY_PGUP: dx = 1, dy = -1; return true;
    case KEY_LEFT: dx = -1, dy = 0; return true;
    case KEY_RIGHT: dx = 1, dy = 0; return true;
    case KEY_END: dx = -1, dy = 1; return true;
    case KEY_DOWN: dx = 0, dy = 1; return true;
    case KEY_PGDN: dx = 1, dy = 1; return true;
    default: return false;
    }
}

// Stage 4: the keys of the focused part.
void focus_key(i16 key) {
    switch (cs_word(CS_FOCUS)) {
    case FOCUS_LAND: {
        if (key == KEY_ENTER) {
            call_colony_screen_put_colonist_on_tile();
            return;
        }
        i16 dx = 0, dy = 0;
        if (!direction(key, dx, dy)) return;
        // The cursor stays on the 3 by 3 tiles around the colony, coordinates 1 to 3. It is
        // shifted to 0-2 for the wrap and back: moving right from x = 3 gives 3 + 1 - 1 = 3, which
        // wraps to 0 and becomes 1. Each axis wraps by itself, so a diagonal step can cross one
        // edge or both.
        cs_set_word(CS_TILE_X,
                    static_cast<i16>(wrap(static_cast<i16>(cs_word(CS_TILE_X) + dx - 1), 3) + 1));
        cs_set_word(CS_TILE_Y,
                    static_cast<i16>(wrap(static_cast<i16>(cs_word(CS_TILE_Y) + dy - 1), 3) + 1));
        // The blink restarts from its first phase, so that the cursor's new place is shown at once
        // rather than in the middle of a cycle.
        cs_set_word(CS_BLINK_PHASE, 0);
        call_colony_screen_blink();
        return;
    }
    case FOCUS_COLONIST: {
        if (key == KEY_ENTER) {
            call_colony_screen_colonist_job_menu();
            return;
        }
        if (key != KEY_LEFT && key != KEY_RIGHT) return;
        // The row holds the colony's own people first and then the units that could join, so the
        // arrows run over both groups.
        const i16 n = static_cast<i16>(population() + cs_word(JOINABLE));
        cs_set_word(CS_COLONIST,
                    static_cast<i16>(wrap(
                        static_cast<i16>(cs_word(CS_COLONIST) + (key == KEY_LEFT ? -1 : 1)), n)));
        call_colony_screen_redraw_and_check_shortage();
        return;
    }
    case FOCUS_PORT: {
        const i16 p = cs_word(CS_CARRIER_POINTED);
        i16 r = p;
        bool moved = true;
        switch (key) {
        case KEY_ENTER:
        case ' ':
        case 'S':
        case 's':
            cs_set_word(CS_CARRIER, p);
            call_colony_screen_ship_options();
            moved = false;
            break;
        // The first eight carriers are stepped as two rows of four, so up and down both swap the
        // rows: from 1 to 5 and from 5 to 1. From the ninth on, up goes to 0 and down to 3. The
        // result is then wrapped to the number of carriers present.
        case KEY_UP: r = static_cast<i16>(p < 4 ? p + 4 : (p < 8 ? p - 4 : 0)); break;
        case KEY_DOWN: r = static_cast<i16>(p < 4 ? p + 4 : (p < 8 ? p - 4 : 3)); break;
        case KEY_LEFT: r = static_cast<i16>(p - 1); break;
        case KEY_RIGHT: r = static_cast<i16>(p + 1); break;
        default: moved = false; break;
        }
        if (moved) {
            const i16 e = static_cast<i16>(wrap(r, cs_word(CS_CARRIER_COUNT)));
            // Moving the pointer also selects the carrier, which keeps the two words equal for the
            // cargo keys that read CS_CARRIER.
            cs_set_word(CS_CARRIER_POINTED, e);
            cs_set_word(CS_CARRIER, e);
        }
        call_colony_screen_redraw();
        return;
    }
    case FOCUS_UNITS: {
        if (tab() != TAB_UNITS) return;
        const i16 q = cs_word(CS_UNIT_INDEX);
        i16 r = q;
        bool moved = true;
        switch (key) {
        // The list is stepped as a row of 5, a row of 17 (5 to 21) and the rest from 22. Going up,
        // 2 leads to 7, 7 to 24 and 24 to 4; going down, 24 leads to 7, 7 to 0 and 2 to 22. The
        // index is wrapped to the number of listed units afterwards, as a row may be only partly
        // filled.
        case KEY_UP: r = static_cast<i16>(q < 5 ? q + 5 : (q < 22 ? q + 17 : 4)); break;
        case KEY_DOWN: r = static_cast<i16>(q < 5 ? 22 : (q < 22 ? 0 : q - 17)); break;
        case KEY_LEFT: r = static_cast<i16>(q - 1); break;
        case KEY_RIGHT: r = static_cast<i16>(q + 1); break;
        case KEY_ENTER:
            moved = false;
            call_colony_screen_unit_options();
            break;
        default: moved = false; break;
        }
        if (moved) cs_set_word(CS_UNIT_INDEX, static_cast<i16>(wrap(r, cs_word(LISTED))));
        call_colony_screen_redraw();
        return;
    }
    case FOCUS_GOODS: {
        i16 step = 0;
        if (key == KEY_UP || key == KEY_LEFT) step = -1;
        if (key == KEY_RIGHT || key == KEY_DOWN) step = 1;
        if (step == 0) return;
        ds_write8(CS_GOODS, static_cast<u8>(wrap(static_cast<i16>(ds_read8(CS_GOODS) + step), 16)));
        call_colony_screen_redraw();
        return;
    }
    default: return;
    }
}

} // namespace

// Gives the code of the first matching area, or CS_AREA_NONE, which lies beyond the handler table
// and so reaches no handler.
i16 colony_screen_area_at_mouse() {
    for (const area &a : AREAS)
        if (call_mouse_in_rectangle(static_cast<u16>(a.x), static_cast<u16>(a.y),
                                    static_cast<u16>(a.w), static_cast<u16>(a.h)) != 0)
            return a.code;
    return CS_AREA_NONE;
}

void colony_screen_handle_mouse() {
    const bool press = ds_read16(CS_MOUSE_PRESSED) != 0;
    const bool active = ds_read16(CS_MOUSE_ACTIVE) != 0;
    i16 v;
    // While a button action goes on, the area of the press keeps the events even if the pointer
    // leaves it. A new press, or a pointer that merely rests, is looked up afresh.
    if (!press && active) {
        v = cs_word(CS_PRESSED_AREA);
    } else {
        v = call_colony_screen_area_at_mouse();
        cs_set_word(CS_PRESSED_AREA, v);
        // Both words start out equal. A drag later overwrites CS_PRESSED_AREA with its kind, while
        // CS_PRESS_AREA still tells where the press began.
        cs_set_word(CS_PRESS_AREA, v);
    }
    i16 e = v;
    if (v == CS_DRAG_COLONIST || v == CS_DRAG_GOODS) {
        const i16 t = call_colony_screen_area_at_mouse();
        // Goods may be dropped on the port or the goods row, colonists on the population row, the
        // land or the buildings. Any other target becomes CS_AREA_NONE, and the drop has no
        // effect.
        const bool accepted =
            v == CS_DRAG_GOODS ? (t == 8 || t == 5) : (t == 0 || t == 1 || t == 2);
        e = accepted ? t : CS_AREA_NONE;
    }
    if (!active) {
        const u8 options = ds_read8(REPORT_OPTIONS);
        // A resting pointer reaches a handler only where a name can be shown: over the buildings
        // while bit 1 is clear, or over the land and goods while bit 0 is clear. Elsewhere a rest
        // ends here.
        const bool describes =
            (e == 2 && (options & 0x02) == 0) || ((e == 1 || e == 5) && (options & 0x01) == 0);
        if (!describes) return;
    }
    if (e >= 0 && e < static_cast<i16>(HANDLERS.size())) HANDLERS[static_cast<std::size_t>(e)]();
}

void colony_screen_click_exit() {
    // The press must have begun on the button and the button must have been released; the press
    // alone does not close the screen.
    if (cs_word(CS_PRESSED_AREA) == 9 && ds_read16(CS_MOUSE_RELEASED) != 0)
        cs_set_word(CS_RUNNING, 0);
}

// Walks the population row from x = 2, adding up the icon steps until one ends right of the
// pointer. A pointer left of the row therefore gives colonist 0.
i16 colony_screen_colonist_at_mouse() {
    const i16 n = population();
    const i16 count = static_cast<i16>(n + cs_word(JOINABLE));
    const i16 px = static_cast<i16>(ds_read16(POINTER_X));
    const i8 gap = static_cast<i8>(ds_read8(CS_POPULATION_GAP));
    i16 x = 2, debt = 0;
    for (i16 i = 0; i < count; ++i) {
        const u16 icon = static_cast<u16>(call_selected_colony_colonist_icon(i));
        const i16 w = static_cast<i16>(sprite_width(cs_icons(), icon) + gap);
        i16 step;
        // The gap can be negative, so an icon's advance w may be zero or less. Such an icon still
        // gets one pixel, and debt records how far the walk has run ahead; wider icons pay it back
        // but keep at least one pixel. With w = -2 the step is 1 and debt 3; a following w = 5
        // steps 5 - 1 - 2 = 2 and clears the debt, so the total is 3, the same as -2 + 5.
        if (w >= 2 && debt > 0) {
            const u16 a = static_cast<u16>(debt - 1), b = static_cast<u16>(w - 2);
            const i16 v = static_cast<i16>(a < b ? a : b);
            step = static_cast<i16>(w - 1 - v);
            debt = static_cast<i16>(debt - 1 - v);
        } else {
            step = w >= 2 ? w : 1;
            if (w <= 0) debt = static_cast<i16>(debt - w + 1);
        }
        i16 right = static_cast<i16>(x + step);
        // Four extra pixels after the last of the colony's own people set the joinable units
        // apart; a pointer in that space counts as on him.
        if (i == n - 1) right = static_cast<i16>(right + 4);
        if (right > px) return i;
        x = right;
    }
    // Right of the whole row the last icon is taken; an empty row gives -1.
    return static_cast<i16>(count - 1);
}

void colony_screen_set_drag_pointer(u16 sprite, u16 mode, far_pointer sheet) {
    call_mouse_pointer_set_image_centred(sprite, mode, sheet);
}

void colony_screen_drag_colonist(i16 colonist) {
    call_colony_screen_set_drag_pointer(
        static_cast<u16>(call_selected_colony_colonist_icon(colonist)), 1, cs_icons());
    cs_set_word(CS_DRAGGING, 1);
    // From here on the mouse handler treats events of the held button as a drag and looks for a
    // drop target.
    cs_set_word(CS_PRESSED_AREA, CS_DRAG_COLONIST);
    cs_set_word(CS_COLONIST, colonist);
    cs_set_word(CS_SELECTED_COLONIST, colonist);
    call_colony_screen_redraw_and_check_shortage();
}

void colony_screen_drag_goods(i16 goods, i16 amount) {
    // Each good has a full and a partial image, 16 apart: good 3 uses sprite 26 for a load of 100
    // and sprite 42 for a load of 60.
    call_colony_screen_set_drag_pointer(
        static_cast<u16>(goods + GOODS_SPRITE + (amount < FULL_LOAD ? PARTIAL_SPRITE : 0)), 0,
        cs_icons());
    cs_set_word(CS_DRAGGING, 1);
    cs_set_word(CS_PRESSED_AREA, CS_DRAG_GOODS);
}

void colony_screen_end_drag() {
    // Can be called when nothing is being dragged: the pointer image is then left as it is.
    if (cs_word(CS_DRAGGING) == 0) return;
    call_mouse_pointer_set_image(1, ds_read_far(POINTER_SHEET));
    cs_set_word(CS_DRAGGING, 0);
}

void colony_screen_handle_key(i16 key) {
    const bool redraw = general_key(key);
    // The range runs from the space to 't', the lowest and highest characters the cheat stage
    // knows; a new cheat key outside it would need the range widened.
    if ((ds_read8(CHEAT_BITS) & 0x20) != 0 && key >= 32 && key <= 116) cheat_key(key);
    // The redraw comes before the focus stage, whose branches do their own drawing. A key handled
    // earlier is still passed on, so one character can act in more than one stage.
    if (redraw) call_colony_screen_redraw();
    focus_key(key);
}
