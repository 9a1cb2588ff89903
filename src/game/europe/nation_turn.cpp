// A European power's turn (see nation_turn.h).
#include "nation_turn.h"

#include "colony_record.h"
#include "game_header.h"
#include "glue_colony_table.h"
#include "glue_colony_turn.h"
#include "glue_europe_screen.h"
#include "glue_game_flow_needs.h"
#include "glue_immigration.h"
#include "glue_independence.h"
#include "glue_king.h"
#include "glue_map.h"
#include "glue_map_view.h"
#include "glue_map_view_draw.h"
#include "glue_message_show.h"
#include "glue_message_text.h"
#include "glue_nation.h"
#include "glue_nation_turn.h"
#include "glue_sound_music.h"
#include "glue_statistics.h"
#include "glue_text_file.h"
#include "glue_top_line.h"
#include "glue_unit_query.h"
#include "glue_unit_table.h"
#include "glue_voyage.h"
#include "king.h"
#include "message.h"
#include "message_show.h"
#include "names.h"
#include "nation.h"
#include "unit.h"

namespace {

// Runs a European power's turn and, apart from it, lets computer-played powers break away from
// their crowns. The turn walks the power's units, wears down lone converts and mends damaged
// ships, then goes through the Europe, voyage and colony steps in a fixed order and ends with the
// crown's frigate. The steps pass requests through words in the data segment: a ship mended early
// in the turn can open the Europe screen later in it. The current power must already be the
// selected one, because nation_process_turn reads the selected record without selecting it.
constexpr u8 STATE_INDEPENDENCE = 0x01;
constexpr u8 FLAG_BROKEN_AWAY = 0x04;
constexpr u8 STATUS_CROWN_FRIGATE = 0x40;
// The range 13 to 18 includes both ends; a damaged unit of a type outside it is never repaired
// here.
constexpr u8 TYPE_FIRST_SHIP = 13;
constexpr u8 TYPE_LAST_SHIP = 18;
constexpr u8 TYPE_FRIGATE = 17;
constexpr u8 TYPE_COLONIST = 0;
constexpr u8 SPECIALTY_CONVERT = 27;
// One row of 19 bytes per power: the frigates of power 2 are counted at offset 19 * 2 + 17 = 55.
constexpr u16 UNITS_BY_TYPE = 0x924C; // u8, + 19 n + type
constexpr u16 UNITS_BY_TYPE_STRIDE = 19;
constexpr u16 SOUND_REFIT = 84;
constexpr u16 MUSIC_KING = 62;
constexpr u16 STACK_UNITS = 2; // unit_stack_total: the units on the tile
constexpr u16 COUNTRY_NAME_MAX = 23;
constexpr u16 NAMES_FILE = NAMES_SECTION_STRINGS; // "NAMES"

// Tests the game-wide state bit, not the FLAG_BROKEN_AWAY bit that each power's record carries.
bool independence() {
    return (game_header_state_flags() & STATE_INDEPENDENCE) != 0;
}

// Moves a repair on by one turn. The unit's turn counter gains 1 off the map and 2 on it, and the
// damage bit goes once the counter reaches the combat value of the ship's type: from 0, a value of
// 8 takes eight turns off the map and four on it. A person is told where the ship lies; a computer
// power's ship is mended silently.
void repair_ship(i16 u, i16 n) {
    const u16 uu = static_cast<u16>(u);
    // Positions are bytes read as signed, so places off the map such as the n - 24 of
    // crown_frigate come out negative.
    const i16 x = static_cast<i8>(unit_x(uu));
    const i16 y = static_cast<i8>(unit_y(uu));
    const bool on_map = call_map_is_inner_tile(x, y) != 0;
    u8 turns = static_cast<u8>(unit_turns(uu) + 1);
    if (on_map) ++turns;
    unit_set_turns(uu, turns);
    const u8 type = unit_type(uu);
    if (turns < ds_read8(static_cast<u16>(unit_type_record_at(type) + UNIT_TYPE_COMBAT))) return;
    unit_set_status(uu, static_cast<u8>(unit_status(uu) & ~UNIT_STATUS_DAMAGED));
    if (!nation_is_human(n)) return;
    call_message_set_table_string(0, ds_read16(unit_type_record_at(type) + UNIT_TYPE_NAME));
    const i16 colony = on_map ? call_colony_at(x, y) : -1;
    if (colony >= 0)
        call_message_set_string(
            1, far_make(DATA_SEGMENT, colony_name_offset(static_cast<u16>(colony))));
    else
        call_message_set_table_string(1, ds_read16(static_cast<u16>(NAMES_HOME_PORT + 2 * n)));
    call_sound_command(SOUND_REFIT);
    call_message_show_with_advisor(TURN_TEXT_REFIT, 0);
    // nation_process_turn reads this word after its unit loop, so a ship mended off the map opens
    // the Europe screen in the same turn.
    if (!on_map) ds_write16(TURN_EUROPE_REQUEST, 1);
}

// Gives power n a frigate when the turn number divides by 8, the power has none, independence is
// not declared and the statistics qualify. A person may refuse and pays with the tax rate; a
// computer power is neither asked nor taxed.
void crown_frigate(i16 n) {
    const u16 p = static_cast<u16>(n);
    const bool counts = ds_read8(TURN_STATISTIC_B) != 0 || ds_read8(TURN_STATISTIC_A) >= 4;
    const u8 made =
        ds_read8(static_cast<u16>(UNITS_BY_TYPE + UNITS_BY_TYPE_STRIDE * p + TYPE_FRIGATE));
    if (!counts || made != 0 || independence() || game_header_turn() % 8 != 0) return;
    const bool human = nation_is_human(n);
    if (human) {
        call_message_set_table_string(
            0, ds_read16(static_cast<u16>(KING_FORMS_OF_ADDRESS + 2 * game_header_difficulty())));
        call_message_set_string(1, far_make(DATA_SEGMENT, player_leader_name_offset(p)));
        call_message_set_table_string(2, call_nation_adjective(n));
        call_music_play_track(MUSIC_KING);
        // Any answer but 1 declines, before a unit or a tax rise exists.
        if (call_message_show_game_text(TURN_TEXT_KINGFRIGATE) != 1) return;
    }
    // Both coordinates are n - 24, from -24 for power 0 to -21 for power 3, a separate spot off
    // the map for each power.
    const i16 voyage = static_cast<i16>(n - 24);
    const i16 f = call_unit_create(TYPE_FRIGATE, p, voyage, voyage);
    // Without a unit there is no tax rise either, since that comes last.
    if (f < 0) return;
    const u16 fu = static_cast<u16>(f);
    // The arrival tile comes from the selected record, not from n, so power n must be selected.
    const u16 record = ds_read16(SELECTED_NATION_POINTER);
    const u8 x = ds_read8(static_cast<u16>(record + NATION_ARRIVAL_X));
    const u8 y = ds_read8(static_cast<u16>(record + NATION_ARRIVAL_Y));
    unit_set_orders(fu, 0);
    unit_set_target_x(fu, x);
    unit_set_target_y(fu, y);
    unit_set_turns(fu, static_cast<u8>(call_voyage_leg_turns(f, x, y)));
    unit_set_status(fu, static_cast<u8>(unit_status(fu) | STATUS_CROWN_FRIGATE));
    if (human) call_nation_change_tax_rate(KING_TEXT_TAX, 10);
}

// Fills the slots both warnings share: number 0 is the colonists in favour, 1 the power's
// colonists, 2 how many are needed.
void set_break_away_strings(u16 j, u16 favour, u16 need) {
    call_message_set_country_name(0, 0, j);
    call_message_set_number(0, favour);
    call_message_set_number(1, ds_read8(static_cast<u16>(NATION_COLONISTS + j)));
    call_message_set_number(2, need);
    call_message_set_table_string(1, call_nation_adjective(static_cast<i16>(j)));
}

} // namespace

