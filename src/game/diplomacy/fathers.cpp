// Liberty bells and founding fathers (fathers.h).
#include "fathers.h"

#include "colony_record.h"
#include "diplomacy_texts.h"
#include "game_header.h"
#include "message.h"
#include "message_show.h"
#include "names.h"
#include "nation.h"
#include "tribe_record.h"
#include "unit.h"
#include "village_record.h"

#include "glue_building.h"
#include "glue_colonist.h"
#include "glue_colony_table.h"
#include "glue_congress.h"
#include "glue_explore.h"
#include "glue_fathers.h"
#include "glue_game_flow_needs.h"
#include "glue_independence_war.h"
#include "glue_map_view_draw.h"
#include "glue_memory.h"
#include "glue_message.h"
#include "glue_message_dialog.h"
#include "glue_message_show.h"
#include "glue_message_text.h"
#include "glue_nation.h"
#include "glue_pedia_pages.h"
#include "glue_random.h"
#include "glue_sound_music.h"
#include "glue_status_panel.h"
#include "glue_text_build.h"
#include "glue_tribe_relations.h"
#include "glue_unit_table.h"
#include "glue_village_table.h"

namespace {

constexpr u16 FIELDS = 5;
// One past the last real field. nation_category_with_most_fathers_left returns it for "no field
// left", and founding_father_independence_name uses it to index the sixth entry of the field
// names.
constexpr u16 FIELD_INDEPENDENCE = 5;
// Compared with "greater than", so the limit is passed only at the 25th father.
constexpr u16 FATHERS_PER_POWER_MAX = 24;
constexpr u16 LABEL_ADVISER = 0x2E88; // string-table index of "Adviser" (LABELS MISC 103)
constexpr u16 DIALOG_MARGIN = 8;
constexpr u16 MOOD_FATHERS = 3;
constexpr u16 ADVISOR_INTERVENTION = 1;
constexpr u16 OPTION_TEXT = 96;
constexpr u8 STATE_FLAG_INTERVENTION = 0x02;
constexpr u8 STATE_FLAG_ANNOUNCED = 0x04;
constexpr u8 FIRST_HOLDER_NONE = 0xFF;

// The fathers whose joining has an effect at once.
enum : u16 {
    FATHER_BOYCOTTS = 1,
    FATHER_COLONY_LANDS = 6,
    FATHER_STOCKADES = 9,
    FATHER_FRIGATE = 14,
    FATHER_NATIVE_PEACE = 16,
    FATHER_REBELS = 18,
    FATHER_RECRUITS = 20,
    FATHER_MISSIONS = 22,
    FATHER_CONVERTS = 24,
};
constexpr u8 FRIGATE = 17;
constexpr u8 COLONISTS = 0;
constexpr u8 SERVANT = 25;
constexpr u8 CRIMINAL = 26;
constexpr u8 CONVERT = 27;
constexpr u8 FREE_COLONIST = 28;
constexpr u8 MISSION_NONE = 0x80; // a mission byte below it names its power in the low nibble
constexpr u8 MISSION_STRONG = 0x10;
constexpr u16 TRIBES = 8;

// True when power p already has father f; both the counting and the drawing leave such fathers
// out.
bool holds(u16 p, u16 f) {
    return call_nation_has_founding_father(static_cast<i16>(p), static_cast<i16>(f)) != 0;
}
// The test for p above 3 comes first, so the controller is read only for the four powers.
bool computer_played(u16 p) {
    return p > 3 || player_controller(p) != 0;
}

// The candidate of field k drawn by the father weights of the era (one draw), or -1.
i16 draw_candidate(u16 p, u16 k, u16 era) {
    // The draw runs in two passes that must skip the same fathers: one adds up the weights, the
    // other walks through them. The sum must be above 0, which nation_choose_next_father ensures
    // by counting the field's available fathers first.
    u16 sum = 0;
    for (u16 f = 0; f < FOUNDING_FATHERS; ++f)
        if (founding_father_field(f) == k && !holds(p, f))
            sum = static_cast<u16>(sum + founding_father_weight(f, era));
    i16 t = static_cast<i16>(call_random_between(1, sum));
    for (u16 f = 0; f < FOUNDING_FATHERS; ++f) {
        if (founding_father_field(f) != k || holds(p, f)) continue;
        // Each weight is taken off the roll until it falls below 1. With weights 3, 0 and 5 a roll
        // of 3 gives the first father, while a roll of 4 leaves 1, then 1, then -4 and gives the
        // third. A father of weight 0 cannot be drawn, because the roll is still at least 1 when
        // his turn comes.
        t = static_cast<i16>(t - founding_father_weight(f, era));
        if (t < 1) return static_cast<i16>(f);
    }
    return -1;
}

// The human player's choice among the candidates: -1 when the dialog cannot be built.
i16 ask_for_father(const i16 (&candidate)[FIELDS]) {
    // Each pass loads, runs and frees a fresh dialog. At least one candidate must be 0 or more,
    // since no answer could end the loop otherwise.
    for (;;) {
        const far_pointer m = call_message_load(FATHERS_TEXT_WHICHFREEDOM, MESSAGE_FILE_GAME, 0);
        if (far_is_null(m)) return -1;
        message_set_word(m, MESSAGE_CHOICE_MARGIN, DIALOG_MARGIN);
        {
            stack_frame frame(OPTION_TEXT);
            const u16 text = frame.at();
            for (u16 k = 0; k < FIELDS; ++k) {
                if (candidate[k] < 0) continue;
                // One stack buffer serves all the options in turn, so it is emptied before each
                // text is built by appending.
                ds_write8(text, 0);
                call_text_append_table_string(text,
                                              founding_father_name(static_cast<u16>(candidate[k])));
                call_text_append_space(text);
                call_text_append_open_parenthesis(text);
                call_text_append_table_string(
                    text, ds_read16(static_cast<u16>(NAMES_FATHER_FIELDS + 2 * k)));
                call_text_append_space(text);
                call_text_append_table_string(text, ds_read16(LABEL_ADVISER));
                call_text_append_close_parenthesis(text);
                // The option number is the field plus 1, which keeps 0 free for "no answer".
                // Fields without a candidate leave a gap in the numbers, so an answer still leads
                // straight back to its field.
                call_message_add_element(m, far_make(cpu.DS, text), static_cast<u16>(k + 1));
            }
        }
        ds_write16(MESSAGE_HELP_ALLOWED, 1);
        const i16 answer = static_cast<i16>(call_message_run(m));
        // The dialog is freed before the answer is judged, because the paths below either return
        // or go round and load a new one.
        call_memory_free(m);
        // A cancelled box or an unknown number asks again: the player cannot leave without a
        // choice.
        if (answer <= 0 || answer > static_cast<i16>(FIELDS) || candidate[answer - 1] < 0) continue;
        const i16 chosen = candidate[answer - 1];
        // An answer given as a request for help opens that father's page instead of choosing him.
        // The screen is then redrawn and the question put again.
        if (ds_read16(MESSAGE_HELP_REQUESTED) != 0) {
            call_pedia_show_father(static_cast<u16>(chosen));
            call_screen_redraw_all();
            continue;
        }
        return chosen;
    }
}

// Runs last in a father's joining. Several cases change the selected colony, tribe or village; the
// caller restores only the colony. Fathers without a case have no effect here.
void apply_one_time_effect(u16 p, u16 f) {
    switch (f) {
    case FATHER_BOYCOTTS: nation_set_boycotts(p, 0); break;
    case FATHER_COLONY_LANDS:
        // There is no test of the owner: the surroundings of all colonies, foreign ones included,
        // are revealed to p.
        for (i16 c = 0; c < game_header_colony_count(); ++c) {
            call_colony_select(c);
            call_colony_reveal_area(c, static_cast<i16>(p));
        }
        break;
    case FATHER_STOCKADES:
        for (i16 c = 0; c < game_header_colony_count(); ++c) {
            // Only p's own colonies with three or more people get the building.
            if (colony_nation(static_cast<u16>(c)) != p ||
                colony_population(static_cast<u16>(c)) <= 2)
                continue;
            call_colony_select(c);
            call_selected_colony_set_building(0, 1);
        }
        break;
    case FATHER_FRIGATE: {
        // The ship starts off the map at (p - 24, p - 24), so power 2's stands at (-22, -22), and
        // has the power's arrival tile as its target. A negative index means that no unit could be
        // made, and the effect is then dropped.
        const i16 ship =
            call_unit_create(FRIGATE, p, static_cast<i16>(p - 24), static_cast<i16>(p - 24));
        if (ship >= 0) {
            const u16 u = static_cast<u16>(ship);
            unit_set_orders(u, 0);
            unit_set_target_x(u, nation_arrival_x(p));
            unit_set_target_y(u, nation_arrival_y(p));
            ds_write8(static_cast<u16>(unit_record_offset(u) + 22), 0);
        }
        break;
    }
    case FATHER_NATIVE_PEACE:
        for (u16 t = 0; t < TRIBES; ++t) {
            call_tribe_select(t);
            // A positive alarm is cancelled by passing its own negative as the change. Tribes at 0
            // or below are left as they are.
            const i16 alarm = tribe_alarm_field(t, p);
            if (alarm > 0)
                call_tribe_change_alarm(static_cast<i16>(t), static_cast<i16>(p),
                                        static_cast<i16>(-alarm), 0);
        }
        // Villages keep a tension of their own toward each power, so calming the tribes is not
        // enough.
        for (i16 v = 0; v < game_header_village_count(); ++v) {
            call_village_select(v);
            village_set_tension(static_cast<u16>(v), p, 0);
        }
        break;
    case FATHER_REBELS:
        if (player_controller(p) == PLAYER_HUMAN) {
            // The share of rebels is a single value in the game header, hence the test for the
            // human player. It stops at 100: 90 becomes 100, not 110.
            i16 share = static_cast<i16>(game_header_rebel_share() + 20);
            if (share > 100) share = 100;
            game_header_set_rebel_share(share);
        }
        break;
    case FATHER_RECRUITS:
        for (u16 slot = 0; slot < 3; ++slot) {
            // Only the colonists now waiting are changed; this step does not touch those who come
            // to wait later.
            const u8 s = nation_waiting_colonist(p, slot);
            if (s == SERVANT || s == CRIMINAL) nation_set_waiting_colonist(p, slot, FREE_COLONIST);
        }
        break;
    case FATHER_MISSIONS:
        for (i16 v = 0; v < game_header_village_count(); ++v) {
            const u8 mission = village_mission(static_cast<u16>(v));
            // Setting one bit leaves the owner in the low nibble alone: a mission byte of 02h
            // becomes 12h and still belongs to power 2.
            if (mission < MISSION_NONE && (mission & 0x0F) == p)
                village_set_mission(static_cast<u16>(v), static_cast<u8>(mission | MISSION_STRONG));
        }
        break;
    case FATHER_CONVERTS:
        // Converts are kept in two places: as units on the map and as colonists inside colonies.
        // Each needs its own pass.
        for (i16 u = 0; u < game_header_unit_count(); ++u) {
            const u16 unit = static_cast<u16>(u);
            if (unit_nation(unit) == p && unit_type(unit) == COLONISTS &&
                unit_specialty(unit) == CONVERT)
                unit_set_specialty(unit, FREE_COLONIST);
        }
        for (i16 c = 0; c < game_header_colony_count(); ++c) {
            if (colony_nation(static_cast<u16>(c)) != p) continue;
            // The colonist calls below work on the selected colony, so it must be selected before
            // its people are read.
            call_colony_select(c);
            const i16 people = colony_population(static_cast<u16>(c));
            for (i16 i = 0; i < people; ++i)
                if (call_selected_colony_colonist_specialty(i) == CONVERT)
                    call_selected_colony_set_colonist_specialty(i, FREE_COLONIST);
        }
        break;
    default: break;
    }
}

} // namespace

