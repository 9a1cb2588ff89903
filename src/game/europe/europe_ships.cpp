/*
 * Handles the mouse over the ships in port, their holds, the two boxes at sea, the docks and the
 * three buttons, and runs the option boxes for ships and dock units. The handlers are called again
 * on each mouse step and tell the stages apart by the pressed, released and active states and by
 * ES_PRESS_KIND. A press selects something and may start a drag, noting its source in the ES_DRAG
 * and ES_SEA words; the release reads those words to trade, transfer or sail, or opens a box of
 * options. Ships and dock units are remembered by position, not by unit number, so a position must
 * be reset when the order of the stack changes.
 */
#include "europe_ships.h"

#include "colony_screen_text.h"
#include "europe_screen_state.h"
#include "glue_europe_draw.h"
#include "glue_europe_screen.h"
#include "glue_europe_ships.h"
#include "glue_europe_trade.h"
#include "glue_europe_training.h"
#include "glue_icon.h"
#include "glue_immigration.h"
#include "glue_keyboard.h"
#include "glue_market.h"
#include "glue_memory.h"
#include "glue_message.h"
#include "glue_message_dialog.h"
#include "glue_message_show.h"
#include "glue_message_text.h"
#include "glue_mouse.h"
#include "glue_nation.h"
#include "glue_pedia_pages.h"
#include "glue_pedia_unit.h"
#include "glue_sound_music.h"
#include "glue_status_line.h"
#include "glue_text_file.h"
#include "glue_unit_cargo.h"
#include "glue_unit_query.h"
#include "glue_unit_stack.h"
#include "glue_unit_table.h"
#include "glue_voyage.h"
#include "message.h"
#include "unit.h"

#include <algorithm>

namespace {

constexpr u16 MISC_DUE_SHORTLY = 9, MISC_GOING_TO = 10, MISC_IN = 26;
constexpr u16 LINE_BUFFER = 128;
constexpr u16 ADVISOR = 2;
constexpr u16 SOUND_MUSKETS = 88, SOUND_HORSES = 92, SOUND_ORDAIN = 0x8024;
constexpr u16 MUSKETS = 15, TOOLS = 14, HORSES = 8;
constexpr u8 COLONISTS = 0, SOLDIERS = 1, PIONEERS = 2, MISSIONARIES = 3, DRAGOONS = 4, SCOUTS = 5;
constexpr u8 CONVERT = 27, JESUIT = 24;

i16 word_at(u16 at) {
    return static_cast<i16>(ds_read16(at));
}
bool shift_held() {
    return call_keyboard_shift_state() != 0;
}
u8 orders_of(i16 u) {
    return ds_read8(es_unit_at(u, UNIT_ORDERS));
}
void set_orders(i16 u, u8 o) {
    ds_write8(es_unit_at(u, UNIT_ORDERS), o);
}
void set_type(i16 u, u8 t) {
    ds_write8(es_unit_at(u, UNIT_TYPE), t);
}
// Goods that are not boycotted pass at once; otherwise the player is offered to lift the boycott.
// Callers must drop the trade when this returns false.
bool boycott_cleared(i16 goods) {
    return call_european_market_boycotted(goods) == 0 || call_europe_offer_lift_boycott(goods) != 0;
}
bool mouse_in(i16 x, i16 y, i16 w, i16 h) {
    return call_mouse_in_rectangle(static_cast<u16>(x), static_cast<u16>(y), static_cast<u16>(w),
                                   static_cast<u16>(h)) != 0;
}
// The slot function writes its results as words into the frame; the rectangle is read from offsets
// 2, 4, 6 and 8. A non-zero return counts as no hit.
bool in_ship_slot(i16 slot, i16 base_x, i16 limit, i16 gap) {
    stack_frame r(10);
    if (call_europe_ship_slot_position(slot, base_x, limit, gap, r.at(0), r.at(2), r.at(4), r.at(6),
                                       r.at(8)) != 0)
        return false;
    return mouse_in(word_at(r.at(2)), word_at(r.at(4)), word_at(r.at(6)), word_at(r.at(8)));
}

// A box of choices read from an option section, each line added when offered.
struct option_box {
    far_pointer message = 0;
    // Loads the message first and then opens the section that line() reads from. When the second
    // step fails the message is already allocated, so callers must call close() after a false
    // return.
    bool open(u16 section, u16 options, i16 unit) {
        message = call_message_load(section, ES_GAME_FILE, 0);
        if (far_is_null(message)) return false;
        if (call_text_file_open_section(ES_GAME_FILE, options) != 0) return false;
        const far_pointer flags = far_add(message, MESSAGE_FLAGS);
        far_write8(flags,
                   static_cast<u8>(far_read8(flags) | MESSAGE_CLICK_ENDS | MESSAGE_UNIT_ICONS));
        call_message_add_icon(message, es_icons(), static_cast<u16>(unit), 0, 0);
        return true;
    }
    // Reads the next line; adds it as choice `id` when offered.
    void line(u16 id, bool offered, bool disabled = false) {
        // The line is read even when the choice is not offered, which keeps the file in step with
        // the ids. For the same reason callers must call line() for each option in file order, not
        // skip the unwanted ones.
        const far_pointer read = call_text_file_read_line();
        if (far_is_null(read) || !offered) return;
        stack_frame expanded(LINE_BUFFER);
        call_message_expand_text(far_offset(read), expanded.at());
        call_message_add_element(message, expanded.far(), id);
        if (disabled) call_message_element_set_disabled(message, id, 1);
    }
    // The message is freed as soon as the answer is known, so a box runs once per open().
    u16 run() {
        const u16 answer = call_message_run(message);
        close();
        return answer;
    }
    void close() {
        if (!far_is_null(message)) call_memory_free(message);
        message = 0;
    }
};

// Each box at sea is fed by two tiles, given as offsets that es_tile adds to the power. For power
// 1, box 2 covers tiles -27 and -23, and box 3 covers -15 and -11.
i16 tile_of_box(i16 box, u16 first) {
    if (box == 2) return first == 0 ? -28 : -24;
    return first == 0 ? -16 : -12;
}

} // namespace