// The request words are cleared before the first step that can set them, and the screen opens
// after the Europe and voyage steps. The frigate check follows the gathering of statistics because
// it decides on per-turn counts.
void nation_process_turn() {
    const i16 n = game_header_current_nation();
    const u16 p = static_cast<u16>(n);
    call_turn_indicator_fill(ds_read8(static_cast<u16>(NATION_COLOURS + p)));
    ds_write16(TURN_EUROPE_REQUEST, 0);
    ds_write16(TURN_ARRIVING_UNIT, 0xFFFF);
    // The loop goes down because the unit at u may be deleted on the way; it then moves on to u -
    // 1 and does not return to u.
    for (i16 u = static_cast<i16>(game_header_unit_count() - 1); u >= 0; --u) {
        if (unit_nation(static_cast<u16>(u)) != p) continue;
        call_unit_reveal_surroundings(u);
        // Zero means the unit is gone, so its record must not be read below.
        if (call_unit_convert_check_abandoned(u) == 0) continue;
        const u8 type = unit_type(static_cast<u16>(u));
        if (type >= TYPE_FIRST_SHIP && type <= TYPE_LAST_SHIP &&
            (unit_status(static_cast<u16>(u)) & UNIT_STATUS_DAMAGED))
            repair_ship(u, n);
    }
    call_nation_count_specialties(p);
    call_nation_europe_turn(n);
    call_nation_advance_voyages(p);
    if (ds_read16(TURN_EUROPE_REQUEST) != 0)
        call_europe_screen_run(p, ds_read16(TURN_ARRIVING_UNIT));
    ds_write16(
        static_cast<u16>(ds_read16(SELECTED_NATION_POINTER) + NATION_LIBERTY_BELLS_THIS_TURN), 0);
    // Each colony's turn keeps its locals in a frame of its own below the stack pointer.
    for (i16 c = static_cast<i16>(game_header_colony_count() - 1); c >= 0; --c)
        if (colony_nation(static_cast<u16>(c)) == p) call_colony_process_turn_with_frame(c);
    call_nation_gather_statistics(p);
    call_nation_update_rebel_sentiment(p);
    crown_frigate(n);
}

