// The king: taxes and war (see king.h).
#include "king.h"

#include "ai_strategy.h"
#include "colony_record.h"
#include "game_header.h"
#include "glue_europe_draw.h"
#include "glue_europe_training.h"
#include "glue_game_flow_needs.h"
#include "glue_king.h"
#include "glue_memory.h"
#include "glue_message.h"
#include "glue_message_dialog.h"
#include "glue_message_show.h"
#include "glue_message_text.h"
#include "glue_nation.h"
#include "glue_random.h"
#include "glue_sound_music.h"
#include "glue_status_panel.h"
#include "glue_text_file.h"
#include "glue_unit_table.h"
#include "message.h"
#include "message_show.h"
#include "names.h"
#include "nation.h"
#include "trial_output.h"
#include "unit.h"
#include "verify.h"

namespace {

constexpr u8 FLAG_BROKEN_AWAY = 0x04;
constexpr u8 RELATION_CROWN_WAR = 0x10;
constexpr u16 FATHER_NO_WARS = 19;
constexpr u16 KING_PORTRAIT = 8;
constexpr u16 SOUND_TAX_RISE = 62;
constexpr u16 SOUND_PARTY = 86;
constexpr u16 MOOD_GOOD = 2;
constexpr u16 GOOD_FOOD = 0;
constexpr u16 GOOD_HORSES = 8;
constexpr u16 GOOD_TOOLS = 14;
constexpr u16 GOOD_MUSKETS = 15;
constexpr u16 GOODS = 16;
constexpr u16 TYPE_SOLDIER = 1;
constexpr u8 SPECIALTY_VETERAN = 21;

// The form of address for the difficulty and the leader's name into slots 0 and 1.
void set_address_and_leader(u16 n) {
    // These two slots are filled before a royal message is shown; callers use slots 2 and 3 for
    // what the particular text needs.
    call_message_set_table_string(
        0, ds_read16(static_cast<u16>(KING_FORMS_OF_ADDRESS + 2 * game_header_difficulty())));
    call_message_set_string(1, far_make(DATA_SEGMENT, player_leader_name_offset(n)));
}

// Line `line` of a GAME.TXT list into string slot `slot`.
void set_list_line(u16 slot, u16 section, u16 line) {
    // Each read lands in the one KING_LINE_BUFFER, so the line goes to its slot before another is
    // read.
    call_text_file_read_section_line(MESSAGE_FILE_GAME, section, line);
    call_message_set_string(slot, far_make(DATA_SEGMENT, KING_LINE_BUFFER));
}

// The amount is sign-extended to 32 bits before the unsigned addition, so a negative one would
// subtract.
void ds_long_add_word(u16 offset, i16 amount) {
    ds_write32(offset, ds_read32(offset) + static_cast<u32>(static_cast<i32>(amount)));
}

bool broken_away(u16 m) {
    return (nation_flags(m) & FLAG_BROKEN_AWAY) != 0;
}

// A computer power's refusal of a rise: the good it boycotts, -1 none.
i16 refusal_good(u16 n) {
    // Looks for the most traded good. Since the best starts at 0 and must be exceeded, goods with
    // no trade or a negative figure are passed over, and a tie keeps the lower index. Horses,
    // tools and muskets are never given up, and a good under boycott cannot be chosen twice.
    i16 best = -1;
    i32 most = 0;
    for (u16 g = 0; g < GOODS; ++g) {
        if (g == GOOD_HORSES || g == GOOD_TOOLS || g == GOOD_MUSKETS) continue;
        if (nation_boycotts(n) & (1u << g)) continue;
        const i32 q = nation_goods_traded(n, g);
        if (q > most) {
            most = q;
            best = static_cast<i16>(g);
        }
    }
    return best;
}

} // namespace