i16 europe_selected_ship() {
    return call_europe_nth_ship(es_word(ES_SELECTED_SHIP));
}

i32 selected_nation_gold() {
    return static_cast<i32>(ds_read32(static_cast<u16>(es_record() + 42)));
}

// Stores the amount as it is, with no lower limit, into the record of the selected nation. Callers
// must check the price against the gold beforehand.
void selected_nation_set_gold(i32 amount) {
    ds_write32(static_cast<u16>(es_record() + 42), static_cast<u32>(amount));
}

// The label decides how the line ends: MISC_IN adds the home port, MISC_GOING_TO the country name
// from the player's 52-byte record, and other labels add nothing.
void europe_screen_status_ship(i16 ship, u16 label) {
    const i16 n = es_power();
    call_status_hide(0);
    call_status_append_table_string(call_nation_adjective(n));
    call_status_append_table_string(es_type_name(es_unit_type(ship)));
    call_status_append_table_string(es_misc(label));
    if (label == MISC_IN)
        call_status_append_table_string(es_label(NAMES_HOME_PORT, static_cast<u16>(n)));
    if (label == MISC_GOING_TO)
        call_status_append(
            far_make(DATA_SEGMENT, static_cast<u16>(ES_PLAYER_RECORDS + 52 * n + 24)));
    call_status_show_and_draw(1, 0);
}

void europe_screen_show_unit_pedia(i16 unit) {
    call_pedia_show_unit(es_unit_type(unit));
    call_europe_screen_reload();
}

void europe_screen_click_port() {
    const bool on = mouse_in(147, 165, 72, 12);
    // The choice between holds and ships is fixed at the press, so moving off the strip does not
    // turn a press on a hold into one on a ship. Dragged cargo is the exception and follows the
    // pointer, because it may be dropped on either.
    if (es_pressed() || es_word(ES_PRESS_KIND) == ES_DRAG_CARGO) es_set(ES_PORT_PART, on ? 1 : 0);
    if (es_word(ES_PORT_PART) == 1) {
        if (on) call_europe_screen_click_ship_cargo();
    } else {
        call_europe_screen_click_ship();
    }
}

