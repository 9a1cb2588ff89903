// Immigration and a power's turn in Europe (see immigration.h).
#include "immigration.h"

#include "colony_record.h"
#include "game_header.h"
#include "glue_colonist.h"
#include "glue_europe_draw.h"
#include "glue_europe_training.h"
#include "glue_immigration.h"
#include "glue_keyboard.h"
#include "glue_king.h"
#include "glue_market.h"
#include "glue_memory.h"
#include "glue_message.h"
#include "glue_message_dialog.h"
#include "glue_message_show.h"
#include "glue_message_text.h"
#include "glue_nation.h"
#include "glue_pedia_pages.h"
#include "glue_random.h"
#include "glue_sound_music.h"
#include "glue_text_file.h"
#include "glue_unit_query.h"
#include "glue_unit_stack.h"
#include "glue_unit_table.h"
#include "message.h"
#include "message_show.h"
#include "names.h"
#include "nation.h"
#include "unit.h"

#include <cstdio>

namespace {

constexpr u8 FLAG_TURN_IN_EUROPE = 0x20;
// nation_europe_turn sets this for every power, not only the one that received the immigrant.
// While it is clear, nation_crosses_needed charges nothing for colonists standing in Europe.
constexpr u8 FLAG_IMMIGRANT_CAME = 0x40;
constexpr u8 STATE_INDEPENDENCE = 0x01;
constexpr u8 STATE_TUTORIAL = 0x80;
constexpr u8 ADVICE_FIRST_IMMIGRANT = 0x01;
constexpr u16 ADVICE_FLAGS2 = 0x5387;
constexpr u16 FATHER_IMMIGRANTS_CHOSEN = 20; // the father who lets the player choose
constexpr u8 SPECIALTY_SERVANT = 25;
constexpr u8 SPECIALTY_CONVICT = 26;
constexpr u16 NUMBER_SLOT_PRICE = 0;
// Serves twice in nation_crosses_needed: counts from here up are no longer doubled, and the result
// is cut to this figure, which keeps it within an i16.
constexpr u16 CROSSES_CAP = 4000;
constexpr u16 HOLD_LARGEST = 14; // unit_stack_total: the largest hold of a ship
constexpr u16 MUSIC_MOOD_GOOD = 2;
constexpr u16 MUSIC_OPTION = 0x00A2;
// The expert draw's 25 candidates: the farmers', fishermen's, lumberjacks', ore miners' and
// scouts' trades twice, the carpenters' three times, the others once.
constexpr u8 EXPERT_DRAW[25] = {0,  8,  5,  0,  6,  5,  6,  7,  8,  9,  10, 11, 12,
                                13, 14, 15, 16, 17, 13, 22, 20, 21, 22, 13, 24};

// The job row that names a waiting colonist: 28 (none) and a byte past the table (an older or
// damaged saved game) take the free colonist's.
u16 shown_specialty(u8 s) {
    return job_row_of_specialty(s);
}

// The name table has 8 bytes a row and its first word is a string id, which is resolved to a far
// pointer. The specialty goes through shown_specialty first, so an odd byte from a saved game
// cannot index past the table.
far_pointer specialty_name(u8 s) {
    return call_string_table_entry_far(
        ds_read16(static_cast<u16>(IMMIGRATION_JOB_NAMES + 8 * shown_specialty(s))));
}

// Guards the trade draw in europe_random_immigrant: with an expert in all three slots, the draw is
// given up and a free colonist comes instead.
bool all_waiting_are_experts(u16 n) {
    for (u16 slot = 0; slot < 3; ++slot)
        if (!call_specialty_is_expert(nation_waiting_colonist(n, slot))) return false;
    return true;
}

} // namespace

