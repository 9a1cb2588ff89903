// Rebel sentiment, the war of succession and the declaration of independence (independence.h).
#include "independence.h"

#include "colony_record.h"
#include "crt_data.h"
#include "game_header.h"
#include "input_helpers.h"
#include "map_layers.h"
#include "map_view.h"
#include "message.h"
#include "names.h"
#include "nation_record.h"
#include "palette.h"
#include "palette_cycle.h"
#include "poll.h"
#include "settings.h"
#include "sprite.h"
#include "statistics.h"
#include "surface.h"
#include "timer.h"
#include "unit.h"
#include "village_record.h"

#include "glue_colony_table.h"
#include "glue_crt_string.h"
#include "glue_draw.h"
#include "glue_game_flow_needs.h"
#include "glue_independence.h"
#include "glue_independence_war.h"
#include "glue_input_helpers.h"
#include "glue_keyboard.h"
#include "glue_map.h"
#include "glue_map_view.h"
#include "glue_map_view_draw.h"
#include "glue_message_show.h"
#include "glue_message_text.h"
#include "glue_nation.h"
#include "glue_palette.h"
#include "glue_picture.h"
#include "glue_screen_show.h"
#include "glue_sound_music.h"
#include "glue_sprite.h"
#include "glue_statistics.h"
#include "glue_status_panel.h"
#include "glue_timer.h"
#include "glue_unit_query.h"
#include "glue_unit_table.h"
#include "glue_village_table.h"

#include <cstdlib>