void europe_screen_click_ship() {
    const i16 ships = es_word(ES_SHIPS);
    i16 i = 0;
    while (i < ships && !in_ship_slot(i, 146, 5, 2)) ++i;
    if (i >= ships) return;
    const i16 ship = call_europe_nth_ship(i);
    // Cargo acts only on release. Goods from the market are bought for the ship under the pointer;
    // goods from a hold move over from the selected ship. Shift is passed on as the last argument
    // in both cases.
    if (es_word(ES_PRESS_KIND) == ES_DRAG_CARGO) {
        if (!es_released()) return;
        if (es_word(ES_DRAG_SOURCE) != 0) {
            const i16 g = es_word(ES_DRAG_GOODS);
            if (!boycott_cleared(g)) return;
            call_europe_buy_goods(ship, g, 1, shift_held() ? 1 : 0);
        } else {
            call_europe_screen_transfer_goods_amount(
                call_europe_nth_ship(es_word(ES_SELECTED_SHIP)), ship, es_word(ES_DRAG_HOLD),
                shift_held() ? 1 : 0);
        }
        return;
    }
    if (es_released()) {
        if (!es_right())
            call_europe_screen_ship_options(ship, 0);
        else if (ships > 0)
            call_europe_screen_show_unit_pedia(ship);
        return;
    }
    // Releases were dealt with above, so this is a press or a held button. Once the drag has
    // started there is nothing more to do until the drop.
    if (es_word(ES_PRESS_KIND) == ES_DRAG_SHIP || !es_active()) return;
    es_set(ES_FOCUS, 1);
    if (es_word(ES_SELECTED_SHIP) != i || es_word(ES_SHIP_CURSOR) != i) {
        es_set(ES_SELECTED_SHIP, i);
        es_set(ES_SHIP_CURSOR, i);
        call_europe_screen_redraw();
    }
    // A damaged ship can be selected but not dragged, which keeps it from being dropped on a box
    // at sea.
    if (!es_damaged(ship))
        call_europe_screen_drag_ship(call_europe_nth_ship(es_word(ES_SELECTED_SHIP)), MISC_IN);
}

void europe_screen_click_ship_cargo() {
    if (es_word(ES_SHIPS) <= 0) return;
    // Holds are 12 pixels wide from x 147, and the clamp to 0-71 limits the result to holds 0-5.
    // At x 183 the offset is 36, which gives hold 3.
    const i16 s =
        static_cast<i16>(std::clamp<i16>(static_cast<i16>(es_mouse_x() - 147), 0, 71) / 12);
    const i16 ship = call_europe_selected_ship();
    const i16 g = call_unit_cargo_type(ship, s);
    if (es_word(ES_PRESS_KIND) == ES_DRAG_CARGO) {
        // Only goods from the market are taken here. Cargo from one of this ship's own holds that
        // is let go over the strip stays where it was.
        if (!es_released() || es_word(ES_DRAG_SOURCE) != 1) return;
        const i16 dragged = es_word(ES_DRAG_GOODS);
        if (!boycott_cleared(dragged)) return;
        call_europe_buy_goods(ship, dragged, 1, shift_held() ? 1 : 0);
        return;
    }
    if (es_right()) {
        if (es_released() && g >= 0) {
            call_pedia_show_cargo(static_cast<u16>(g));
            call_europe_screen_reload();
        }
        return;
    }
    if (!es_pressed() || g < 0) return;
    const i16 amount = static_cast<i16>(call_unit_cargo_amount(ship, s));
    // These four words are all the later drop has to go on. Source 0 means a ship's hold, and the
    // hold number is needed when the goods go to another ship.
    es_set(ES_DRAG_SOURCE, 0);
    es_set(ES_DRAG_GOODS, g);
    es_set(ES_DRAG_HOLD, s);
    es_set(ES_DRAG_AMOUNT, amount);
    call_europe_screen_status_trade(g, static_cast<i16>(call_european_market_sell_price(g)), 0,
                                    amount);
    call_europe_screen_drag_goods(g, amount);
}