// Counts the colony population and the units of power n, then turns the sum into a threshold. The
// discounts at the end go by the selected power, not by n, so the caller selects n first, as
// nation_europe_turn does.
i16 nation_crosses_needed(i16 n, u16 gain_at) {
    i16 gain = 2;
    u16 count = 0;
    for (i16 c = 0; c < game_header_colony_count(); ++c)
        if (colony_nation(static_cast<u16>(c)) == static_cast<u8>(n))
            count = static_cast<u16>(count + colony_population(static_cast<u16>(c)));
    const bool came = (nation_flags(static_cast<u16>(n)) & FLAG_IMMIGRANT_CAME) != 0;
    for (i16 u = 0; u < game_header_unit_count(); ++u) {
        if (unit_nation(static_cast<u16>(u)) != n) continue;
        ++count;
        // The first colonist found in Europe wipes out the basic gain of 2 and costs 2; each
        // further one costs 2 more. One gives -2, three give -6.
        if (unit_x(static_cast<u16>(u)) == static_cast<u8>(UNIT_PLACE_EUROPE + n) &&
            call_unit_job(u) >= 0 && came)
            gain = static_cast<i16>((gain > 0 ? 0 : gain) - 2);
    }
    ds_write16(gain_at, static_cast<u16>(gain));
    // A count of 10 needs 2 * 10 + 8 = 28 crosses.
    u16 needed =
        count < CROSSES_CAP ? static_cast<u16>(2 * count + 8) : static_cast<u16>(count + 8);
    if (needed > CROSSES_CAP) needed = CROSSES_CAP;
    const i16 s = static_cast<i16>(nation_selected());
    // A computer power gets eighths off by difficulty: at difficulty 2, 28 becomes 28 * 6 / 8 =
    // 21. Power 0 then pays two thirds of its figure, so 21 becomes 14.
    if (!nation_is_human(s))
        needed = static_cast<u16>(static_cast<u16>(needed * (8 - game_header_difficulty())) >> 3);
    if (s == 0) needed = static_cast<u16>(static_cast<i16>(2 * needed) / 3);
    return static_cast<i16>(needed);
}

// With expert 0, three weighted draws come first and may return a convict, a servant or a free
// colonist; what passes them all, or starts with expert set, gets a trade from EXPERT_DRAW. The
// caller stores the result in a slot; here only the draw register changes.
u8 europe_random_immigrant(u16 expert) {
    const u16 n = nation_selected();
    if (expert == 0) {
        // For a human d grows with difficulty, from 1 at difficulty 0 to 3 at difficulty 4. With d
        // = 3, draws of 1 to 3 pass each test, so the chance of a hit rises as the range shrinks
        // from 15 to 10 to 8.
        const u16 d = nation_is_human(static_cast<i16>(n))
                          ? static_cast<u16>((game_header_difficulty() + 3) / 2)
                          : 2;
        const bool father =
            call_nation_has_founding_father(static_cast<i16>(n), FATHER_IMMIGRANTS_CHOSEN) != 0;
        if (d >= call_random_between(1, 15))
            return father ? SPECIALTY_FREE_COLONIST : SPECIALTY_CONVICT;
        if (d >= call_random_between(1, 10))
            return father ? SPECIALTY_FREE_COLONIST : SPECIALTY_SERVANT;
        if (d >= call_random_between(1, 8)) return SPECIALTY_FREE_COLONIST;
    }
    // A trade that already waits in a slot is drawn again. The colonist about to leave still holds
    // his slot at this point, so his trade is avoided too. After 100 repeats the next candidate is
    // taken even as a duplicate, which ends the loop.
    for (u16 attempt = 0;; ++attempt) {
        if (all_waiting_are_experts(n)) return SPECIALTY_FREE_COLONIST;
        u16 k;
        do {
            const u8 before = nation_immigrant_state(n);
            u8 next = static_cast<u8>(call_lfsr_step(nation_field(n, NATION_IMMIGRANT_STATE), 20));
            // Five bits give 0 to 31 but there are 25 candidates, so 25 to 31 step the register
            // again. A state of 30 with offset 5 gives 35 & 31 = 3, the fourth entry.
            k = static_cast<u16>((next + nation_immigrant_offset(n)) & 31);
            // The step reads the register as a word with the offset byte above it, so an odd
            // offset shifts a one into bit 7 each time, and the register can settle on a state
            // that steps to itself (E7h; 0 from a damaged save). Where such a state draws no
            // trade (k above 24) the draw would repeat it for ever and the game would hang;
            // the register steps once on its own byte instead (0 restarts at 1).
            if (next == before && k > 24) {
                next = static_cast<u8>((before >> 1) ^ ((before & 1) ? 20 : 0));
                if (next == 0) next = 1;
                k = static_cast<u16>((next + nation_immigrant_offset(n)) & 31);
            }
            // Stored on rejected draws too, so that the next pass goes on from the new state.
            nation_set_immigrant_state(n, next);
        } while (k > 24);
        const u8 candidate = EXPERT_DRAW[k];
        if (attempt == 100) return candidate;
        if (candidate != nation_waiting_colonist(n, 2) &&
            candidate != nation_waiting_colonist(n, 1) &&
            candidate != nation_waiting_colonist(n, 0))
            return candidate;
    }
}