namespace {

constexpr u16 POWERS = 4;
constexpr u16 ADVISOR_SEIZURE = 0; // the advisors who bring each message
constexpr u16 ADVISOR_SHARE = 1;
constexpr u16 ADVISOR_SUCCESSION = 2;
constexpr u16 MOOD_CALM = 1;
constexpr u16 MOOD_ALARM = 3;
constexpr i16 REBEL_MAJORITY = 50;
constexpr u8 COLONISTS_FOR_WARNINGS = 4;
constexpr u8 STATE_FLAG_INDEPENDENCE_BIT = STATE_FLAG_INDEPENDENCE;
constexpr u8 FATHER_BYTE_10 = 8; // founding father 10 is bit 2 of the fathers' byte +8
constexpr u8 FATHER_10_BIT = 0x04;
constexpr u16 NATION_WORD_22 = 22;
constexpr u8 RELATIONS_CLEARED_BY_WITHDRAWAL = 0x0B;
constexpr u8 RELATIONS_SET_BY_WITHDRAWAL = 0x60;      // contact and treaty
constexpr u8 RELATIONS_SET_BY_DECLARATION = 0x22;     // contact and the freeze mark
constexpr u8 RELATIONS_CLEARED_BY_DECLARATION = 0x40; // the treaty
constexpr u16 SIGNATURE_BUFFER = 25;                  // a leader name (24 bytes) and a NUL always
constexpr u16 SHEET_NAME_BUFFER = 10;
constexpr u16 SHEET_LETTER_AT = 7;
constexpr u16 PALETTE_BUFFER = 768;
constexpr u16 CAPITAL_STAGES = 10;
constexpr u16 SMALL_STAGES = 7;
constexpr u16 FLOURISH_STAGES = 10;
constexpr u16 FIRST_STAGE_SPRITE = 2;
constexpr u32 STAGE_TICKS = 4;          // a stage lasts until more than 4 ticks have passed
constexpr u8 OPTION_CYCLING_OFF = 0x01; // bit 0 of the game options (DS:5383h)
constexpr u8 LETTER = CRT_CTYPE_UPPER | CRT_CTYPE_LOWER;
constexpr u8 GAP = CRT_CTYPE_SPACE | CRT_CTYPE_PUNCT;

// The seen-by bit of a power on the visibility layer; none for a number that names no power
// (a war of succession that found nobody leaves -1).
u8 seen_bit(i16 n) {
    return (n >= 0 && n < static_cast<i16>(POWERS)) ? static_cast<u8>(VISIBILITY_SEEN_BY_FIRST << n)
                                                    : 0;
}

bool is_power(i16 n) {
    return n >= 0 && n < static_cast<i16>(POWERS);
}

i16 tory_power() {
    return static_cast<i16>(ds_read16(INDEPENDENCE_TORY_POWER));
}

bool independence_declared() {
    return (game_header_state_flags() & STATE_FLAG_INDEPENDENCE_BIT) != 0;
}

// Ships weigh 3, colonies 2 and colonists 1: 2 ships, 3 colonies and 10 colonists score 6 + 6 + 10
// = 22. The counts come from the statistics tables, so the score is only as fresh as the last
// gathering.
u16 independence_score(u16 n) {
    return static_cast<u16>(3 * ds_read8(static_cast<u16>(STATS_SHIPS + n)) +
                            2 * ds_read8(static_cast<u16>(STATS_COLONIES + n)) +
                            ds_read8(static_cast<u16>(STATS_COLONISTS + n)));
}

// The four powers ordered by independence_score, weakest first, by the library's insertion
// sort (ties keep its rule); the order goes to `order`.
void powers_by_score(u8 order[POWERS]) {
    // The sort takes far pointers, so both arrays must lie on the machine's stack. The bytes hold
    // the power numbers and move together with their keys, which makes byte i the power of rank i
    // afterwards.
    message_stack_buffer keys(2 * POWERS);
    message_stack_buffer bytes(POWERS);
    for (u16 n = 0; n < POWERS; ++n) {
        mem_write16(cpu.SS, static_cast<u16>(keys.at + 2 * n), independence_score(n));
        mem_write8(cpu.SS, static_cast<u16>(bytes.at + n), static_cast<u8>(n));
    }
    call_sort_keys_with_bytes(POWERS, keys.far(), bytes.far());
    for (u16 i = 0; i < POWERS; ++i) order[i] = mem_read8(cpu.SS, static_cast<u16>(bytes.at + i));
}

// Not played by a person: a number above 3 or a controller byte other than 0.
bool not_human_played(i16 n) {
    // The range test comes first so that the controller is not looked up for a number above 3.
    return n > 3 || player_controller(static_cast<u16>(n)) != PLAYER_HUMAN;
}

// In an AI trial the war of succession waits for KESTU_AI_SUCCESSION, read at every test.
bool succession_allowed() {
    if (call_ai_trial_settings() == 0) return true;
    return settings_switch(std::getenv("KESTU_AI_SUCCESSION"), 0) != 0;
}

void share_message(u16 section, i16 percent, u16 human) {
    call_message_set_number(0, percent);
    call_message_set_country_name(0, 0, human);
    call_message_show_with_advisor(section, ADVISOR_SHARE);
}

// ---- the signature ----

struct signature_pen {
    i16 x = SIGNATURE_X;
    i16 y = SIGNATURE_Y;
};

// Draws sprites 2 .. stages + 1 of the sheet at the pen, one stage every five ticks; a click
// or a key hurries the rest of this drawing only.
void draw_in_stages(far_pointer sheet, u16 stages, const signature_pen &pen) {
    // Drops mouse events from before this drawing, so that an old click does not hurry it.
    call_mouse_reset_events();
    bool hurry = false;
    for (u16 k = 0; k < stages; ++k) {
        call_sprite_draw(static_cast<u16>(k + FIRST_STAGE_SPRITE), static_cast<u16>(pen.x),
                         SCREEN_SURFACE, static_cast<u16>(pen.y), sheet);
        call_screen_show_rectangle(0, 0, 0, 200, 320, 0);
        // The interrupt count restarts for each stage, and start is read after that, so the wait
        // below measures this stage alone.
        ds_write32(TIMER_INTERRUPTS, 0);
        const u32 start = call_timer_ticks();
        for (;;) {
            call_mouse_poll();
            if (ds_read16(MOUSE_RECORD_RELEASED) != 0) hurry = true;
            if (call_key_available()) {
                // The key is taken out of the queue, so it cannot also answer the wait that
                // follows the signature.
                call_key_read();
                hurry = true;
            }
            // Once hurry is set the remaining stages are still drawn and shown, only without the
            // pause, so the letter always ends complete.
            if (hurry || call_timer_ticks() - start > STAGE_TICKS) break;
            machine_poll_count();
        }
    }
}

// Loads "DEC-UPP0" or "DEC-LOW0" with the letter in its eighth place.
far_pointer load_letter_sheet(u16 name, u8 letter) {
    message_stack_buffer sheet_name(SHEET_NAME_BUFFER);
    // Nine bytes are the eight characters and the NUL. Writing the letter over the last character
    // turns "DEC-UPP0" into "DEC-UPPA" for an A.
    mem_copy(cpu.SS, sheet_name.at, cpu.DS, name, 9);
    mem_write8(cpu.SS, static_cast<u16>(sheet_name.at + SHEET_LETTER_AT), letter);
    return call_sprite_arena_load_sheet(0, sheet_name.at);
}

// The leader's name as signed: lower case, each word's first letter a capital. Always ends
// in a NUL inside the buffer.
void signature_text(u16 buffer, u16 human) {
    // The buffer must hold PLAYER_NAME_SIZE + 1 bytes: the name field is copied whole, and the NUL
    // after it covers a name that fills the field.
    mem_copy(cpu.SS, buffer, cpu.DS, player_leader_name_offset(human), PLAYER_NAME_SIZE);
    mem_write8(cpu.SS, static_cast<u16>(buffer + PLAYER_NAME_SIZE), 0);
    call_crt_strlwr(buffer);
    u8 before = 0;
    for (u16 i = 0; i < PLAYER_NAME_SIZE; ++i) {
        const u16 at = static_cast<u16>(buffer + i);
        const u8 c = mem_read8(cpu.SS, at);
        if (c == 0) break;
        // Any character that is not a letter starts a new word, so "ABC DEF" becomes "Abc Def",
        // and a letter after an apostrophe is a capital too.
        const bool after_letter = i > 0 && (crt_ctype(before) & LETTER) != 0;
        if ((crt_ctype(c) & CRT_CTYPE_LOWER) != 0 && !after_letter)
            mem_write8(cpu.SS, at, static_cast<u8>(c - 'a' + 'A'));
        before = c;
    }
}

// Draws the signature held at `buffer`; false when a letter's sheet did not load (the
// screen's closing steps still follow), and `flourish_missing` when the flourish's did not
// (the screen then ends at once).
bool draw_signature(u16 buffer, bool *flourish_missing) {
    // Works in two passes over the text: the first marks the letters in use, so that each sheet is
    // loaded once however often its letter occurs, and the second draws. All sheets, the flourish
    // included, are loaded before the first stroke, so a failed load leaves the document unsigned
    // rather than half signed.
    far_pointer capitals[26] = {};
    far_pointer smalls[26] = {};
    bool used_capital[26] = {}, used_small[26] = {};
    for (u16 i = 0; i < SIGNATURE_BUFFER; ++i) {
        const u8 c = mem_read8(cpu.SS, static_cast<u16>(buffer + i));
        if (c == 0) break;
        if (c >= 'A' && c <= 'Z') used_capital[c - 'A'] = true;
        if (c >= 'a' && c <= 'z') used_small[c - 'a'] = true;
    }
    for (u8 k = 0; k < 26; ++k) {
        if (!used_capital[k]) continue;
        capitals[k] = load_letter_sheet(INDEPENDENCE_TEXT_CAPITAL_SHEET, static_cast<u8>('A' + k));
        if (far_is_null(capitals[k])) return false;
    }
    for (u8 k = 0; k < 26; ++k) {
        if (!used_small[k]) continue;
        smalls[k] = load_letter_sheet(INDEPENDENCE_TEXT_SMALL_SHEET, static_cast<u8>('a' + k));
        if (far_is_null(smalls[k])) return false;
    }
    const far_pointer flourish = call_sprite_arena_load_sheet(0, INDEPENDENCE_TEXT_FLOURISH);
    if (far_is_null(flourish)) {
        *flourish_missing = true;
        return false;
    }
    signature_pen pen;
    for (u16 i = 0; i < SIGNATURE_BUFFER; ++i) {
        const u8 c = mem_read8(cpu.SS, static_cast<u16>(buffer + i));
        if (c == 0) break;
        const u8 kind = crt_ctype(c);
        // The flourish closes the signature early, either when the pen has reached the right limit
        // or at a character that is neither a letter, a space nor punctuation.
        if (pen.x >= SIGNATURE_RIGHT_END || (kind & (LETTER | GAP)) == 0) {
            draw_in_stages(flourish, FLOURISH_STAGES, pen);
            pen.y = static_cast<i16>(pen.y - 4);
            break;
        }
        if ((kind & LETTER) == 0) {
            // A space or punctuation mark draws nothing and only moves the pen, so it needs no
            // sheet.
            pen.x = static_cast<i16>(pen.x + 3);
            pen.y = static_cast<i16>(pen.y - 1);
            continue;
        }
        const bool capital = (kind & CRT_CTYPE_UPPER) != 0;
        const far_pointer sheet = capital ? capitals[c - 'A'] : smalls[c - 'a'];
        draw_in_stages(sheet, capital ? CAPITAL_STAGES : SMALL_STAGES, pen);
        // The advance is the width stored in the letter's own sheet, so letters of different
        // widths follow each other closely.
        pen.x = static_cast<i16>(pen.x + far_read16(far_add(sheet, SIGNATURE_SHEET_WIDTH)));
        // The pen climbs with each letter, which makes the signature slope upwards: a capital and
        // two small letters raise it by 3 + 2 + 2 = 7 pixels.
        pen.y = static_cast<i16>(pen.y - (capital ? 3 : 2));
    }
    return true;
}

} // namespace