// Serves both ends of a drag: with kind 2 or 3 the press began in a box and may pick up a ship,
// while with a ship drag kind the pointer is over the box as a target. `box` is the area under the
// action and `kind` is where it began.
void europe_screen_click_ships_at_sea(i16 box) {
    const i16 kind = es_word(ES_PRESS_KIND);
    if (kind == 2 || kind == 3) {
        const u16 label = kind == 2 ? MISC_GOING_TO : MISC_DUE_SHORTLY;
        const i16 base_x = kind == 2 ? 73 : 2;
        const i16 t0 = es_tile(tile_of_box(kind, 0)), t1 = es_tile(tile_of_box(kind, 1));
        const i16 first = call_unit_stack_at(t0, t0), second = call_unit_stack_at(t1, t1);
        if (first < 0 && second < 0) {
            es_set(ES_PRESS_KIND, ES_NOTHING);
            return;
        }
        // k numbers the slots across both stacks without restarting: if the first tile holds three
        // units, the first unit of the second tile is slot 3. `walked` restarts for each stack and
        // bounds the walk along its links.
        i16 found = -1, k = 0;
        for (const i16 head : {first, second}) {
            for (i16 u = head, walked = 0; u >= 0 && walked < UNIT_WALK_MAX && found < 0;
                 u = call_unit_next_on_tile(u), ++k, ++walked)
                if (in_ship_slot(k, base_x, 13, 1)) found = u;
        }
        if (es_right()) {
            if (es_released() && found >= 0) call_europe_screen_show_unit_pedia(found);
            return;
        }
        // Passengers have slots too but cannot be dragged alone, and damaged ships stay put.
        // Setting ES_NOTHING makes the rest of this press go to no handler.
        if (found < 0 || !es_is_ship_type(es_unit_type(found)) || es_damaged(found)) {
            es_set(ES_PRESS_KIND, ES_NOTHING);
            return;
        }
        if (!es_active()) return;
        // The box is kept so that the drop can tell a change of course from a ship let go where it
        // was.
        es_set(ES_SEA_BOX, kind);
        es_set(ES_SEA_SHIP, found);
        call_europe_screen_drag_ship_at_sea(found, label);
        return;
    }
    if (!es_released()) return;
    if (kind == ES_DRAG_SHIP) {
        call_europe_ship_set_sail(es_word(ES_SELECTED_SHIP));
        return;
    }
    if (kind != ES_DRAG_SEA_SHIP) return;
    const i16 ship = es_word(ES_SEA_SHIP);
    set_orders(ship, 0);
    // A drop on the other box turns the ship round. The ship and its passengers are first gathered
    // on tile (-2, -2), so that the stack move below takes them along and leaves the other ships
    // of the old tile behind.
    if (es_word(ES_SEA_BOX) != box) {
        i16 free = static_cast<i16>(es_type_holds(es_unit_type(ship)) -
                                    ds_read8(es_unit_at(ship, UNIT_HOLDS_USED)));
        i16 u = ship;
        // Units are taken along in stack order while they fit. With 4 holds and 1 used, three
        // units of size 1 fit and a fourth stays. One that is too large is passed over, and the
        // walk stops at the next ship.
        for (int walked = 0; u >= 0 && walked < UNIT_WALK_MAX; ++walked) {
            // The link is read before the move, while the unit is still in its old stack.
            const i16 next = call_unit_next_on_tile(u);
            if (u == ship) {
                call_unit_move_to(u, -2, -2);
            } else {
                if (es_is_ship_type(es_unit_type(u))) break;
                const i16 room = ds_read8(static_cast<u16>(es_type_row(es_unit_type(u)) + 8));
                if (room <= free) {
                    free = static_cast<i16>(free - room);
                    call_unit_move_to(u, -2, -2);
                }
            }
            u = next;
        }
        // The ship lands on the second tile of the new box: for power 2 that is -22 in box 2 and
        // -10 in box 3.
        const i16 t = es_tile(box == 2 ? -24 : -12);
        call_unit_stack_move_to(ship, t, t);
    }
    call_europe_screen_draw();
}