u16 founding_father_era() {
    const i16 year = game_header_year();
    if (year < 1600) return 0;
    return year < 1700 ? 1 : 2;
}

// Fathers whose weight is 0 in the present era are not counted. A result above 0 therefore
// promises draw_candidate a sum of at least 1.
u16 nation_count_available_fathers(i16 power, i16 field) {
    const u16 era = call_founding_father_era();
    u16 count = 0;
    for (u16 f = 0; f < FOUNDING_FATHERS; ++f)
        if (!holds(static_cast<u16>(power), f) && founding_father_field(f) == field &&
            founding_father_weight(f, era) != 0)
            ++count;
    return count;
}

u16 nation_category_with_most_fathers_left(i16 power) {
    if (nation_father_count(static_cast<u16>(power)) > FATHERS_PER_POWER_MAX)
        return FIELD_INDEPENDENCE;
    u16 c[FIELDS];
    for (u16 k = 0; k < FIELDS; ++k)
        c[k] = call_nation_count_available_fathers(power, static_cast<i16>(k));
    // Testing from the highest field down with "at least" settles the ties. Counts of 3, 5, 5, 2
    // and 1 give field 2. If all five are 0 the answer is 4, whose candidate is then -1.
    if (c[4] >= c[0] && c[4] >= c[1] && c[4] >= c[2] && c[4] >= c[3]) return 4;
    if (c[3] >= c[0] && c[3] >= c[1] && c[3] >= c[2]) return 3;
    if (c[2] >= c[0] && c[2] >= c[1]) return 2;
    return c[1] >= c[0] ? 1 : 0;
}

