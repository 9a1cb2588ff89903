// Visits to foreign colonies (colony_visit.h).
#include "colony_visit.h"

#include "colony_record.h"
#include "diplomacy_texts.h"
#include "game_header.h"
#include "message.h"
#include "message_show.h"
#include "names.h"
#include "nation.h"
#include "unit.h"

#include "glue_building.h"
#include "glue_colony_screen.h"
#include "glue_colony_table.h"
#include "glue_colony_visit.h"
#include "glue_contacts.h"
#include "glue_map_view_draw.h"
#include "glue_memory.h"
#include "glue_message.h"
#include "glue_message_dialog.h"
#include "glue_message_show.h"
#include "glue_message_text.h"
#include "glue_nation.h"
#include "glue_negotiation.h"
#include "glue_path_local.h"
#include "glue_random.h"
#include "glue_text_build.h"
#include "glue_unit_cargo.h"
#include "glue_unit_query.h"
#include "glue_unit_table.h"

namespace {

// A unit's entry into a foreign colony becomes a scout's visit or a cargo trade.
// unit_enter_foreign_colony selects the colony first, because the two visit routines take only the
// unit and read the colony from that shared selection. A result of 0 leaves the unit's moves
// alone; a nonzero one uses them up unless the unit was lost on the way. Both visits end at once
// for a nation that no human plays. Message slots are filled just before the text that shows them.
constexpr u8 SCOUT = 5;
constexpr u8 SEASONED_SCOUT = 22;
constexpr u16 FATHER_FREE_TRADE = 4;
constexpr u16 HORSES = 8;
constexpr u16 MUSKETS = 15;
constexpr u16 GOODS = 16;
constexpr u16 SELL_PRICES = 0x84BC;
constexpr u16 SPYING = 0x0B98;       // word: a spied colony's screen is open
constexpr u16 SPYING_MARK = 0x0337;  // byte
constexpr u16 CANCEL_LABEL = 0x2DFA; // string-table index of the cancel label
constexpr u16 ANSWER_CANCEL = 99;
constexpr u16 ADVISOR_SCOUT = 3;
constexpr u16 ADVISOR_WAR = 1;
constexpr u16 HOLD_TEXT = 48;

bool human_power(i16 n) {
    return n >= 0 && n < 4 && player_controller(static_cast<u16>(n)) == 0;
}
bool declared() {
    return (game_header_state_flags() & STATE_FLAG_INDEPENDENCE) != 0;
}
i16 selected_colony() {
    return static_cast<i16>(ds_read16(SELECTED_COLONY_INDEX));
}
// Each nation has a row of 16 bytes, one per good: nation 2, good 8 is read at 84BCh + 32 + 8 =
// 84E4h.
u8 sell_price(u16 n, u16 good) {
    return ds_read8(static_cast<u16>(SELL_PRICES + 16 * n + good));
}
u16 cargo_name(u16 good) {
    return ds_read16(static_cast<u16>(NAMES_GOODS + 2 * good));
}
void set_colony_name(u16 slot, i16 c) {
    call_message_set_string(slot, far_make(cpu.DS, colony_name_offset(static_cast<u16>(c))));
}

// The hold offered: the only one, or the player's choice; -1 ends the visit.
i16 choose_hold(i16 u, i16 owner) {
    const u16 holds = unit_holds_used(static_cast<u16>(u));
    if (holds == 0) {
        call_message_show_with_european(VISIT_TEXT_TRADENOCARGO, static_cast<u16>(owner));
        return -1;
    }
    // With a single hold in use there is nothing to ask, so hold 0 is offered without a message.
    if (holds == 1) return 0;
    const far_pointer m = call_message_load(VISIT_TEXT_TRADEWHICH, MESSAGE_FILE_GAME, 0);
    if (far_is_null(m)) return -1;
    {
        stack_frame frame(HOLD_TEXT);
        const u16 text = frame.at();
        for (u16 k = 0; k < holds; ++k) {
            ds_write8(text, 0);
            call_text_append_number(far_make(cpu.DS, text),
                                    call_unit_cargo_amount(u, static_cast<i16>(k)));
            call_text_append_space(text);
            call_text_append_table_string(
                text, cargo_name(static_cast<u16>(call_unit_cargo_type(u, static_cast<i16>(k)))));
            // Each answer is the hold's number plus one, which keeps hold 0 apart from the answer
            // 0 that ends the visit; the return below takes the one off again.
            call_message_add_element(m, far_make(cpu.DS, text), static_cast<u16>(k + 1));
        }
        ds_write8(text, 0);
        call_text_append_table_string(text, ds_read16(CANCEL_LABEL));
        call_message_add_element(m, far_make(cpu.DS, text), ANSWER_CANCEL);
    }
    const i16 answer = static_cast<i16>(call_message_run(m));
    // The message is freed before the answer is judged, so ending the visit releases it too.
    call_memory_free(m);
    // Escape (-1) ends the visit as 0 and the cancel label do.
    if (answer <= 0 || answer == ANSWER_CANCEL || answer > static_cast<i16>(holds)) return -1;
    return static_cast<i16>(answer - 1);
}

} // namespace