// Takes a position among the ships in port, not a unit number. The orders are set to 0 while the
// question is shown and put back at the end; once the ship has sailed they stay 0.
void europe_ship_set_sail(i16 index) {
    const i16 ship = call_europe_nth_ship(index);
    if (ship < 0) return;
    u8 restore = orders_of(ship);
    set_orders(ship, 0);
    // Lifting the ship with its passengers gives them a stack of their own, so the walk below
    // shows icons for those who would sail and not for everyone in port.
    call_ship_lift_with_passengers(ship);
    es_set(ES_NEXT_ADVISOR, 0);
    const far_pointer m = call_message_load(ES_SECTION_SAILAWAY, ES_GAME_FILE, 0);
    if (far_is_null(m)) {
        // The lifted stack goes back to the port rather than staying parked.
        call_unit_stack_move_to(ship, es_tile(ES_PORT_TILE), es_tile(ES_PORT_TILE));
    } else {
        call_unit_stack_sort(ship, 0);
        for (i16 u = call_unit_first_on_tile(ship), walked = 0; u >= 0 && walked < UNIT_WALK_MAX;
             u = call_unit_next_on_tile(u), ++walked)
            call_message_add_icon(m, es_icons(), call_unit_icon(static_cast<u16>(u)), 0, 0);
        for (i16 s = 0; s < ds_read8(es_unit_at(ship, UNIT_HOLDS_USED)); ++s) {
            const i16 g = call_unit_cargo_type(ship, s);
            if (g >= 0)
                call_message_add_icon(m, es_icons(), static_cast<u16>(ES_ICON_GOODS + g), 0, 0);
        }
        // The stack returns to the port before the question is asked, so a refusal needs nothing
        // undone and sailing starts from the port tile.
        call_unit_stack_move_to(ship, es_tile(ES_PORT_TILE), es_tile(ES_PORT_TILE));
        if (call_message_run(m) == 1) {
            call_unit_sail_from_europe(ship);
            if (es_word(ES_FOCUS) == 2 && call_europe_count_dock_units() <= 0) es_set(ES_FOCUS, 0);
            // ES_SHIPS still counts the ship that has just left, because it is recounted only by
            // the redraw at the end. A value of 1 therefore means that the port is now empty.
            if (es_word(ES_FOCUS) == 1 && es_word(ES_SHIPS) <= 1) es_set(ES_FOCUS, 0);
            // Closes the screen when no sound ship is left. With 3 ships of which 2 are damaged, 3
            // - 2 = 1 was the one that sailed, so the loop ends.
            if (es_word(ES_SHIPS) - es_word(ES_DAMAGED) <= 1) es_set(ES_RUNNING, 0);
            restore = 0;
        }
    }
    es_set(ES_NEXT_ADVISOR, -1);
    set_orders(ship, restore);
    if (!far_is_null(m)) call_memory_free(m);
    call_europe_screen_draw();
}

// A non-zero flag withholds sailing and unloading, leaving choices 1 and 4. Sailing also needs an
// undamaged ship, and unloading at least one used hold.
void europe_screen_ship_options(i16 ship, u16 flag) {
    call_message_set_table_string(0, es_type_name(es_unit_type(ship)));
    stack_frame empty(2);
    ds_write8(empty.at(), 0);
    call_message_set_string(1, empty.far());
    option_box box;
    if (!box.open(ES_SECTION_SHIPCLICK, ES_SECTION_SHIPOPTIONS, ship)) {
        box.close();
        call_europe_screen_redraw();
        return;
    }
    const bool carries = ds_read8(es_unit_at(ship, UNIT_HOLDS_USED)) != 0;
    box.line(1, true);
    box.line(2, flag == 0 && !es_damaged(ship));
    box.line(3, flag == 0 && carries);
    box.line(4, true);
    switch (box.run()) {
    case 1:
        call_unit_bring_to_front(ship);
        // The ship is now first in the stack, so both positions must become 0 to keep pointing at
        // it.
        es_set(ES_SHIP_CURSOR, 0);
        es_set(ES_SELECTED_SHIP, 0);
        break;
    case 2: call_europe_ship_set_sail(es_word(ES_SELECTED_SHIP)); break;
    case 3:
        // Going from the last used hold down to 0 keeps the remaining hold numbers valid if the
        // holds above close up after a sale. Boycotted goods stay aboard, and a non-zero result
        // from a sale ends the unloading.
        for (i16 s = static_cast<i16>(ds_read8(es_unit_at(ship, UNIT_HOLDS_USED)) - 1); s >= 0;
             --s) {
            const i16 g = call_unit_cargo_type(ship, s);
            if (g < 0) continue;
            if (call_european_market_boycotted(g) != 0) {
                if (s == 0) call_message_show_with_advisor(ES_SECTION_SOMEBOYCOTT, ADVISOR);
                continue;
            }
            if (call_europe_sell_goods(ship, g, 0) != 0) break;
        }
        break;
    default: break;
    }
    call_europe_screen_redraw();
}