// ---- rebel sentiment ----

u16 nation_rebel_percent(i16 nation) {
    // Averages the liberty percentages of the nation's colonies weighted by population: 3 people
    // at 80% and 1 at 20% give (240 + 20) / 4 = 65, where a plain average would give 50. The walk
    // changes the selected colony and leaves the last one selected, so a caller that needs its own
    // selection must make it again.
    i32 people = 0;
    i32 weighted = 0;
    const i16 colonies = game_header_colony_count();
    for (i16 c = 0; c < colonies; ++c) {
        // The liberty percentage below is that of the selected colony, so the selection has to
        // come before it.
        call_colony_select(c);
        if (colony_nation(static_cast<u16>(c)) != static_cast<u8>(nation)) continue;
        const i32 pop = colony_population(static_cast<u16>(c));
        const i32 liberty = static_cast<i16>(call_selected_colony_liberty_percent());
        people += pop;
        weighted += liberty * pop;
    }
    // A nation without colonies, or with empty ones, counts as 0% and avoids a division by zero.
    if (people == 0) return 0;
    return static_cast<u16>(weighted / people);
}

// Before the declaration it stores the rebel share of whichever nation is passed in, and goes on
// to the succession and the messages only for the human nation. After the declaration it no longer
// computes a share: it runs a turn of the war for the human nation and the tory power, and does
// nothing for others.
void nation_update_rebel_sentiment(i16 nation) {
    const u16 n = static_cast<u16>(nation);
    const i16 human = game_header_human_nation();
    const bool declared = independence_declared();
    const bool current = nation == human || (declared && nation == tory_power());
    if (declared) {
        if (current) call_war_of_independence_turn(nation);
        return;
    }
    if (current) call_nation_king_expand_ref(nation);
    const i16 p = static_cast<i16>(call_nation_rebel_percent(nation));
    ds_write8(nation_field(n, NATION_REBEL_SHARE), static_cast<u8>(p));
    if (!current) return;
    ds_write16(INDEPENDENCE_REBEL_PERCENT, static_cast<u16>(p));
    // A successful war of succession fills in the tory power, so this test then fails and the war
    // is not repeated. If the war returns early the slot stays negative and the test can pass
    // again on a later call.
    if (p >= REBEL_MAJORITY && tory_power() < 0 && succession_allowed()) call_war_of_succession();
    // With fewer than four colonists only the messages are skipped; the share and the succession
    // have been dealt with above.
    if (ds_read8(static_cast<u16>(STATS_COLONISTS + n)) < COLONISTS_FOR_WARNINGS) return;
    const i16 announced = static_cast<i16>(ds_read16(INDEPENDENCE_TENTHS_ANNOUNCED));
    // A rise is announced as soon as a new ten is reached: with 2 announced, 29% is silent and 30%
    // reports and stores 3.
    if (p / 10 > announced) {
        call_music_change_mood(MOOD_ALARM);
        share_message(p >= REBEL_MAJORITY ? INDEPENDENCE_TEXT_REBELUP50 : INDEPENDENCE_TEXT_REBELUP,
                      p, static_cast<u16>(human));
        ds_write16(INDEPENDENCE_TENTHS_ANNOUNCED, static_cast<u16>(p / 10));
    } else if ((p + 4) / 10 < announced) {
        call_music_change_mood(MOOD_CALM);
        share_message(INDEPENDENCE_TEXT_REBELDOWN, p, static_cast<u16>(human));
        ds_write16(INDEPENDENCE_TENTHS_ANNOUNCED, static_cast<u16>(p / 10));
    }
}