// Draws one candidate for each field that has any, then lets the computer or the player pick among
// them. The draws come before the two ways part, so both use up the same number of random values.
void nation_choose_next_father(i16 power) {
    const u16 p = static_cast<u16>(power);
    call_european_nation_select(power);
    const u16 era = call_founding_father_era();
    i16 candidate[FIELDS];
    u16 fields = 0;
    for (u16 k = 0; k < FIELDS; ++k) {
        candidate[k] = -1;
        if (call_nation_count_available_fathers(power, static_cast<i16>(k)) == 0) continue;
        ++fields;
        candidate[k] = draw_candidate(p, k, era);
    }
    const u16 best = call_nation_category_with_most_fathers_left(power);
    if (computer_played(p)) {
        // The computer takes the candidate of its fullest field. With no father left this stores
        // -1, so nothing is being chosen.
        nation_set_father_being_chosen(p, best < FIELDS ? candidate[best] : -1);
        return;
    }
    if (fields == 0) return;
    call_music_change_mood(MOOD_FATHERS);
    const i16 chosen = ask_for_father(candidate);
    // If the dialog could not be built the old value stays. While that is negative, the next call
    // of nation_add_liberty_bells before independence asks again.
    if (chosen >= 0) nation_set_father_being_chosen(p, chosen);
}

