/*
 * Decides whether the human player's game is over and shows the texts that belong to each outcome.
 * game_check_end_conditions gathers the statistics, then tests in a fixed order: no colonies left,
 * the war of independence, and last the calendar with its warnings and retirement. The outcome
 * travels through the game header's state flags, its game-running value and FLOW_GAME_ENDED. The
 * score-dealt flag ties the parts together: once it is set, a loss shows no second score and the
 * calendar tests are skipped.
 */
#include "game_end.h"

#include "colony_record.h"
#include "game_flow.h"
#include "game_flow_needs.h"
#include "game_header.h"
#include "glue_colony_table.h"
#include "glue_crt_string.h"
#include "glue_game_end.h"
#include "glue_game_flow_needs.h"
#include "glue_hall_of_fame.h"
#include "glue_status_panel.h"

#include "glue_king_audience.h"
#include "glue_message_show.h"
#include "glue_message_text.h"
#include "glue_nation_turn.h"
#include "glue_sound_music.h"
#include "glue_sprite.h"
#include "glue_statistics.h"
#include "glue_text_build.h"
#include "turn_loop.h"
#include "unit.h"

namespace {

constexpr u8 STATE_WAR_WON = 0x08;
constexpr u8 STATE_INDEPENDENCE_FORCED = 0x20;
constexpr u8 STATE_TORY_ATTACKED = 0x40;
constexpr u8 COLONY_COASTAL = 0x40; // colony +28 bit 6
constexpr u8 UNIT_TYPE_REGULARS = 6;
constexpr u8 UNIT_TYPE_CAVALRY = 8;
constexpr u8 UNIT_TYPE_ARTILLERY = 11;
// These are indexes for game_header_crown_force, a different numbering from the unit types above.
constexpr u16 CROWN_REGULARS = 0;
constexpr u16 CROWN_CAVALRY = 1;
constexpr u16 CROWN_ARTILLERY = 3;
constexpr u16 ADVISOR_WARNING = 1;

u16 human() {
    return static_cast<u16>(game_header_human_nation());
}
bool independence() {
    return (game_header_state_flags() & STATE_FLAG_INDEPENDENCE) != 0;
}
void state_flags_set(u8 bits) {
    game_header_set_state_flags(static_cast<u8>(game_header_state_flags() | bits));
}

// The text is passed as a far pointer into the data segment, so near_text must be an offset there.
void slot_string(u16 slot, u16 near_text) {
    call_message_set_string(slot, far_make(DATA_SEGMENT, near_text));
}
void slot_difficulty_title(u16 slot) {
    call_message_set_table_string(
        slot, ds_read16(static_cast<u16>(FLOW_DIFFICULTY_TITLES + 2 * game_header_difficulty())));
}

// A section name made of a stem and one digit, in the caller's frame.
u16 section_with_digit(const stack_frame &frame, u16 stem, u16 digit) {
    // The returned offset points into the caller's frame, so it holds only while that frame lives.
    // The callers' 16 bytes leave room for a stem of 14 characters, the digit and the NUL.
    call_crt_strcpy(frame.at(), stem);
    call_text_append_number(frame.far(), digit);
    return frame.at();
}

// The game finished as lost: the final score unless it was dealt with already.
void finish_lost() {
    // The flag must be tested before it is set below, or the score would never be shown.
    if (!(game_header_state_flags() & FLOW_STATE_SCORE_DEALT)) call_game_end_show_score();
    game_header_set_game_running(0);
    state_flags_set(FLOW_STATE_SCORE_DEALT);
}

u16 human_colonies_count() {
    u16 count = 0;
    const i16 colonies = game_header_colony_count();
    for (i16 c = 0; c < colonies; ++c)
        if (colony_nation(static_cast<u16>(c)) == human()) ++count;
    // The count is also stored as a byte in the table of colony counts per nation, the table
    // war_won reads for the Tory nation.
    ds_write8(static_cast<u16>(FLOW_NATION_COLONY_COUNTS + human()), static_cast<u8>(count));
    return count;
}

// Victory needs three things at once: the Tory nation holds no colony, few of its fighting units
// are left, and few of the crown's forces are still to come. The forced flag skips all three
// tests.
bool war_won() {
    if (game_header_state_flags() & STATE_INDEPENDENCE_FORCED) return true;
    const u16 tory = static_cast<u16>(game_header_tory_nation());
    if (ds_read8(static_cast<u16>(FLOW_NATION_COLONY_COUNTS + tory)) != 0) return false;
    i16 forces = 0;
    const i16 units = game_header_unit_count();
    for (i16 i = 0; i < units; ++i) {
        const u16 u = static_cast<u16>(i);
        const u8 type = unit_type(u);
        if ((unit_nation_seen_by(u) & UNIT_NATION_MASK) == tory &&
            (type == UNIT_TYPE_REGULARS || type == UNIT_TYPE_CAVALRY ||
             type == UNIT_TYPE_ARTILLERY))
            ++forces;
    }
    // Without the attacked flag a single remaining unit prevents victory; with it, up to seven may
    // remain.
    const i16 limit = (game_header_state_flags() & STATE_TORY_ATTACKED) ? 8 : 1;
    if (forces >= limit) return false;
    // Cavalry and artillery count as one each however many there are, while regulars count in
    // full. Regulars 2, cavalry 5 and artillery 0 give 3, which allows victory; one artillery more
    // gives 4, which does not.
    const i16 to_come = static_cast<i16>((game_header_crown_force(CROWN_CAVALRY) != 0) +
                                         (game_header_crown_force(CROWN_ARTILLERY) != 0) +
                                         game_header_crown_force(CROWN_REGULARS));
    return to_come < 4;
}

// The war of independence once declared and not yet won: victory, loss or a warning. True
// when the game has ended.
bool war_of_independence(u16 colonies) {
    const u16 h = human();
    if (war_won()) {
        slot_string(0, player_leader_name_offset(h));
        slot_string(1, player_country_name_offset(h));
        call_music_change_mood(FLOW_MUSIC_MOOD_FINAL);
        call_message_show_game_text(FLOW_TEXT_WINNING);
        call_king_audience_show(1, 2, FLOW_TEXT_KINGLOSE);
        // This flag keeps game_check_end_conditions from entering the war tests again, so the
        // victory is announced once.
        state_flags_set(STATE_WAR_WON);
        ds_write16(FLOW_GAME_ENDED, 1);
        return true;
    }
    u16 ports = 0;
    const i16 count = game_header_colony_count();
    for (i16 c = 0; c < count; ++c) {
        call_colony_select(static_cast<u16>(c));
        if (colony_nation(static_cast<u16>(c)) == h &&
            (colony_request_flags(static_cast<u16>(c)) & COLONY_COASTAL))
            ++ports;
    }
    const u16 tory = static_cast<u16>(game_header_tory_nation());
    const u16 t = ds_read8(static_cast<u16>(FLOW_ROYALIST_PEOPLE + tory));
    const u16 r = ds_read8(static_cast<u16>(FLOW_ROYALIST_PEOPLE + h));
    // The Tory side's share in percent. Adding one to each side avoids a division by zero and
    // gives 50 when both are 0; t = 7 and r = 1 give 800 / 10 = 80. The bytes keep the product at
    // 25600 or less, within 16 bits.
    const u16 share =
        static_cast<u16>(static_cast<u16>(100 * (t + 1)) / static_cast<u16>(t + r + 2));
    // The number is the digit of the text section, and later tests override earlier ones: ports,
    // then share, then colonies. Two colonies, both ports, with a share of 85 end with warning 2.
    // No colonies at all end with loss 2, although the lack of ports had set 1.
    u16 warning = ports < 3 ? 1 : 0;
    u16 loss = ports == 0 ? 1 : 0;
    if (share >= 80) warning = 3;
    if (share >= 90) loss = 3;
    if (colonies < 3) warning = 2;
    if (colonies == 0) loss = 2;
    stack_frame frame(16);
    if (loss != 0) {
        slot_string(0, player_country_name_offset(h));
        slot_string(1, player_leader_name_offset(h));
        call_message_set_country_name(2, 0, static_cast<u16>(game_header_intervention_nation()));
        call_message_show_game_text(section_with_digit(frame, FLOW_TEXT_LOSING, loss));
        // Slot 0 is reused for the king's name, so this must come after the losing text, which has
        // the country name there.
        call_message_set_table_string(0, ds_read16(static_cast<u16>(FLOW_KING_NAMES + 2 * h)));
        call_king_audience_show(2, 1, FLOW_TEXT_KINGWIN);
        call_sprite_arena_reload();
        finish_lost();
        return true;
    }
    // A warning does not end the game: the function returns false, the calendar tests still run,
    // and the warning comes again on the next check if the cause remains.
    if (warning != 0) {
        slot_string(0, player_country_name_offset(h));
        call_message_set_number(0, ports);
        call_message_set_number(1, colonies);
        call_message_set_number(2, share);
        call_message_show_with_advisor(section_with_digit(frame, FLOW_TEXT_WARN, warning),
                                       ADVISOR_WARNING);
    }
    return false;
}

void retirement() {
    const u16 h = human();
    u16 chosen = 0;
    i8 best = 0;
    const i16 count = game_header_colony_count();
    for (i16 c = 0; c < count; ++c) {
        call_colony_select(static_cast<u16>(c));
        // Because of >=, the last of several equally large colonies is chosen: populations 5, 9, 9
        // pick the third.
        if (colony_nation(static_cast<u16>(c)) == h &&
            colony_population(static_cast<u16>(c)) >= best) {
            best = colony_population(static_cast<u16>(c));
            chosen = static_cast<u16>(c);
        }
    }
    slot_difficulty_title(0);
    slot_string(1, player_leader_name_offset(h));
    slot_string(2, colony_name_offset(chosen));
    call_message_show_game_text(independence() ? FLOW_TEXT_RETIRING2 : FLOW_TEXT_RETIRING);
    call_game_end_show_score();
    game_header_set_game_running(0);
    if (game_header_state_flags() & STATE_WAR_WON) game_header_set_reveal_all(1);
    call_screen_redraw_all();
    // Answer 2 lets the player go on after the score. The flag set below then makes later checks
    // stop before the calendar tests, so retirement does not come up again.
    if (static_cast<i16>(call_message_show_game_text(FLOW_TEXT_SCORED)) == 2)
        game_header_set_game_running(1);
    state_flags_set(FLOW_STATE_SCORE_DEALT);
}

} // namespace