u16 unit_enter_foreign_colony(i16 unit, i16 colony) {
    // The count is taken before the visit so that the loss of the unit can be noticed afterwards.
    const i16 count = game_header_unit_count();
    call_colony_select(colony);
    const u8 type = unit_type(static_cast<u16>(unit));
    u16 result = 0;
    if (type == SCOUT) {
        result = call_unit_scout_colony(unit);
    } else if (unit_type_record_holds(type) > 0) {
        call_unit_trade_with_colony(unit);
        result = 1;
    }
    // A changed count means the visit deleted the unit. Its index may then stand for another unit
    // or none, so nothing below may use it.
    if (game_header_unit_count() != count) return result;
    if (declared() && result == 0) {
        const i16 owner = colony_nation(static_cast<u16>(colony));
        const i16 n = unit_nation(static_cast<u16>(unit));
        // After the declaration, a human player's unit that has no visit to make is stopped with a
        // message, unless the colony belongs to another human player or to the tory nation. In
        // those cases 0 goes back and the moves are kept.
        if (human_power(owner) || owner == game_header_tory_nation() || n >= 4 ||
            player_controller(static_cast<u16>(n)) != 0)
            return 0;
        call_message_show_game_text(VISIT_TEXT_NOWARSDURINGREV);
        result = 1;
    }
    if (result == 0) return 0;
    call_unit_use_up_moves(unit);
    return result;
}

u16 unit_scout_colony(i16 unit) {
    const u16 u = static_cast<u16>(unit);
    const i16 n = unit_nation(u);
    if (!human_power(n)) return 0;
    const i16 c = selected_colony();
    const u16 cu = static_cast<u16>(c);
    const i16 owner = colony_nation(cu);
    set_colony_name(0, c);
    const i16 answer =
        static_cast<i16>(call_message_show_with_advisor(VISIT_TEXT_SCOUTCOLONY, ADVISOR_SCOUT));
    // Answer 3 declines the visit; returning 0 lets unit_enter_foreign_colony treat it as no visit
    // at all.
    if (answer == 3) return 0;
    if (answer == 1) {
        if (declared()) {
            call_message_show_with_advisor(VISIT_TEXT_NOMAYORSDURINGREV, ADVISOR_WAR);
        } else {
            const u16 direction =
                call_direction_from_delta(static_cast<i16>(colony_x(cu) - unit_x(u)),
                                          static_cast<i16>(colony_y(cu) - unit_y(u)));
            call_nations_negotiate(n, owner, unit, static_cast<i16>(direction), 1);
        }
    } else if (answer < 3) {
        // The scout gets in when a draw from 1 to 36 is above w. Building level 1 gives w = 14, so
        // 22 of the 36 draws succeed; a seasoned scout halves w to 7, and 29 succeed.
        i16 w = static_cast<i16>(2 * call_selected_colony_building_level(0) + 12);
        if (unit_specialty(u) == SEASONED_SCOUT) w = static_cast<i16>(w >> 1);
        // The difficulty is added after the halving, so it weighs fully on a seasoned scout:
        // difficulty 2 changes nothing, 0 lowers w by 2 and 4 raises it by 2.
        if (human_power(game_header_current_nation()))
            w = static_cast<i16>(w + game_header_difficulty() - 2);
        call_random_reseed();
        const i16 r = static_cast<i16>(call_random_between(1, 36));
        if (r > w) {
            // The word must be set before the colony screen runs and cleared when it returns, as
            // it marks that screen as a spied one.
            ds_write16(SPYING, 1);
            ds_write8(SPYING_MARK, 1);
            call_colony_screen_run(cu);
            ds_write16(SPYING, 0);
        } else {
            set_colony_name(1, c);
            call_message_set_number(0, 100);
            call_message_set_table_string(0, call_nation_adjective(owner));
            call_message_show_with_advisor(VISIT_TEXT_LOSTOURSCOUTS, ADVISOR_SCOUT);
            // The colony gains the lost scout's 100 horses. Deleting the unit changes the unit
            // count, which is how unit_enter_foreign_colony learns of the loss.
            call_selected_colony_add_word(HORSES, 100);
            call_unit_delete(unit);
            call_map_view_redraw(1);
        }
    }
    return 1;
}