// ---- the war of succession and withdrawals ----

void war_of_succession() {
    // Merges one power without a human player into another and frees its slot for the king's side.
    // The order is weakest first, so the weakest such power loses and the next weakest inherits
    // its map knowledge, units, colonies and missions. In a hot seat game nothing happens, and the
    // tory power stays unset.
    if (game_header_game_flags() & GAME_FLAG_HOT_SEAT) return;
    u8 order[POWERS];
    powers_by_score(order);
    i16 loser = -1, winner = -1;
    for (const u8 n : order) {
        if (!not_human_played(n)) continue;
        if (loser < 0) {
            loser = n;
        } else if (winner < 0) {
            winner = n;
        }
    }
    // Without two computer powers nobody can leave or inherit: the slots stay as they are.
    if (loser < 0 || winner < 0) return;
    const u16 l = static_cast<u16>(loser), w = static_cast<u16>(winner);

    call_music_change_mood(MOOD_ALARM);
    // The message texts are filled in while the loser's player record is still untouched; its
    // controller changes only at the end.
    call_message_set_country_name(0, 1, l);
    call_message_set_string(1, far_make(cpu.DS, player_field(l, PLAYER_COUNTRY_NAME)));
    call_message_set_table_string(2, call_nation_people_name(winner));
    call_message_set_table_string(3, call_nation_people_name(loser));
    call_message_show_with_advisor(INDEPENDENCE_TEXT_SUCCESSION, ADVISOR_SUCCESSION);

    const far_pointer seen = call_map_visibility_pointer(0, 0);
    const far_pointer occupation = map_layer_pointer(MAP_LAYER_OCCUPATION);
    const i16 width = map_width(), height = map_height();
    u16 at = 0;
    for (i16 y = 0; y < height; ++y) {
        // The offset runs on by one per tile, row after row, in step with x and y, so both layers
        // are read in the same order. Skipping a tile without advancing it would shift all later
        // ones.
        for (i16 x = 0; x < width; ++x, ++at) {
            const far_pointer v = far_add(seen, at);
            // The winner learns what the loser has seen; the loser's own bit stays on the tile.
            if (far_read8(v) & seen_bit(loser))
                far_write8(v, static_cast<u8>(far_read8(v) | seen_bit(winner)));
            const far_pointer o = far_add(occupation, at);
            // The owner sits in the high nibble and is replaced, while the region in the low
            // nibble must survive.
            if ((far_read8(o) >> 4) == l)
                far_write8(o, static_cast<u8>((far_read8(o) & OCCUPATION_REGION_MASK) | (w << 4)));
        }
    }
    // Counts down because units may be deleted on the way, and a deletion must not make the loop
    // miss a unit that has yet to be visited.
    for (i16 u = static_cast<i16>(game_header_unit_count() - 1); u >= 0; --u) {
        const u16 uu = static_cast<u16>(u);
        if (unit_nation(uu) != l) continue;
        const i16 x = unit_x(uu), y = unit_y(uu);
        // Only units on the inner map change sides, and the occupant layer is updated with them.
        // Units elsewhere, such as those in Europe, are removed instead of being inherited.
        if (call_independence_map_is_inner_tile(x, y)) {
            unit_set_nation_seen_by(uu, static_cast<u8>(w));
            call_map_set_occupant_nation(x, y, w);
        } else {
            call_unit_delete(u);
        }
    }
    for (i16 c = static_cast<i16>(game_header_colony_count() - 1); c >= 0; --c) {
        const u16 cc = static_cast<u16>(c);
        call_colony_select(c);
        if (colony_nation(cc) != l) continue;
        colony_set_nation(cc, static_cast<u8>(w));
        // The liberty bells gathered under the old owner are not passed on.
        colony_set_liberty_bells(cc, 0);
        call_map_set_occupant_nation(colony_x(cc), colony_y(cc), w);
    }
    const i16 villages = game_header_village_count();
    for (i16 v = 0; v < villages; ++v) {
        call_village_select(v);
        const u8 mission = village_mission(static_cast<u16>(v));
        // The low nibble names the nation and the high nibble is carried over: with l = 2 and w =
        // 3, 12h becomes 13h.
        if ((mission & 0x0F) == l)
            village_set_mission(static_cast<u16>(v), static_cast<u8>(w | (mission & 0xF0)));
    }
    // Has to follow the transfers, because nation_declare_independence ranks the powers from these
    // tables right after a succession it has started.
    call_nation_gather_statistics(loser);
    call_nation_gather_statistics(winner);
    player_set_controller(l, PLAYER_NOT_PLAYING);
    // The loser's number now names the tory power. The slot stays out of play until
    // nation_declare_independence hands it to the computer as the king's side.
    ds_write16(INDEPENDENCE_TORY_POWER, l);
    call_map_view_redraw(1);
}

