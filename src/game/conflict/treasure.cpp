// Treasure trains (treasure.h).
#include "treasure.h"

#include "combat_texts.h"
#include "game_header.h"
#include "message.h"
#include "names.h"
#include "nation_record.h"
#include "unit.h"

#include "glue_message_show.h"
#include "glue_message_text.h"
#include "glue_nation.h"
#include "glue_sound_music.h"
#include "glue_treasure.h"
#include "glue_unit_table.h"

namespace {

// Turns a treasure unit into gold for its nation and removes the unit. After independence the full
// worth is paid at once. Before it the crown makes an offer, and a refusal leaves before gold,
// records or unit are touched. Both paths then meet to credit the treasury and the sales proceeds,
// and the unit is deleted last.
constexpr u16 FATHER_TREASURE = 10;

} // namespace

i16 unit_cash_treasure(i16 unit, i16 nation) {
    const u16 n = static_cast<u16>(nation);
    const u16 worth = static_cast<u16>(unit_specialty(static_cast<u16>(unit)) * 100);
    u16 paid = worth;
    // Independence skips the offer, so this path cannot be declined and paid stays equal to worth.
    if (game_header_state_flags() & STATE_FLAG_INDEPENDENCE) {
        call_message_set_number(0, worth);
        call_message_show_with_advisor(COMBAT_TEXT_CASHTREASURE, 2);
        call_music_event_mood(2);
    } else {
        const u16 difficulty = game_header_difficulty();
        const u16 tax = nation_tax_rate(n);
        const bool father = call_nation_has_founding_father(nation, FATHER_TREASURE) != 0;
        call_message_set_table_string(
            0, ds_read16(static_cast<u16>(NAMES_DIFFICULTY + 2 * difficulty)));
        call_message_set_string(1, far_make(cpu.DS, player_field(n, PLAYER_LEADER_NAME)));
        call_message_set_country_name(2, 0, n);
        call_message_set_number(0, tax);
        // The section's name: "KINGGALLEON" and the digit of the offer.
        message_stack_buffer section(16);
        mem_copy(cpu.SS, section.at, cpu.DS, COMBAT_TEXT_KINGGALLEON, 11);
        // Two bytes are copied, the digit and its closing NUL, so the section name ends properly
        // inside the 16-byte buffer.
        mem_copy(cpu.SS, static_cast<u16>(section.at + 11), cpu.DS,
                 father ? COMBAT_TEXT_DIGIT3 : COMBAT_TEXT_DIGIT2, 2);
        call_music_play_track(62);
        const u16 answer = call_message_show_game_text(section.at);
        // Leaving here keeps the unit, so the offer can be made again later.
        if (answer != 1) return static_cast<i16>(answer);
        u16 share = tax;
        if (!father) {
            share = static_cast<u16>(2 * tax);
            // The share has a floor that rises with difficulty: at difficulty 2 and tax 10, twice
            // the tax is 20, so the floor of 60 applies.
            if (share < 50 + 5 * difficulty) share = static_cast<u16>(50 + 5 * difficulty);
        }
        if (share > 90) share = 90;
        // The product is formed in 32 bits because 90 * 1000 already exceeds 65535. A worth of
        // 1000 at share 60 gives the crown 600 and the player 400.
        const u16 crown = static_cast<u16>(static_cast<u32>(share) * worth / 100);
        paid = static_cast<u16>(worth - crown);
        call_message_set_number(0, worth);
        call_message_set_number(1, share);
        call_message_set_number(2, paid);
        call_message_set_table_string(0, call_nation_adjective(nation));
        call_message_set_table_string(1, ds_read16(static_cast<u16>(NAMES_HOME_PORT + 2 * n)));
        call_music_event_mood(2);
        call_message_show_with_advisor(COMBAT_TEXT_LOOTCASH, 2);
        nation_set_crown_take(n, nation_crown_take(n) + crown);
    }
    // The treasury keeps to its range (the game adds without a limit).
    call_nation_add_gold(nation, paid);
    nation_set_sales_proceeds(n, nation_sales_proceeds(n) + paid);
    call_unit_delete(unit);
    return 0;
}