void europe_screen_click_dock_units() {
    const i16 units = es_word(ES_DOCK_UNITS);
    i16 i = 0;
    for (; i < units; ++i) {
        stack_frame r(10);
        if (call_europe_dock_unit_slot_position(i, 233, r.at(0), r.at(2), r.at(4), r.at(6),
                                                r.at(8)) != 0)
            continue;
        if (mouse_in(word_at(r.at(2)), word_at(r.at(4)), word_at(r.at(6)), word_at(r.at(8)))) break;
    }
    if (i >= units || !es_active()) return;
    es_set(ES_FOCUS, 2);
    es_set(ES_DOCK_SLOT, i);
    if (es_pressed()) call_europe_screen_describe_dock_unit();
    // The release must fall inside the dock area as well as on a unit's slot before a box or a
    // page is opened.
    if (es_released() && mouse_in(224, 120, 96, 59)) {
        if (es_right()) {
            if (units > 0)
                call_europe_screen_show_unit_pedia(
                    call_europe_nth_dock_unit(es_word(ES_DOCK_SLOT)));
        } else {
            call_europe_screen_dock_unit_options();
        }
    }
}

void europe_screen_describe_dock_unit() {
    const i16 u = call_europe_nth_dock_unit(es_word(ES_DOCK_SLOT));
    call_status_hide(0);
    if (u >= 0) {
        call_status_append_table_string(es_label(NAMES_NATIONALITY, static_cast<u16>(es_power())));
        call_status_append_table_string(es_type_name(es_unit_type(u)));
        const u8 specialty = ds_read8(es_unit_at(u, UNIT_SPECIALTY));
        // The specialty is used as an index into the job records, so the none value and numbers
        // from JOBS upwards are kept out.
        if (call_unit_job(u) >= 0 && specialty != UNIT_SPECIALTY_NONE && specialty < JOBS) {
            // Each piece keeps its blank: "( Expert Farmer )".
            call_status_append(far_make(DATA_SEGMENT, ES_DOCK_OPEN));
            call_status_append_table_string(
                ds_read16(static_cast<u16>(NAMES_JOB_RECORDS + NAMES_JOB_RECORD_SIZE * specialty)));
            call_status_append(far_make(DATA_SEGMENT, ES_DOCK_CLOSE));
        }
    }
    call_status_show_and_draw(1, es_button_held() ? 0 : 120);
}