// Takes a power out of play: its relations with the human nation and the tory power are reset, its
// units are deleted and its controller is switched off. Its colonies are not touched here.
void nation_withdraw(i16 nation) {
    const i16 human = game_header_human_nation();
    const i16 tory = tory_power();
    call_independence_nations_remove_relation_flags(nation, human, RELATIONS_CLEARED_BY_WITHDRAWAL);
    call_independence_nations_remove_relation_flags(nation, tory, RELATIONS_CLEARED_BY_WITHDRAWAL);
    call_independence_nations_add_relation_flags(nation, human, RELATIONS_SET_BY_WITHDRAWAL);
    call_independence_nations_add_relation_flags(nation, tory, RELATIONS_SET_BY_WITHDRAWAL);
    // Runs from the last unit down so that deletions do not disturb the indices still to be
    // visited.
    for (i16 u = static_cast<i16>(game_header_unit_count() - 1); u >= 0; --u)
        if (unit_nation(static_cast<u16>(u)) == static_cast<u8>(nation)) call_unit_delete(u);
    player_set_controller(static_cast<u16>(nation), PLAYER_NOT_PLAYING);
}

// ---- the declaration ----

void menu_declare_independence() {
    // The checks run from the cheapest refusal to the real question: already declared, too few
    // rebels, hot seat, and only then the decision itself.
    if (independence_declared()) {
        call_message_show_with_advisor(INDEPENDENCE_TEXT_ALREADYREVOLUTION, ADVISOR_SHARE);
        return;
    }
    // This is the share stored by the last nation_update_rebel_sentiment for the human nation; it
    // is not computed again here.
    const i16 share = static_cast<i16>(ds_read16(INDEPENDENCE_REBEL_PERCENT));
    if (share < REBEL_MAJORITY) {
        call_message_set_number(0, share);
        call_message_show_with_advisor(INDEPENDENCE_TEXT_TOOTORY, ADVISOR_SHARE);
        return;
    }
    if (game_header_game_flags() & GAME_FLAG_HOT_SEAT) {
        if (call_message_show_with_advisor(INDEPENDENCE_TEXT_MULTIREV, ADVISOR_SHARE) != 1) return;
        // The hot seat flag must be gone before the declaration, since war_of_succession returns
        // at once while it is set and no tory power would be found. The player whose turn it is
        // becomes the single human nation.
        game_header_set_game_flags(static_cast<u8>(game_header_game_flags() & ~GAME_FLAG_HOT_SEAT));
        game_header_set_human_nation(game_header_current_nation());
    }
    call_message_set_country_name(0, 0, static_cast<u16>(game_header_human_nation()));
    // Only answer 2 declares; any other answer leaves the menu without a declaration.
    if (call_message_show_with_advisor(INDEPENDENCE_TEXT_DECLARE, ADVISOR_SHARE) == 2)
        call_nation_declare_independence();
}