// Shows the three waiting colonists, makes the chosen one a unit and refills his slot. The loop
// repeats only after a look at the pedia; the price is worked out once before it and holds for
// each showing.
void europe_recruit(u16 from_rumour, u16 free_by_crosses) {
    const u16 n = nation_selected();
    const bool paid = from_rumour == 0 && free_by_crosses == 0;
    i32 price = 0;
    if (paid) {
        // Each recruit already bought and each difficulty level adds 20 to the full price. The
        // part that crosses can take off is all but 100 up to s = 17 and four fifths from 18 on;
        // at 18 the price is 500 and both rules give 400, so there is no jump.
        const i32 s = nation_recruits_bought(n) + game_header_difficulty();
        const i32 p0 = 140 + 20 * s;
        const i32 cut = s < 18 ? p0 - 100 : p0 - p0 / 5;
        // With s = 2, 10 crosses and 19 needed: 180 - 80 * 10 / 20 = 140. The added 1 keeps the
        // divisor from being zero when no threshold is stored yet.
        price = p0 - cut * nation_crosses(n) / (nation_crosses_needed_field(n) + 1);
        if (price < 11) price = 10;
        call_message_set_number(NUMBER_SLOT_PRICE, static_cast<u32>(price));
    }
    for (;;) {
        u16 section = IMMIGRATION_TEXT_RECRUIT;
        u16 portrait = 2;
        if (from_rumour) {
            section = IMMIGRATION_TEXT_LOSTCITY0;
            portrait = 3;
        } else if (free_by_crosses) {
            section = IMMIGRATION_TEXT_RECRUITCHOOSE;
            portrait = 4;
            call_message_set_table_string(0, ds_read16(static_cast<u16>(NAMES_HOME_PORT + 2 * n)));
        }
        ds_write16(MESSAGE_ADVISOR_PORTRAIT, portrait);
        const far_pointer box = call_message_load(section, MESSAGE_FILE_GAME, 0);
        if (!box) {
            ds_write16(MESSAGE_ADVISOR_PORTRAIT, 0xFFFF);
            return;
        }
        if (paid) {
            // "(None)": the MISC label in parentheses, built on the stack.
            message_stack_buffer text(40);
            const far_pointer label = call_string_table_entry_far(names_misc_label(3));
            ds_write8(text.at, '(');
            const u16 length =
                message_far_copy(far_make(cpu.SS, static_cast<u16>(text.at + 1)), label, 36);
            ds_write8(static_cast<u16>(text.at + 1 + length), ')');
            ds_write8(static_cast<u16>(text.at + 2 + length), 0);
            call_message_add_element(box, text.far(), 0);
        }
        // Element ids are slot + 1 because 0 belongs to "(None)"; the answer is shifted back
        // below.
        for (u16 slot = 0; slot < 3; ++slot)
            call_message_add_element(box, specialty_name(nation_waiting_colonist(n, slot)),
                                     static_cast<u16>(slot + 1));
        // One price holds for all three, so they are greyed out together and "(None)" stays open.
        if (paid && nation_gold_field(n) < price)
            for (u16 id = 1; id <= 3; ++id) call_message_element_set_disabled(box, id, 1);
        // A computer power never runs the box and takes the middle slot.
        i16 slot = 1;
        bool asked_pedia = false;
        if (nation_is_human(static_cast<i16>(n))) {
            ds_write16(MESSAGE_HELP_ALLOWED, 1);
            ds_write16(MESSAGE_HELP_REQUESTED, 0);
            slot = static_cast<i16>(static_cast<i16>(call_message_run(box)) - 1);
            asked_pedia = ds_read16(MESSAGE_HELP_REQUESTED) != 0;
        }
        // "(None)" gives -1 and lands here with nothing changed.
        if (slot < 0 || slot > 2) {
            ds_write16(MESSAGE_ADVISOR_PORTRAIT, 0xFFFF);
            call_memory_free(box);
            return;
        }
        const u8 specialty = nation_waiting_colonist(n, static_cast<u16>(slot));
        if (asked_pedia) {
            // The box is freed before the pedia page opens, since the next pass loads a new one.
            call_memory_free(box);
            call_pedia_show_job(shown_specialty(specialty));
            call_europe_screen_reload();
            continue;
        }
        // The unit is made first: when the table is full the crosses, the gold and the
        // waiting colonist stay as they were (a mend: the crosses were cleared before).
        const i16 unit = call_europe_create_unit(specialty);
        if (unit >= 0) {
            // A colonist from a rumour leaves the crosses alone; a paid one uses them up just as a
            // free one does. The price is 0 unless paid, so the gold line needs no test.
            if (!from_rumour) nation_set_crosses(n, 0);
            nation_set_gold_field(n, nation_gold_field(n) - price);
            nation_set_waiting_colonist(n, static_cast<u16>(slot), call_europe_random_immigrant(0));
            if (paid) {
                // Clamped before adding, so the count stops at 180: 179 and 180 both give 180.
                const u8 bought = nation_recruits_bought(n);
                nation_set_recruits_bought(n, static_cast<u8>((bought < IMMIGRATION_RECRUITS_MAX - 1
                                                                   ? bought
                                                                   : IMMIGRATION_RECRUITS_MAX - 1) +
                                                              1));
                call_europe_count_dock_units();
                call_europe_screen_redraw();
            }
        }
        ds_write16(MESSAGE_ADVISOR_PORTRAIT, 0xFFFF);
        call_memory_free(box);
        return;
    }
}