i16 nation_liberty_bells_needed(i16 power) {
    const u16 p = static_cast<u16>(power);
    const i16 d = game_header_difficulty();
    // After the declaration the bells count toward the intervention, at a price set by difficulty
    // alone: difficulty 2 needs 5000.
    if (game_header_state_flags() & STATE_FLAG_INDEPENDENCE)
        return static_cast<i16>(2000 + 1500 * d);
    // Difficulty works in opposite directions: it raises the human player's base and lowers the
    // computer's. At difficulty 2 they are 10 and 12.
    const i16 base = computer_played(p) ? static_cast<i16>(14 - d) : static_cast<i16>(6 + 2 * d);
    const i16 year = game_header_year();
    i16 f = static_cast<i16>(base * (year < 1600 ? 8 : 12));
    // Each date passed adds half of the running value, rounded down. A human player at difficulty
    // 2 has 10 * 12 = 120 in 1600, 180 from 1650, 270 from 1700 and 405 from 1750.
    for (const i16 from : {1650, 1700, 1750})
        if (year >= from) f = static_cast<i16>(f + (f >> 1));
    const u16 n = nation_father_count(p);
    // The first father costs half. At a value of 180 he needs 90 bells, while the fourth, with
    // three held, needs 180 * 4 + 1 = 721.
    if (n == 0) return static_cast<i16>((f + 1) >> 1);
    return static_cast<i16>(f * (n + 1) + 1);
}