void game_check_end_conditions() {
    const u16 h = human();
    if (independence()) call_nation_gather_statistics(static_cast<u16>(game_header_tory_nation()));
    call_nation_gather_statistics(h);
    const u16 colonies = human_colonies_count();
    const i16 year = game_header_year();
    // Having no colony is not a loss before FLOW_YEAR_OF_SEASONS. After independence the same case
    // is handled by war_of_independence as loss 2.
    if (year >= FLOW_YEAR_OF_SEASONS && colonies == 0 && !independence()) {
        slot_difficulty_title(0);
        slot_string(1, player_leader_name_offset(h));
        call_message_show_with_king(FLOW_TEXT_LOSENOCOLONIES);
        finish_lost();
        return;
    }
    if (independence() && !(game_header_state_flags() & STATE_WAR_WON) &&
        war_of_independence(colonies))
        return;
    if (!independence()) call_nation_rivals_break_away();
    if (game_header_state_flags() & FLOW_STATE_SCORE_DEALT) return;
    // The season test limits the warning to one season of the year. The 1790 warning is for
    // players without independence, the 1840 one for everybody, each ten years before the matching
    // retirement below.
    if (game_header_season() == 0 && ((year == 1790 && !independence()) || year == 1840)) {
        slot_difficulty_title(0);
        slot_string(1, player_leader_name_offset(h));
        stack_frame frame(16);
        call_message_show_with_advisor(
            section_with_digit(frame, FLOW_TEXT_SOONRETIRING, year == 1790 ? 0 : 1),
            ADVISOR_WARNING);
    }
    if (year == 1850 || (year == 1800 && !independence())) retirement();
}