// Turns the game into the war of independence. The order matters: the tory power must exist before
// the foreign powers are ranked, the intervention force is worked out before those powers
// withdraw, and the state flag is set before the king's side receives its slot, its sight of the
// map and its relations.
void nation_declare_independence() {
    const i16 human = game_header_human_nation();
    const u16 h = static_cast<u16>(human);
    call_european_nation_select(human);
    const i16 year = game_header_year();
    // The year is kept as two bytes: 1776 is stored as 17 and 76.
    ds_write8(INDEPENDENCE_YEAR_HIGH, static_cast<u8>(year / 100));
    ds_write8(INDEPENDENCE_YEAR_LOW, static_cast<u8>(year % 100));
    ds_write16(nation_field(h, NATION_LIBERTY_BELLS), 0);
    // Covers a declaration made before any succession took place, for example when succession was
    // not allowed earlier.
    if (tory_power() < 0) call_war_of_succession();
    call_music_change_mood(MOOD_ALARM);
    call_declaration_of_independence_show();

    // The foreign powers: the weaker of the others intervenes, the stronger sends mercenaries.
    u8 order[POWERS];
    powers_by_score(order);
    ds_write16(INDEPENDENCE_MERCENARY_POWER, 0xFFFF);
    for (const u8 n : order) {
        if (static_cast<i16>(ds_read16(INDEPENDENCE_MERCENARY_POWER)) >= 0) break;
        // With the order 2, 0, 3, 1, human 0 and tory power 2, power 3 intervenes and power 1
        // sends the mercenaries.
        if (n == human || n == tory_power()) continue;
        if (static_cast<i16>(ds_read16(INDEPENDENCE_INTERVENTION_POWER)) < 0)
            ds_write16(INDEPENDENCE_INTERVENTION_POWER, n);
        else
            ds_write16(INDEPENDENCE_MERCENARY_POWER, n);
    }

    // The intervention force, from the intervening power's strength and the difficulty.
    const i16 w = static_cast<i16>(ds_read16(INDEPENDENCE_INTERVENTION_POWER));
    if (is_power(w)) {
        const u16 wu = static_cast<u16>(w);
        const i16 e = game_header_difficulty();
        // Easier games get a larger force: difficulty 0 adds 2, difficulties 1 and 2 add 1, and 3
        // and 4 add nothing.
        const i16 d = static_cast<i16>((4 - e) >> 1);
        const u16 by_type = static_cast<u16>(STATS_UNITS_BY_TYPE + STATS_UNITS_BY_TYPE_STRIDE * wu);
        const i16 ships = static_cast<i16>(ds_read8(static_cast<u16>(by_type + UNIT_PRIVATEER)) +
                                           ds_read8(static_cast<u16>(by_type + UNIT_FRIGATE)));
        // With 3 ships and d = 1 this is (3 + 1 + 4) / 2 = 4 warships. Twice that number, here 8,
        // then limits both artillery and cavalry.
        const i16 warships = static_cast<i16>((ships + d + 4) / 2);
        const i16 t = static_cast<i16>(2 * warships);
        const i16 a = static_cast<i16>(
            static_cast<u16>(ds_read16(static_cast<u16>(STATS_ATTACK + 2 * wu)) + 1) >> 5);
        const i16 artillery = std::min(t, static_cast<i16>((a + d + 4) / 2));
        const i16 f =
            static_cast<i16>((ds_read8(static_cast<u16>(STATS_FIELD_FORCE + wu)) + 1) >> 4);
        const i16 cavalry = std::min(t, static_cast<i16>(static_cast<i8>(f + d + 2) / 2));
        const i16 colonists = ds_read8(static_cast<u16>(STATS_COLONISTS + wu));
        // The land units together are held to 3 * t, six for each warship. At difficulty 2 with t
        // = 8, 4 artillery, 2 cavalry and 40 colonists, the first term is (4 - 2 + 9) / 2 = 5 and
        // the limit 24 - 2 - 4 = 18, so 5 infantry come.
        const i16 infantry = std::min(static_cast<i16>((colonists / 10 - e + 9) / 2),
                                      static_cast<i16>(3 * t - cavalry - artillery));
        ds_write16(static_cast<u16>(INDEPENDENCE_FORCE + 2 * WAR_KIND_INFANTRY),
                   static_cast<u16>(infantry));
        ds_write16(static_cast<u16>(INDEPENDENCE_FORCE + 2 * WAR_KIND_CAVALRY),
                   static_cast<u16>(cavalry));
        ds_write16(static_cast<u16>(INDEPENDENCE_FORCE + 2 * WAR_KIND_WARSHIPS),
                   static_cast<u16>(warships));
        ds_write16(static_cast<u16>(INDEPENDENCE_FORCE + 2 * WAR_KIND_ARTILLERY),
                   static_cast<u16>(artillery));
    }

    const i16 tory = tory_power();
    // The intervening and the mercenary power withdraw as well; from here on they act only through
    // the numbers stored above.
    for (i16 n = 0; n < static_cast<i16>(POWERS); ++n)
        if (n != human && n != tory) call_nation_withdraw(n);
    call_nation_seize_units_in_europe(human);
    call_tory_nation_set_color();
    // From now on nation_update_rebel_sentiment takes its war branch, and the menu answers that
    // the revolution has already begun.
    game_header_set_state_flags(
        static_cast<u8>(game_header_state_flags() | STATE_FLAG_INDEPENDENCE_BIT));

    // The king's forces see what the rebels have seen, besides what they saw themselves: the
    // tory power's seen bit is only ever added, and the low nibble (the tile's value as a colony
    // site) stays.
    const far_pointer seen = call_map_visibility_pointer(0, 0);
    const u32 tiles = static_cast<u32>(map_width()) * static_cast<u32>(map_height());
    for (u32 i = 0; i < tiles; ++i) {
        const far_pointer v = far_add(seen, static_cast<u16>(i));
        const u8 b = far_read8(v);
        // Without a tory power seen_bit gives 0, and the tile is written back unchanged.
        if (b & seen_bit(human)) far_write8(v, static_cast<u8>(b | seen_bit(tory)));
    }

    if (is_power(tory)) {
        // The succession left this slot marked as not playing; the computer now plays it against
        // the human nation.
        player_set_controller(static_cast<u16>(tory), PLAYER_COMPUTER);
        call_independence_nations_add_relation_flags(human, tory, RELATIONS_SET_BY_DECLARATION);
        call_independence_nations_remove_relation_flags(human, tory,
                                                        RELATIONS_CLEARED_BY_DECLARATION);
    }
    call_map_view_redraw(1);
    call_message_set_string(0, far_make(cpu.DS, player_leader_name_offset(h)));
    call_message_show_with_advisor(INDEPENDENCE_TEXT_INDEPENDENCE, ADVISOR_SHARE);
    // The rebels' units cannot move again this turn once independence is declared.
    for (i16 u = static_cast<i16>(game_header_unit_count() - 1); u >= 0; --u)
        if (unit_nation(static_cast<u16>(u)) == h) call_unit_use_up_moves(u);
    ds_write16(nation_field(h, NATION_WORD_22), 0);
    if (is_power(tory)) {
        const u16 t = static_cast<u16>(tory);
        ds_write16(nation_field(t, NATION_WORD_22), 0);
        const u16 fathers = nation_field(t, FATHER_BYTE_10);
        ds_write8(fathers, static_cast<u8>(ds_read8(fathers) & ~FATHER_10_BIT));
    }
}