// Runs the market, the crosses, the immigrant and the king in that order; nothing happens once
// independence is declared. The power is selected first because the recruit and king functions
// work on the selected one.
void nation_europe_turn(i16 n) {
    if (game_header_state_flags() & STATE_INDEPENDENCE) return;
    call_european_nation_select(n);
    call_random_reseed();
    const u16 p = static_cast<u16>(n);
    nation_set_flags(p, static_cast<u8>(nation_flags(p) & ~FLAG_TURN_IN_EUROPE));
    call_european_market_adjust_prices(0, -1);
    const bool human = nation_is_human(n);
    {
        message_stack_buffer gain(2);
        // The threshold is stored as well as used here, because the price in europe_recruit
        // divides by it later.
        const i16 needed = call_nation_crosses_needed(n, gain.at);
        nation_set_crosses_needed_field(p, needed);
        // The gain can be negative with colonists waiting in Europe, so the sum stops at 0: 3
        // crosses and a gain of -4 leave 0.
        const i16 crosses =
            static_cast<i16>(nation_crosses(p) + static_cast<i16>(ds_read16(gain.at)));
        nation_set_crosses(p, crosses > 0 ? crosses : 0);
    }
    // The crosses must exceed the threshold; 28 of 28 is not yet enough.
    if (nation_crosses(p) > nation_crosses_needed_field(p)) {
        if (human) {
            call_music_set_next_mood(MUSIC_MOOD_GOOD);
            if (ds_read16(MUSIC_OPTION) == 0) call_music_change_mood(MUSIC_MOOD_GOOD);
        }
        // europe_recruit clears the crosses and refills the slot itself, so this branch does
        // neither.
        if (call_nation_has_founding_father(n, FATHER_IMMIGRANTS_CHOSEN)) {
            call_europe_recruit(0, 1);
        } else {
            const u16 slot = call_random_between(0, 2);
            const u8 specialty = nation_waiting_colonist(p, slot);
            // The replacement is drawn before the unit is made, as the game draws them, but
            // takes the slot only when the unit was made: with a full unit table the immigrant,
            // the crosses and the draw state stay (a mend: he was lost).
            const u8 state = nation_immigrant_state(p);
            // On turns divisible by four the weighted draw is skipped, so the replacement is a
            // trade, or a free colonist when three experts already wait.
            const u8 replacement =
                call_europe_random_immigrant((game_header_turn() & 3) == 0 ? 1 : 0);
            const i16 unit = call_europe_create_unit(specialty);
            if (unit < 0) {
                nation_set_immigrant_state(p, state);
            } else {
                nation_set_crosses(p, 0);
                nation_set_waiting_colonist(p, slot, replacement);
                call_unit_move_to_bottom_of_stack(unit);
                if (human) {
                    call_message_set_table_string(
                        0, ds_read16(static_cast<u16>(NAMES_HOME_PORT + 2 * p)));
                    const far_pointer name = specialty_name(specialty);
                    call_message_set_string(1, name);
                    call_message_show_with_advisor(IMMIGRATION_TEXT_UNREST, 4);
                    if ((game_header_state_flags() & STATE_TUTORIAL) &&
                        !(ds_read8(ADVICE_FLAGS2) & ADVICE_FIRST_IMMIGRANT)) {
                        call_message_show_with_advisor(IMMIGRATION_TEXT_TUTORIAL5, 0);
                        ds_write8(ADVICE_FLAGS2, static_cast<u8>(ds_read8(ADVICE_FLAGS2) |
                                                                 ADVICE_FIRST_IMMIGRANT));
                    }
                }
                for (u16 q = 0; q < NATION_COUNT; ++q)
                    nation_set_flags(q, static_cast<u8>(nation_flags(q) | FLAG_IMMIGRANT_CAME));
            }
        }
        if (human) {
            // The docks of power p lie at p - 20 in both coordinates, -19 for power 1. A ship with
            // a hold there asks for the Europe screen, whether or not the immigrant could be made.
            const i16 docks = static_cast<i16>(p) - 20;
            if (call_unit_stack_total(call_unit_stack_at(docks, docks), HOLD_LARGEST) != 0)
                ds_write16(IMMIGRATION_EUROPE_REQUEST, 1);
        }
    }
    // War is considered only when the tax event did not take place, so one turn does not bring
    // both.
    if (call_king_raise_tax() == 0) call_king_declare_war();
}