// Decides whether a tax event is due and picks its kind by a score, then leaves the change itself
// to nation_change_tax_rate. It returns 1 when an event took place, even if the player refused the
// rise, and nation_europe_turn then skips the war check.
u16 king_raise_tax() {
    const u16 n = nation_selected();
    const i16 turn = game_header_turn();
    const i16 year = game_header_year();
    const u8 tax = nation_tax_rate(n);
    if (ds_read8(static_cast<u16>(NATION_COLONY_COUNTS + n)) == 0 || turn < 30 || tax > 85)
        return 0;
    // For a human the interval shrinks by 2 for each difficulty level: in 1650 it is 15 + 4 = 19
    // turns at difficulty 0 and 15 - 4 = 11 at difficulty 4. The event comes only on turns that
    // are multiples of it.
    i16 interval = year < 1601 ? 18 : (year <= 1700 ? 15 : (year <= 1750 ? 12 : 9));
    if (nation_is_human(static_cast<i16>(n)))
        interval = static_cast<i16>(interval - (2 * game_header_difficulty() - 4));
    if (turn % interval != 0) return 0;
    // A high score means a heavier demand. Turn 120, tax 10, party score 0, 20 colonists and 1000
    // gold add 4 - 50 + 20 + 10 = -16, so a draw of up to 115 stays at 99 or less and brings a
    // cut. A high tax thus favours relief, while wealth and past parties work against it.
    const i16 score = static_cast<i16>(call_random_between(1, 1000) + turn / 30 +
                                       10 * static_cast<i16>(ds_read16(KING_PARTY_SCORE)) -
                                       5 * tax + ds_read8(static_cast<u16>(NATION_COLONISTS + n)) +
                                       nation_gold_field(n) / 100);
    set_address_and_leader(n);
    u16 section;
    i16 change;
    bool war = score >= 650 && score <= 949;
    if (score <= 99) {
        const i16 cut = static_cast<i16>(call_random_between(2, 5));
        // The cut is never larger than the tax; with no tax to cut there is no event.
        change = static_cast<i16>(-(cut < tax ? cut : tax));
        if (change == 0) return 0;
        section = KING_TEXT_VICTORY;
        set_list_line(2, KING_TEXT_COUNTRIES,
                      static_cast<u16>(static_cast<i8>(game_header_king_value()) - 1));
    } else if (score <= 649 && game_header_king_counter() <= 29) {
        const u8 weddings = game_header_king_counter();
        game_header_set_king_counter(static_cast<u8>(weddings < 1 ? 1 : weddings + 1));
        section = KING_TEXT_WIFE;
        change = 1;
        set_list_line(2, KING_TEXT_ORDINAL, static_cast<u16>(game_header_king_counter() - 1));
    } else if (score <= 949) {
        war = true;
        section = KING_TEXT_WAR;
        change = 2;
    } else if (score <= 1099) {
        section = KING_TEXT_NAVACT;
        change = static_cast<i16>(call_random_between(3, 4));
    } else {
        section = KING_TEXT_STAMPACT;
        change = static_cast<i16>(call_random_between(5, 8));
        call_message_set_country_name(2, 0, n);
    }
    // Draws again until the enemy differs from the present one, then keeps it in the header, where
    // the victory text above finds it. Countries are numbered from 1 and the list lines from 0.
    if (war) {
        u16 enemy;
        do enemy = call_random_between(1, 8);
        while (enemy == game_header_king_value());
        game_header_set_king_value(static_cast<u8>(enemy));
        section = KING_TEXT_WAR;
        change = 2;
        set_list_line(2, KING_TEXT_COUNTRIES, static_cast<u16>(enemy - 1));
    }
    // Records the change as drawn, before nation_change_tax_rate clamps it or the player turns it
    // down.
    nation_set_last_tax_change(n, change);
    call_nation_change_tax_rate(section, change);
    return 1;
}