// Counts the turns a convert stands alone outside a settlement and deletes it when the count
// reaches 9. Any other unit, or a convert in company, returns 1 with its counter untouched.
u16 unit_convert_check_abandoned(i16 unit) {
    const u16 u = static_cast<u16>(unit);
    const i16 x = static_cast<i8>(unit_x(u));
    const i16 y = static_cast<i8>(unit_y(u));
    if (!call_map_is_inner_tile(x, y) || unit_type(u) != TYPE_COLONIST ||
        unit_specialty(u) != SPECIALTY_CONVERT ||
        static_cast<i16>(call_map_settlement_nation(x, y)) >= 0 ||
        call_unit_stack_total(unit, STACK_UNITS) > 1)
        return 1;
    const u8 turns = static_cast<u8>(unit_turns(u) + 1);
    unit_set_turns(u, turns);
    if (turns < 9) return 1;
    // The owner is read while the unit still exists. Owners above 3 are not European powers, and
    // nation_is_human takes only 0-3, so their converts go without a message.
    const i16 nation = unit_nation(u);
    if (nation > 3) {
        call_unit_delete(unit);
        return 0;
    }
    const bool human = nation_is_human(nation);
    if (human) call_map_view_redraw_tile(x, y);
    call_unit_delete(unit);
    if (human) {
        call_map_view_draw_area(x, y, 1, 1, 1);
        call_message_show_with_advisor(TURN_TEXT_DEADCONVERTS, 4);
    }
    return 0;
}

// Compares, for each computer power still tied to its crown, the colonists in favour with the
// number needed, which falls by 10 per difficulty level: level 2 needs 60. Below that it may only
// warn; otherwise the power is renamed, flagged and put at peace with the other three. The
// selection is left on the last power looked at.
void nation_rivals_break_away() {
    const u16 need = static_cast<u16>(80 - 10 * game_header_difficulty());
    for (u16 j = 0; j < NATION_COUNT; ++j) {
        if (player_controller(j) == 0) continue;
        call_european_nation_select(static_cast<i16>(j));
        if (nation_flags(j) & FLAG_BROKEN_AWAY) continue;
        // A head count, not a percentage: 200 colonists at a rebel share of 35 give 7000 / 100 =
        // 70. Two bytes multiply to at most 65,025, which a u16 holds.
        u16 favour =
            static_cast<u16>(static_cast<u16>(ds_read8(static_cast<u16>(NATION_COLONISTS + j)) *
                                              nation_rebel_share(j)) /
                             100);
        // The cap also keeps the figure within the byte that remembers the last warning.
        if (favour >= 100) favour = 100;
        if (favour < need) {
            // With 60 needed, warnings start at 40 and repeat only when favour exceeds the figure
            // stored last.
            if (favour + 20 >= need && favour > nation_warned_rebel_share(j)) {
                set_break_away_strings(j, favour, need);
                call_message_show_with_advisor(TURN_TEXT_OTHERMIGHT, 2);
                nation_set_warned_rebel_share(j, static_cast<u8>(favour));
            }
            // After a warning at 45, a fall to 40 stays silent and 39 is reported. The block above
            // stores favour when it warns, so the two messages cannot both appear in one pass.
            if (static_cast<i16>(favour) < nation_warned_rebel_share(j) - 5) {
                set_break_away_strings(j, favour, need);
                call_message_show_with_advisor(TURN_TEXT_OTHERLESS, 2);
                nation_set_warned_rebel_share(j, static_cast<u8>(favour));
            }
            continue;
        }
        call_message_set_country_name(0, 0, j);
        call_message_set_string(1, far_make(DATA_SEGMENT, player_country_name_offset(j)));
        call_message_set_string(2, far_make(DATA_SEGMENT, player_leader_name_offset(j)));
        call_text_file_read_section_line(NAMES_FILE, TURN_TEXT_INDEPENDENT, j);
        // At most 23 characters and the NUL: a longer line from a game folder's NAMES.TXT
        // would run into the next player record (a mend).
        const u16 name = player_country_name_offset(j);
        u16 i = 0;
        for (; i < COUNTRY_NAME_MAX; ++i) {
            const u8 c = ds_read8(static_cast<u16>(KING_LINE_BUFFER + i));
            if (c == 0) break;
            ds_write8(static_cast<u16>(name + i), c);
        }
        // i is at most 23 here, so the NUL lands in the 24th byte at the latest.
        ds_write8(static_cast<u16>(name + i), 0);
        call_message_set_string(3, far_make(DATA_SEGMENT, name));
        call_message_show_game_text(TURN_TEXT_OTHERGRANTED);
        // Later calls pass over this power because of this flag.
        nation_set_flags(j, static_cast<u8>(nation_flags(j) | FLAG_BROKEN_AWAY));
        for (u16 i2 = 0; i2 < NATION_COUNT; ++i2) {
            if (i2 == j) continue;
            call_nations_add_relation_flags(static_cast<i16>(j), static_cast<i16>(i2),
                                            RELATION_PEACE);
            // The mask BBh covers the relation bits other than 40h, the peace just added, and 04h.
            call_nations_remove_relation_flags(static_cast<i16>(j), static_cast<i16>(i2), 0xBB);
        }
    }
}