// Adds to both bell counters, makes sure that a father is being chosen, and pays out when the need
// is met: a father before the declaration, the intervention after it.
void nation_add_liberty_bells(i16 power, i16 bells) {
    const u16 p = static_cast<u16>(power);
    call_european_nation_select(power);
    nation_set_liberty_bells(p, static_cast<i16>(nation_liberty_bells(p) + bells));
    nation_set_liberty_bells_this_turn(p,
                                       static_cast<i16>(nation_liberty_bells_this_turn(p) + bells));
    const u8 flags = game_header_state_flags();
    const bool declared = (flags & STATE_FLAG_INDEPENDENCE) != 0;
    // The choice must come before the threshold test below, so that bells which already suffice
    // find a father to pay for.
    if (!declared && nation_father_being_chosen(p) < 0) call_nation_choose_next_father(power);
    // The sum already includes the new bells, so "bells below the sum" means that some were held
    // before. From 0, a first 12 gives 12 < 12 and no notice; the next 12 gives 12 < 24 and shows
    // it. The flag set below keeps it to one showing.
    if (declared && !(flags & (STATE_FLAG_INTERVENTION | STATE_FLAG_ANNOUNCED)) &&
        bells < nation_liberty_bells(p)) {
        call_message_show_with_advisor(FATHERS_TEXT_AMBUSHHINT, ADVISOR_INTERVENTION);
        call_message_set_country_name(0, 0, static_cast<u16>(game_header_intervention_nation()));
        call_message_set_number(0, static_cast<u32>(call_nation_liberty_bells_needed(power)));
        call_message_show_with_advisor(FATHERS_TEXT_CONSIDER, ADVISOR_INTERVENTION);
        game_header_set_state_flags(
            static_cast<u8>(game_header_state_flags() | STATE_FLAG_ANNOUNCED));
    }
    const i16 need = call_nation_liberty_bells_needed(power);
    if (nation_liberty_bells(p) < need) return;
    if (game_header_state_flags() & STATE_FLAG_INDEPENDENCE) {
        // Once the intervention has begun, further bells simply pile up; they are neither spent
        // nor reset.
        if (game_header_state_flags() & STATE_FLAG_INTERVENTION) return;
        call_intervention_declare_war();
        nation_set_liberty_bells(p, 0);
        return;
    }
    const i16 chosen = nation_father_being_chosen(p);
    if (chosen >= 0) call_nation_add_founding_father(power, chosen);
    // The count restarts at 0 even when no father was chosen, and any surplus is lost: 95 bells
    // against a need of 90 leave nothing over.
    nation_set_liberty_bells(p, 0);
}

// Records the father, tells a human player about him, and then applies his effect. The held bit
// and the count are stored apart and must be changed together, as the price of the next father
// reads only the count.
void nation_add_founding_father(i16 power, i16 father) {
    const u16 p = static_cast<u16>(power);
    const u16 f = static_cast<u16>(father);
    // The one-time effects may select other colonies, so the current selection is noted here and
    // restored at the end.
    const i16 noted = static_cast<i16>(ds_read16(SELECTED_COLONY_INDEX));
    call_european_nation_select(power);
    call_nation_set_founding_father(power, father, 1);
    call_message_set_table_string(1, founding_father_name(f));
    // Only the first power to get this father is written; later holders leave the entry alone.
    if (ds_read8(static_cast<u16>(HEADER_FIRST_HOLDERS + f)) == FIRST_HOLDER_NONE)
        ds_write8(static_cast<u16>(HEADER_FIRST_HOLDERS + f), static_cast<u8>(p));
    if (p <= 3 && player_controller(p) == PLAYER_HUMAN) {
        call_message_set_table_string(0, founding_father_name(f));
        call_message_set_table_string(1, call_nation_adjective(power));
        call_music_change_mood(MOOD_FATHERS);
        call_message_show_game_text(FATHERS_TEXT_FREEDOM);
        call_continental_congress_show(power, father);
        call_pedia_show_father(f);
        call_screen_redraw_all();
    }
    nation_set_father_count(p, static_cast<u8>(nation_father_count(p) + 1));
    // Cleared so that the next bells added before independence lead to a new choice.
    nation_set_father_being_chosen(p, -1);
    apply_one_time_effect(p, f);
    call_colony_select(noted);
    call_map_view_redraw(1);
}

void founding_father_independence_name(i16 n, u16 buffer) {
    // The appending calls need a string that is already ended, so the buffer is emptied first.
    ds_write8(buffer, 0);
    call_text_append_table_string(
        buffer, ds_read16(static_cast<u16>(NAMES_FATHER_FIELDS + 2 * FIELD_INDEPENDENCE)));
    call_text_append_space(buffer);
    // The 25th becomes number 1. An n below 24 would wrap to a large unsigned number.
    call_text_append_number(far_make(cpu.DS, buffer), static_cast<u16>(n - 24));
}