// Writes the new rate at once and takes it back if the power refuses. A human may refuse by a
// goods party, a computer power by a silent boycott; either way the good is boycotted from then
// on.
void nation_change_tax_rate(u16 section, i16 change) {
    const u16 n = nation_selected();
    const i16 tax = nation_tax_rate(n);
    // Both clamps adjust change along with the rate, so that subtracting it later restores the old
    // rate exactly. A cut of 5 from a tax of 3 becomes 3; a rise of 5 from 2 below the limit
    // becomes 2.
    if (change < 0 && -change > tax) change = static_cast<i16>(-tax);
    i16 raised = static_cast<i16>(tax + change);
    if (raised > KING_TAX_MAX) {
        change = static_cast<i16>(change - (raised - KING_TAX_MAX));
        raised = KING_TAX_MAX;
    }
    nation_set_tax_rate(n, static_cast<u8>(raised));
    if (!nation_is_human(static_cast<i16>(n))) {
        if (change > 0 && ai_strategy_applies(static_cast<int>(n))) {
            verify_waive();
            // The default answer is to accept while the new rate is within the power's tolerance,
            // and ai_strategy_decide gives the final one. If no good is left to boycott, the rise
            // stands despite a refusal.
            const int accept =
                ai_knob_value(static_cast<int>(n), AI_KNOB_TAX_TOLERANCE) >= raised ? 1 : 0;
            if (!ai_strategy_decide(static_cast<int>(n), AI_DECIDE_TAX_RISE, accept, raised, 0)) {
                const i16 good = refusal_good(n);
                if (good >= 0) {
                    nation_set_tax_rate(n, static_cast<u8>(raised - change));
                    nation_set_boycotts(n, static_cast<u16>(nation_boycotts(n) | (1u << good)));
                    trial_tax_refused(static_cast<int>(n), good);
                }
            }
        }
        return;
    }
    if (change == 0) return;
    // The goods party's candidates: the largest stock of each good not boycotted over the
    // power's coastal colonies, drawn by weight of the good's trade.
    i32 weight[GOODS];
    i16 best[GOODS] = {};
    i16 where[GOODS];
    for (u16 g = 0; g < GOODS; ++g) {
        const i32 q = nation_goods_traded(n, g);
        // Purchases and sales weigh alike, by hundreds. Muskets with a trade of 1250 weigh 12 / 4
        // = 3, food with the same trade 12 / 2 = 6.
        weight[g] = (q < 0 ? -q : q) / 100;
        if (g == GOOD_FOOD || g == GOOD_TOOLS) weight[g] /= 2;
        if (g == GOOD_HORSES || g == GOOD_MUSKETS) weight[g] /= 4;
        where[g] = -1;
    }
    for (i16 c = 0; c < game_header_colony_count(); ++c) {
        const u16 k = static_cast<u16>(c);
        if (colony_nation(k) != n || !(colony_request_flags(k) & COLONY_COASTAL)) continue;
        for (u16 g = 0; g < GOODS; ++g) {
            if (nation_boycotts(n) & (1u << g)) continue;
            // The best stock starts at 0, so a good that no coastal colony holds keeps where at -1
            // and is no candidate. Between equal stocks the first colony wins.
            if (colony_stock(k, g) > best[g]) {
                best[g] = colony_stock(k, g);
                where[g] = c;
            }
        }
    }
    i32 sum = 0;
    for (u16 g = 0; g < GOODS; ++g)
        if (where[g] >= 0) sum += weight[g];
    // The draw is used up good by good. With weights 3, 0 and 5 and r = 4, the first leaves 1, the
    // second is too light and the third is taken.
    i32 r = call_random_between(1, static_cast<u16>(sum));
    i16 candidate = -1;
    for (u16 g = 0; g < GOODS && candidate < 0; ++g) {
        if (where[g] < 0) continue;
        if (weight[g] >= r)
            candidate = static_cast<i16>(g);
        else
            r -= weight[g];
    }
    call_message_set_number(0, static_cast<u32>(change < 0 ? -change : change));
    call_message_set_number(1, static_cast<u32>(raised));
    // A cut, or a rise with no goods to throw away, is only announced; the rate written above
    // stands.
    if (change < 0 || candidate < 0) {
        if (change < 0)
            call_music_event_mood(MOOD_GOOD);
        else
            call_sound_command(SOUND_TAX_RISE);
        call_message_show_with_king(section);
        return;
    }
    const u16 g = static_cast<u16>(candidate);
    const u16 colony = static_cast<u16>(where[g]);
    const u16 good_name = ds_read16(static_cast<u16>(NAMES_GOODS + 2 * g));
    {
        // The colony name, a space and the good's name share one string. The second copy is
        // limited by what the first used, so at most 63 of the 64 bytes are filled.
        message_stack_buffer text(64);
        const u16 length =
            message_far_copy(text.far(), far_make(DATA_SEGMENT, colony_name_offset(colony)), 24);
        ds_write8(static_cast<u16>(text.at + length), ' ');
        message_far_copy(far_make(cpu.SS, static_cast<u16>(text.at + length + 1)),
                         call_string_table_entry_far(good_name), static_cast<u16>(62 - length));
        call_message_set_string(3, text.far());
    }
    ds_write16(MESSAGE_TRIBE_PORTRAIT, KING_PORTRAIT);
    const far_pointer box = call_message_load(section, MESSAGE_FILE_GAME, 0);
    if (!box) return;
    call_text_file_read_section_line(MESSAGE_FILE_GAME, KING_TEXT_TAXOPTIONS, 0);
    call_message_add_element(box, far_make(DATA_SEGMENT, KING_LINE_BUFFER), 1);
    call_text_file_read_section_line(MESSAGE_FILE_GAME, KING_TEXT_TAXOPTIONS, 1);
    {
        // The second option is expanded with the message slots, so the strings and numbers above
        // must be set before it.
        message_stack_buffer expanded(160);
        call_message_expand_text(KING_LINE_BUFFER, expanded.at);
        call_message_add_element(box, expanded.far(), 2);
    }
    call_sound_command(SOUND_TAX_RISE);
    const u16 answer = call_message_run(box);
    call_memory_free(box);
    call_screen_redraw_all();
    // Only the second option refuses; any other answer accepts the rise.
    if (answer != 2) return;
    nation_set_tax_rate(n, static_cast<u8>(nation_tax_rate(n) - change));
    // The party destroys up to 100 of the good and gives the colony as many liberty bells: a stock
    // of 250 falls to 150, a stock of 60 to 0 for 60 bells.
    const i16 stock = colony_stock(colony, g);
    const i16 amount = stock < 100 ? stock : 100;
    colony_set_stock(colony, g, static_cast<i16>(stock - amount));
    ds_long_add_word(colony_field(colony, COLONY_LIBERTY_BELLS), amount);
    call_message_set_number(0, static_cast<u32>(amount));
    call_message_set_table_string(0, good_name);
    call_message_set_string(1, far_make(DATA_SEGMENT, colony_name_offset(colony)));
    call_message_set_table_string(2, ds_read16(static_cast<u16>(NAMES_HOME_PORT + 2 * n)));
    call_sound_command(SOUND_PARTY);
    call_message_show_with_advisor(KING_TEXT_TEAPARTY, 1);
    nation_set_boycotts(n, static_cast<u16>(nation_boycotts(n) | (1u << g)));
}