void europe_screen_dock_unit_options() {
    const i16 u = call_europe_nth_dock_unit(es_word(ES_DOCK_SLOT));
    if (u < 0) return;
    const u8 t = static_cast<u8>(es_unit_type(u));
    const u8 o = orders_of(u);
    const u8 p = ds_read8(es_unit_at(u, UNIT_SPECIALTY));
    auto buy = [](u16 g) {
        return static_cast<i16>(call_european_market_buy_price(static_cast<i16>(g)));
    };
    auto sell = [](u16 g) {
        return static_cast<i16>(call_european_market_sell_price(static_cast<i16>(g)));
    };
    // Equipment changes hands in fixed lots of 50 muskets, 100 tools and 50 horses. At a price of
    // 3, muskets cost 150 gold. The texts show the sale value when the unit already carries the
    // goods and the cost when it does not.
    const i32 muskets_buy = 50 * buy(MUSKETS), muskets_sell = 50 * sell(MUSKETS);
    const i32 tools_buy = 100 * buy(TOOLS), tools_sell = 100 * sell(TOOLS);
    const i32 horses_buy = 50 * buy(HORSES), horses_sell = 50 * sell(HORSES);
    const bool soldier = t == SOLDIERS || t == DRAGOONS;
    call_message_set_number(0, static_cast<u32>(soldier ? muskets_sell : muskets_buy));
    call_message_set_number(1, static_cast<u32>(t == PIONEERS ? tools_sell : tools_buy));
    call_message_set_number(
        2, static_cast<u32>(t == DRAGOONS || t == SCOUTS ? horses_sell : horses_buy));
    option_box box;
    if (!box.open(ES_SECTION_EUROPEARM, ES_SECTION_ARMOPTIONS, u)) {
        box.close();
        return;
    }
    const i32 gold = call_selected_nation_gold();
    const bool muskets_ok = call_european_market_boycotted(MUSKETS) == 0;
    const bool tools_ok = call_european_market_boycotted(TOOLS) == 0;
    const bool horses_ok = call_european_market_boycotted(HORSES) == 0;
    box.line(1, o == 1);
    box.line(2, o != 1);
    box.line(3, es_word(ES_DOCK_SLOT) > 0);
    // Arms that cost too much are still listed but disabled: 150 gold of muskets with 120 in hand
    // cannot be chosen. A boycott or an unsuitable unit removes the line altogether.
    box.line(4, (t == COLONISTS || t == SCOUTS) && p != CONVERT && muskets_ok, muskets_buy > gold);
    box.line(5, soldier && muskets_ok);
    box.line(6, t == COLONISTS && p != CONVERT && tools_ok, tools_buy > gold);
    box.line(7, t == PIONEERS && tools_ok);
    box.line(8, (t == COLONISTS || t == SOLDIERS) && p != CONVERT && horses_ok, horses_buy > gold);
    box.line(9, (t == DRAGOONS || t == SCOUTS) && horses_ok);
    box.line(10, t == COLONISTS && p != CONVERT);
    box.line(11, t == MISSIONARIES && p != JESUIT);
    box.line(12, true);
    auto gain = [&](i32 sum) { call_nation_add_gold(es_power(), sum); };
    // Reads the gold afresh and works on the selected nation, whereas gain names the power.
    // Neither touches the market, so each trade below also records its lot there.
    auto spend = [&](i32 sum) { call_selected_nation_set_gold(call_selected_nation_gold() - sum); };
    switch (box.run()) {
    case 1: set_orders(u, 0); break;
    case 2: set_orders(u, 1); break;
    case 3:
        call_unit_bring_to_front(u);
        // The unit now stands first on the docks, so the slot follows it to 0.
        es_set(ES_DOCK_SLOT, 0);
        break;
    case 4:
        call_sound_command(SOUND_MUSKETS);
        // Muskets and horses combine: a scout who gets muskets becomes a dragoon, a colonist
        // becomes a soldier. Only the type byte changes, so the specialty is kept.
        set_type(u, t == SCOUTS ? DRAGOONS : SOLDIERS);
        spend(muskets_buy);
        call_european_market_record_purchase(MUSKETS, 50);
        break;
    case 5:
        // The reverse of choice 4: a dragoon who sells the muskets keeps the horses and becomes a
        // scout, while a soldier goes back to colonist.
        set_type(u, t == DRAGOONS ? SCOUTS : COLONISTS);
        gain(muskets_sell);
        call_european_market_record_sale(MUSKETS, 50);
        break;
    case 6:
        set_type(u, PIONEERS);
        // The tools bought are stored in the unit itself, so the type and this byte must be set
        // together.
        ds_write8(es_unit_at(u, UNIT_TOOLS), 100);
        spend(tools_buy);
        call_european_market_record_purchase(TOOLS, 100);
        break;
    case 7:
        set_type(u, COLONISTS);
        gain(tools_sell);
        call_european_market_record_sale(TOOLS, 100);
        break;
    case 8:
        set_type(u, t == SOLDIERS ? DRAGOONS : SCOUTS);
        call_sound_command(SOUND_HORSES);
        call_european_market_record_purchase(HORSES, 50);
        spend(horses_buy);
        break;
    case 9:
        set_type(u, t == DRAGOONS ? SOLDIERS : COLONISTS);
        gain(horses_sell);
        call_european_market_record_sale(HORSES, 50);
        break;
    case 10:
        set_type(u, MISSIONARIES);
        call_sound_command(SOUND_ORDAIN);
        break;
    case 11: set_type(u, COLONISTS); break;
    default: break;
    }
}

void europe_screen_click_buttons() {
    if (!es_active()) return;
    // Buttons are 11 pixels high from y 89, and the clamp to 0-32 limits the result to 0-2. At y
    // 105 the offset is 16, which gives button 1.
    const i16 b =
        static_cast<i16>(std::clamp<i16>(static_cast<i16>(es_mouse_y() - 89), 0, 32) / 11);
    // The buttons are redrawn on a press, on a release, or when the pointer slides to another one,
    // not on each step of a held button.
    if (es_pressed() || es_released() || b != es_word(ES_PRESSED_BUTTON)) {
        es_set(ES_PRESSED_BUTTON, b);
        call_europe_screen_draw_buttons(1);
    }
    // Because of the clamp, b names a button even when the pointer is outside, so the rectangle is
    // tested here and letting go elsewhere cancels the command.
    if (!es_released() || !mouse_in(281, 89, 37, 32)) return;
    switch (b) {
    case 0: call_europe_recruit(0, 0); break;
    case 1: call_europe_purchase(); break;
    case 2: call_europe_train(); break;
    default: break;
    }
}