// Removes the nation's units that are not on the inner map. Each lost ship is reported by its type
// name, while other units go without a message.
void nation_seize_units_in_europe(i16 nation) {
    for (i16 u = static_cast<i16>(game_header_unit_count() - 1); u >= 0; --u) {
        const u16 uu = static_cast<u16>(u);
        if (unit_nation(uu) != static_cast<u8>(nation)) continue;
        if (call_independence_map_is_inner_tile(unit_x(uu), unit_y(uu))) continue;
        if (unit_type_is_ship(unit_type(uu))) {
            // The type has to be read before the deletion below, after which the index may no
            // longer stand for this unit.
            call_message_set_table_string(0, unit_type_record_name(unit_type(uu)));
            call_message_show_with_advisor(INDEPENDENCE_TEXT_SEIZURE, ADVISOR_SEIZURE);
        }
        call_unit_delete(u);
    }
}

// Shows the picture, signs it with the human leader's name, waits for the player and then restores
// the game screen. A missing letter sheet only leaves the signature out, so the wait and the
// restoring steps still run.
void declaration_of_independence_show() {
    {
        message_stack_buffer palette(PALETTE_BUFFER);
        // A picture that fails to load ends the screen here, before the display, the palette or
        // the colour cycling has been changed.
        if (call_picture_load(INDEPENDENCE_TEXT_DECOIND,
                              dos_surface_read(DATA_SEGMENT, BACKGROUND_SURFACE), 0,
                              palette.far()) != 0)
            return;
        call_screen_clear();
        // Colour cycling must rest while the picture's own palette is in use, or it would keep
        // changing the picture's colours.
        ds_write16(CYCLE_ON, 0);
        call_palette_set(palette.far());
        call_surface_copy_rectangle(0, 0, 320, 200, dos_surface_read(DATA_SEGMENT, SCREEN_SURFACE),
                                    dos_surface_read(DATA_SEGMENT, BACKGROUND_SURFACE));
        call_screen_show_rectangle(0, 0, 0, 200, 320, 0);
    }
    // The letter sheets go into the sprite arena, so it is reset before the signature and reloaded
    // once the drawing is done.
    call_sprite_arena_reset();
    {
        message_stack_buffer name(SIGNATURE_BUFFER + 1);
        signature_text(name.at, static_cast<u16>(game_header_human_nation()));
        bool flourish_missing = false;
        draw_signature(name.at, &flourish_missing);
        if (flourish_missing) return;
    }
    call_sprite_arena_reload();
    call_wait_for_key_or_click();
    call_screen_clear();
    // The game's palette comes back after the screen is cleared, so the document is not seen in
    // the wrong colours.
    call_palette_set(CURRENT_PALETTE);
    // Cycling resumes only if the player's options do not switch it off.
    ds_write16(CYCLE_ON, (game_header_game_options() & OPTION_CYCLING_OFF) ? 0 : 1);
    call_screen_redraw_all();
}

// ---- the module's helpers ----

void map_view_show_event_tile(i16 x, i16 y) {
    // Events off the inner map, such as those in Europe, leave the view where it is.
    if (call_independence_map_is_inner_tile(x, y) == 0) return;
    if (game_header_map_screen_mode() == 1) call_map_cursor_set(x, y);
    // The centre is written before the redraw, which is what brings the event's tile into view.
    ds_write16(MAP_VIEW_CENTRE_X_WORD, static_cast<u16>(x));
    ds_write16(MAP_VIEW_CENTRE_Y_WORD, static_cast<u16>(y));
    call_map_view_redraw(1);
}

u16 independence_nations_add_relation_flags(i16 a, i16 b, u16 flags) {
    return call_nations_add_relation_flags(a, b, flags);
}

u16 independence_nations_remove_relation_flags(i16 a, i16 b, u16 flags) {
    return call_nations_remove_relation_flags(a, b, flags);
}

u16 independence_map_is_inner_tile(i16 x, i16 y) {
    return call_map_is_inner_tile(x, y);
}