// The king breaks one of a human power's peace treaties and sends gold and soldiers for the war.
// The conditions come first, and nothing changes until all of them are passed.
void king_declare_war() {
    const u16 p = nation_selected();
    const i16 pp = static_cast<i16>(p);
    const u8 difficulty = game_header_difficulty();
    if (!nation_is_human(pp) || call_nation_has_founding_father(pp, FATHER_NO_WARS)) return;
    // The waiting time depends on difficulty: turn 400 at difficulty 0, turn 134 at difficulty 4,
    // where 6 * 134 = 804.
    if ((difficulty + 2) * game_header_turn() < 800) return;
    i16 treaties = 0;
    for (u16 m = 0; m < NATION_COUNT; ++m) {
        if (m == p || static_cast<i16>(m) == game_header_tory_nation() || broken_away(m)) continue;
        const u16 r = call_nation_relation(pp, static_cast<i16>(m));
        if (r & RELATION_PEACE) ++treaties;
        // A single power with only RELATION_MET under the mask calls the event off, even if others
        // have treaties.
        if ((r & 0x60) == RELATION_MET) return;
    }
    if (treaties == 0) return;
    call_random_reseed();
    // More treaties narrow the range and make war likelier. At difficulty 2 the draws 0 to 2 pass,
    // out of 0 to 60 with one treaty and 0 to 20 with three.
    if (difficulty < call_random_between(0, static_cast<u16>(80 - 20 * treaties))) return;
    u16 m;
    // Draws until it meets a treaty partner; the count above made sure there is one, or this would
    // not end.
    do m = call_random_between(0, 3);
    while (m == p || !(call_nation_relation(pp, static_cast<i16>(m)) & RELATION_PEACE) ||
           broken_away(m));
    const u8 own = ds_read8(static_cast<u16>(KING_STATISTIC + p));
    const u8 enemy = ds_read8(static_cast<u16>(KING_STATISTIC + m));
    i32 gold = 100 * difficulty + 100;
    i16 soldiers = 1;
    // Help grows with the enemy's lead. At difficulty 2 with 20 against 44, gold is 300 + 25 * 24
    // = 900 and soldiers 24 / 8 + 1 = 4, within the limits of 1500 and 4 set below.
    if (own < enemy) {
        gold += 25 * (enemy - own);
        soldiers = static_cast<i16>((enemy - own) / 8 + 1);
    }
    if (gold > 2500 - 500 * difficulty) gold = 2500 - 500 * difficulty;
    if (soldiers > 6 - difficulty) soldiers = static_cast<i16>(6 - difficulty);
    set_address_and_leader(p);
    call_message_set_table_string(2, call_nation_adjective(static_cast<i16>(m)));
    call_message_set_number(0, static_cast<u32>(gold));
    call_message_set_number(1, static_cast<u32>(soldiers));
    call_message_show_with_king(KING_TEXT_NEWWAR);
    // The gift goes through the clamp (a mend: it was added unclamped).
    call_nation_add_gold(pp, gold);
    const i16 docks = static_cast<i16>(pp - 20);
    for (i16 i = 0; i < soldiers; ++i) {
        const i16 u = call_unit_create(TYPE_SOLDIER, p, docks, docks);
        // A full unit table ends the gift early; the war goes ahead all the same.
        if (u < 0) break;
        unit_set_specialty(static_cast<u16>(u), SPECIALTY_VETERAN);
    }
    call_nations_remove_relation_flags(pp, static_cast<i16>(m), RELATION_PEACE);
    call_nations_add_relation_flags(pp, static_cast<i16>(m), RELATION_CROWN_WAR);
    game_header_set_war_declared_turn(m, game_header_turn());
}