void unit_trade_with_colony(i16 unit) {
    const u16 u = static_cast<u16>(unit);
    const i16 p = unit_nation(u);
    if (!human_power(p)) return;
    const i16 c = selected_colony();
    const i16 f = colony_nation(static_cast<u16>(c));
    const u16 uf = static_cast<u16>(f);
    // Trade needs a treaty first and then the founding father; each refusal shows its own text,
    // and the cargo is untouched.
    if (!(call_nation_relation(p, f) & RELATION_TREATY)) {
        call_message_show_game_text(VISIT_TEXT_TRADEATWAR);
        return;
    }
    if (!call_nation_has_founding_father(p, FATHER_FREE_TRADE)) {
        call_message_set_great_text(0, VISIT_TEXT_LEADER2, uf);
        call_message_show_with_european(VISIT_TEXT_TRADEMERCANTILISM, uf);
        return;
    }
    const i16 hold = choose_hold(unit, f);
    if (hold < 0) return;
    const u16 g = static_cast<u16>(call_unit_cargo_type(unit, hold));
    const i16 m = static_cast<i16>(call_unit_cargo_amount(unit, hold));
    // v is the cargo's full value at the foreign nation's price, and o is what remains after that
    // nation's tax. 50 units at 4 give v = 200, and a tax of 10 leaves o = 180.
    const i16 v = static_cast<i16>(m * sell_price(uf, g));
    i16 o = static_cast<i16>(v - static_cast<i16>(v * nation_tax_rate(uf)) / 100);
    const i16 difficulty = game_header_difficulty();
    const bool rebels = declared();
    const i16 intervention = game_header_intervention_nation();
    i16 d;
    // d is the deduction from o and is negative or zero. The intervening nation takes a fixed
    // difficulty + 5 percent: at difficulty 2, 7 percent of 180 makes d = -12.
    if (rebels && f == intervention) {
        d = static_cast<i16>(-static_cast<i16>(o * (difficulty + 5)) / 100);
    } else {
        // Frozen relations halve the offer before the random cut, but only before the declaration.
        // The cut runs from 10 to 12 x difficulty + 12 percent, so 10 to 36 at difficulty 2.
        if (!rebels && (call_nation_relation(p, f) & RELATION_FROZEN)) o = static_cast<i16>(o >> 1);
        const i16 cut =
            static_cast<i16>(call_random_between(10, static_cast<u16>(12 * difficulty + 12)));
        d = static_cast<i16>(-static_cast<i16>(o * cut) / 100);
    }
    // The colony's counter-offer: the good worth most without passing the cargo's value.
    i16 best = -1;
    i16 best_t = 0;
    i16 best_n = 0;
    for (u16 j = 0; j < GOODS; ++j) {
        if (j == g) continue;
        // Before the declaration these four goods are never offered in exchange.
        if (!rebels && (j == 0 || j == 5 || j == 14 || j == MUSKETS)) continue;
        const i16 have = call_selected_colony_word(static_cast<i16>(j));
        i16 n = have < 100 ? have : 100;
        // For muskets or horses the rebels are offered amounts that need not be in the colony's
        // stock: 100 units from the intervening nation, at least 50 from others.
        if (rebels && (g == MUSKETS || g == HORSES)) {
            if (f == intervention)
                n = 100;
            else if (n < 50)
                n = 50;
        }
        const i16 price = sell_price(uf, j);
        i16 t = static_cast<i16>(n * price);
        // The amount shrinks one unit at a time until its value fits within v. With v = 200, 70
        // units at 5 are worth 350 and come down to 40 units worth 200.
        while (t > v && n > 0) {
            t = static_cast<i16>(t - price);
            --n;
        }
        // The comparison is strict, so of two goods with equal value the lower-numbered one is
        // kept. A good whose amount fell to 0 is no offer.
        if (n > 0 && (best < 0 || t > best_t)) {
            best = static_cast<i16>(j);
            best_t = t;
            best_n = n;
        }
    }
    // Without a good to offer in exchange the whole trade ends here, and no gold is offered
    // either.
    if (best < 0) {
        call_message_set_table_string(0, cargo_name(g));
        call_message_set_number(0, static_cast<u32>(static_cast<i32>(m)));
        call_message_show_with_european(VISIT_TEXT_TRADENOWANT, uf);
        return;
    }
    // Slot 1 holds the unit's cargo, slot 0 the good offered for it and number 2 the gold.
    call_message_set_table_string(1, cargo_name(g));
    call_message_set_number(1, static_cast<u32>(static_cast<i32>(m)));
    call_message_set_table_string(0, cargo_name(static_cast<u16>(best)));
    call_message_set_number(0, static_cast<u32>(static_cast<i32>(best_n)));
    // d is already negative, so adding it lowers the offer: 180 with d = -12 pays 168. Small
    // cargoes still bring at least 1 gold.
    i16 payment = static_cast<i16>(o + d);
    if (payment < 1) payment = 1;
    call_message_set_number(2, static_cast<u32>(static_cast<i32>(payment)));
    const i16 answer = static_cast<i16>(call_message_show_with_european(VISIT_TEXT_TRADEWITH, uf));
    // Escape (-1) keeps the cargo, as answers above 2 do.
    if (answer > 2 || answer < 0) return;
    if (answer == 1) {
        // The exchanged good takes over the same hold, so no free hold is needed.
        call_unit_set_cargo_type(unit, hold, static_cast<u16>(best));
        call_unit_set_cargo_amount(unit, hold, static_cast<u16>(best_n));
    } else {
        call_unit_unload_hold(unit, hold);
        // The gold keeps to the treasury's range (the game adds it without a limit).
        call_nation_add_gold(p, payment);
    }
    // Both kinds of deal deliver the cargo to the colony. The hold has changed by now, so the good
    // and amount read before the offer are used.
    call_selected_colony_add_word(static_cast<i16>(g), m);
}