// A low tax makes the petition backfire. At turn 450 and difficulty 3 the threshold is 4 * 2 * 2 =
// 16, so a tax up to 21 is raised by 2, 4 or 6. Above that, one time in four it falls by 1 or 2,
// and otherwise nothing changes.
void king_answer_tax_petition() {
    const u16 n = nation_selected();
    const u8 difficulty = game_header_difficulty();
    const i8 threshold = static_cast<i8>(4 * (game_header_turn() / 400 + 1) * (difficulty / 2 + 1));
    const i16 tax = nation_tax_rate(n);
    if (tax < 2 || tax <= static_cast<i8>(threshold + 5)) {
        call_nation_change_tax_rate(KING_TEXT_RAISE,
                                    static_cast<i16>(2 * call_random_between(1, difficulty)));
    } else if (call_random_between(1, static_cast<u16>(difficulty + 1)) == 1) {
        call_nation_change_tax_rate(KING_TEXT_LOWER,
                                    static_cast<i16>(-static_cast<i16>(
                                        call_random_between(1, static_cast<u16>(5 - difficulty)))));
    } else {
        call_message_show(KING_TEXT_NOTHING, MESSAGE_FILE_GAME, 0);
    }
}

// Trades a grant of gold for a higher tax. Each grant makes later ones smaller and dearer: a human
// at difficulty 2 with 3 grants gets 4 - 2 = 2 hundreds for a rise of 1 + 3 + 5 = 9. The grant
// never drops below 100, and from a tax of 60 on the king refuses.
void king_demand_tax_increase() {
    const u16 n = nation_selected();
    const bool human = nation_is_human(static_cast<i16>(n));
    const u8 difficulty = game_header_difficulty();
    if (nation_tax_rate(n) >= 60) {
        if (human) call_message_show_game_text(KING_TEXT_NO);
        return;
    }
    const i16 base = human ? static_cast<i16>(6 - difficulty) : 6;
    const i16 grants = nation_grants(n);
    i16 units = static_cast<i16>(base - (grants + 1) / 2);
    if (units < 1) units = 1;
    const i32 grant = 100 * units;
    call_message_set_number(0, static_cast<u32>(grant));
    // A computer power accepts without being asked.
    if (human && call_message_show_game_text(KING_TEXT_FUND) != 1) return;
    // The grant goes through the clamp (a mend: it was added unclamped).
    call_nation_add_gold(static_cast<i16>(n), grant);
    // The gold is already paid and the grant is counted below, whatever a human answers to the
    // rise.
    call_nation_change_tax_rate(KING_TEXT_TAX, static_cast<i16>(difficulty / 2 + grants + 5));
    nation_set_grants(n, static_cast<u8>(grants + 1));
    if (human) call_europe_screen_redraw();
}

void king_welcome_show() {
    set_address_and_leader(nation_selected());
    call_message_show(KING_TEXT_WELCOME, MESSAGE_FILE_GAME, 0);
}
