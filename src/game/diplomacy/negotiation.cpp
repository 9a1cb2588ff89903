// Negotiations between the powers (negotiation.h).
#include "negotiation.h"

#include "colony_record.h"
#include "diplomacy_texts.h"
#include "game_header.h"
#include "map.h"
#include "map_layers.h"
#include "message.h"
#include "message_show.h"
#include "names.h"
#include "nation.h"
#include "statistics.h"
#include "tribe_record.h"
#include "unit.h"

#include "glue_colony_table.h"
#include "glue_contacts.h"
#include "glue_crt_string.h"
#include "glue_keyboard.h"
#include "glue_map.h"
#include "glue_memory.h"
#include "glue_message.h"
#include "glue_message_dialog.h"
#include "glue_message_show.h"
#include "glue_message_text.h"
#include "glue_nation.h"
#include "glue_negotiation.h"
#include "glue_pedia_woodcut.h"
#include "glue_production.h"
#include "glue_random.h"
#include "glue_relations.h"
#include "glue_sound_music.h"
#include "glue_text_build.h"
#include "glue_text_file.h"
#include "glue_tribe_relations.h"
#include "glue_unit_stack.h"
#include "glue_unit_table.h"
#include "glue_village_table.h"

namespace {

constexpr u16 POWERS = 4;
constexpr u16 GOODS = 16;
constexpr u16 FATHER_DIPLOMAT = 19;
constexpr u8 PRIVATEER = 16;
// A byte for each good, 16 to a power: power b's price for a good is at 16 * b + good.
constexpr u16 SELL_PRICES = 0x84BC;
constexpr u16 LANDING_LOCK = 0x1740;
constexpr u16 MOOD_WAR = 4;
// Marks a tribute that was asked for and turned down. The tributes worked out by assess are
// multiples of 25, so none of them can equal 999.
constexpr i16 REFUSED = 999;
constexpr u16 NAME_BUFFER = 24;
constexpr u16 TITLE_BUFFER = 64;

// The relation is directed: what a holds about b may differ from what b holds about a, so the
// order of the arguments matters.
u8 relation(i16 a, i16 b) {
    return static_cast<u8>(call_nation_relation(a, b));
}
bool treaty(i16 a, i16 b) {
    return (relation(a, b) & RELATION_TREATY) != 0;
}
// War is contact without a treaty. Two powers that have not met have neither bit, and so are not
// at war.
bool at_war_with(i16 a, i16 b) {
    return (relation(a, b) & RELATION_STANDING) == RELATION_CONTACT;
}
u16 military(i16 n) {
    return ds_read16(static_cast<u16>(STATS_ATTACK + 2 * n));
}
u8 field(i16 n) {
    return ds_read8(static_cast<u16>(STATS_FIELD_FORCE + n));
}
u8 colonies(i16 n) {
    return ds_read8(static_cast<u16>(STATS_COLONIES + n));
}
// The regional tables hold 16 bytes a nation, with the region number as the place within them.
u8 region_stat(u16 table, i16 n, u16 r) {
    return ds_read8(static_cast<u16>(table + 16 * n + r));
}
i16 last_meeting(i16 b) {
    return static_cast<i16>(ds_read16(static_cast<u16>(HEADER_LAST_MEETING + 2 * b)));
}
void set_last_meeting(i16 b, i16 turn) {
    ds_write16(static_cast<u16>(HEADER_LAST_MEETING + 2 * b), static_cast<u16>(turn));
}
i32 gold(i16 n) {
    return call_nation_record_gold(nation_record_offset(static_cast<u16>(n)));
}
// Gold moved between two powers: the payer loses what it pays, the gain keeps to the range.
void move_gold(i16 from, i16 to, i32 amount) {
    // The payer's side is a plain addition with no lower limit, so a caller must first make sure
    // that the payer owns the amount. The callers here do so by comparing with the gold or by
    // capping the sum at it.
    call_nation_record_add_gold(nation_record_offset(static_cast<u16>(from)), -amount);
    call_nation_add_gold(to, amount);
}
i16 stock(i16 colony, u16 good) {
    // The stock is one word a good, starting at byte 154 of the colony record.
    return static_cast<i16>(ds_read16(
        static_cast<u16>(colony_record_offset(static_cast<u16>(colony)) + 154 + 2 * good)));
}
void set_stock(i16 colony, u16 good, i16 v) {
    ds_write16(static_cast<u16>(colony_record_offset(static_cast<u16>(colony)) + 154 + 2 * good),
               static_cast<u16>(v));
}
i16 clamp16(i32 v, i16 lo, i16 hi) {
    // Only the low 16 bits of v are passed on, so a value that may be larger has to be limited
    // before the call.
    return static_cast<i16>(
        call_clamp(static_cast<u16>(v), static_cast<u16>(lo), static_cast<u16>(hi)));
}

// One meeting's numbers and the name buffer of its boxes.
struct talks {
    // a is the human power and b the power it meets; unit is the unit that caused the meeting.
    i16 a, b, unit;
    i16 difficulty, turn;
    u16 f;            // 1 with father 19 (every price halved)
    bool independent; // B has broken away: the "USA" sections
    // p grows with regions where B lies open to A's field force and makes B generous. q sums B's
    // pressure on A and becomes the demand. w weighs B's forces beside colonies and sets the price
    // of their withdrawal.
    i16 p = 0, q = 0, w = 0;
    // engaged means that forces of both sides face each other, besieging that B has forces beside
    // a colony of either power, and m that B's relation to A carries the frozen bit.
    bool engaged = false, besieging = false, leader = false, m = false;
    // e means that B can back a demand with force. d means that it will also act on it now;
    // favours granted during the talks clear d, but not e.
    bool willing = false, aggressive = false, e = false, d = false, backed_down = false;
    i16 tribute = 0;
    // A goods_good of -1 means that no good is wanted. The two colonies may be filled in even
    // then, so that field is the one to test.
    i16 goods_good = -1, goods_amount = 0, goods_from = -1, goods_to = -1;
    i16 target = -1;
    // Both a mood and the ending of a section name: it is appended to the greeting, war and peace
    // sections, and also compared to decide whether demands are made.
    u16 stance = TALKS_TEXT_MEEK;
    // Belongs to a stack frame of nations_negotiate and is valid only while that frame is open.
    u16 buffer = 0; // the section name being built (stack)

    // Starts the section name afresh and appends the optional parts; a second of 0 means none.
    void name(u16 first, u16 second = 0, bool usa = false) const {
        call_crt_strcpy(buffer, first);
        if (second) call_crt_strcat(buffer, second);
        if (usa) call_crt_strcat(buffer, TALKS_TEXT_USA);
    }
    // Returns the number of the option picked, which the callers compare with 1 to 4.
    u16 show_buffer() const { return call_message_show_with_european(buffer, static_cast<u16>(b)); }
    u16 show(u16 section) const {
        return call_message_show_with_european(section, static_cast<u16>(b));
    }
    void great(u16 slot, u16 which) const {
        call_message_set_great_text(slot, which, static_cast<u16>(b));
    }
    void country(u16 slot, i16 n) const {
        call_message_set_country_name(slot, 0, static_cast<u16>(n));
    }
    void adjective(u16 slot, i16 n) const {
        call_message_set_table_string(slot, call_nation_adjective(n));
    }
    void people(u16 slot, i16 n) const {
        call_message_set_table_string(slot, call_nation_people_name(n));
    }
    void war_mood() const { call_music_change_mood(MOOD_WAR); }
    // The contact bit stays, so ending the treaty leaves the two powers at war in the sense of
    // at_war_with.
    void end_treaty() const { call_nations_remove_relation_flags(a, b, RELATION_TREATY); }
};

// Softens a demand early in the game and for a small power A. A demand of 100 becomes 50 up to
// turn 49, 75 up to turn 99, and stays 100 after that. With at most two colonies and fewer than 8
// colonists it is halved again, 75 giving 37.
i16 reduced_by_turn(const talks &t, i16 demand) {
    i16 r = demand;
    if (t.turn <= 49)
        r = static_cast<i16>(demand >> 1);
    else if (t.turn <= 99)
        r = static_cast<i16>(demand - (demand >> 2));
    if (colonies(t.a) <= 2 && ds_read8(static_cast<u16>(STATS_COLONISTS + t.a)) < 8)
        r = static_cast<i16>(r >> 1);
    return r;
}

// Turns the statistics into B's attitude: first strengths by region, then forces beside colonies,
// then the tribute, the goods wanted and B's other troubles. The later steps use the results of
// the earlier ones, so the order matters.
void assess(talks &t, i16 old_last, i16 direction) {
    const i16 a = t.a, b = t.b;
    // A B with several colonies is open in a region only when it has at least two there; a B with
    // a single colony is open through that one.
    const u8 cb = colonies(b) >= 2 ? 1 : 0;
    const u16 s = t.difficulty == 0 ? 2 : 1;
    for (u16 r = 1; r <= 14; ++r) {
        const u8 col_b = region_stat(STATS_REGION_COLONIES, b, r);
        const u8 units_b = region_stat(STATS_REGION_UNITS, b, r);
        const u8 va = region_stat(STATS_REGION_FIELD_FORCE, a, r);
        if (col_b > cb && units_b < va) {
            // With a field force of 9 for A against 2 units of B, 9 / 3 = 3 is shifted to 6, or to
            // 12 at the lowest difficulty. Such a region adds nothing to q.
            t.p = static_cast<i16>(t.p + ((va / (units_b + 1)) << s));
            continue;
        }
        const u8 vb = region_stat(STATS_REGION_FIELD_FORCE, b, r);
        const u8 col_a = region_stat(STATS_REGION_COLONIES, a, r);
        // A region counts as contested when B's field force there meets either a field force of A
        // or at least five of its colonists.
        if ((vb > 0 && va > 0) || (vb > 0 && region_stat(STATS_REGION_COLONISTS, a, r) >= 5))
            t.engaged = true;
        // B's force weighs most where A has colonies. It counts in full if B has fewer than two
        // colonies there, and less A's force otherwise. Where A has no colony only part of the
        // difference counts: 9 against 1 adds 4 if B has a colony there and 2 if not.
        if (col_a > 0 && col_b < 2) t.q = static_cast<i16>(t.q + vb);
        if (col_a > 0 && col_b >= 2) t.q = static_cast<i16>(t.q + vb - va);
        if (col_a == 0) t.q = static_cast<i16>(t.q + ((vb - va) >> (col_b == 0 ? 2 : 1)));
    }
    {
        // Three words for the results of the call below: the owner found, the warships on the
        // colony's tile, and those beside it.
        stack_frame out(6);
        for (i16 c = 0; c < game_header_colony_count(); ++c) {
            const i16 owner = colony_nation(static_cast<u16>(c));
            if (owner != a && owner != b) continue;
            call_colony_select(c);
            const i16 f = call_selected_colony_adjacent_forces(out.at(), out.at(2), out.at(4), b);
            // A negative owner means that no force of B was found beside this colony.
            if (static_cast<i16>(ds_read16(out.at())) < 0) continue;
            if (ds_read16(out.at(2)) == 0 || ds_read16(out.at(4)) > 1) {
                t.engaged = true;
                // Each such colony also costs A a point of leverage, down to 0.
                t.p = t.p > 1 ? static_cast<i16>(t.p - 1) : 0;
            }
            const u16 cu = static_cast<u16>(c);
            const u16 region = call_map_land_region(colony_x(cu), colony_y(cu));
            // The force counts double toward the withdrawal price in a region where B has no
            // colony of its own.
            const i16 f2 =
                region_stat(STATS_REGION_COLONIES, b, region) == 0 ? static_cast<i16>(2 * f) : f;
            t.q = static_cast<i16>(t.q + 2 * f);
            t.w = static_cast<i16>(t.w + f2);
            t.besieging = true;
        }
    }
    const i16 floor = static_cast<i16>(200 * t.difficulty + 100);
    bool skip = false;
    // From turn 80 a leading A with more than three colonies is treated as a threat: its leverage
    // is wiped out and the pressure gets a floor, 500 at difficulty 2. This case takes the place
    // of the frozen one below.
    if (ds_read8(RANK_LEADER) == a && t.turn >= 80 && colonies(a) > 3 && colonies(b) >= 2) {
        t.leader = true;
        t.q = clamp16(t.q, floor, 9900);
        t.engaged = true;
        t.p = 0;
        skip = true;
    }
    t.m = (relation(b, a) & RELATION_FROZEN) != 0;
    if (!skip && t.m && field(a) < static_cast<u8>(3 * field(b))) {
        t.q = clamp16(t.q, floor, 9900);
        t.engaged = true;
        t.p = 0;
    }
    // Father 19 stops B from acting against A merely for leading, though the pressure set above
    // remains.
    if (t.f) t.leader = false;
    const i16 demand = static_cast<i16>(static_cast<i16>((t.difficulty + 8) * t.q * 10) / 100);
    const bool crown_war = (relation(a, b) & RELATION_CROWN_WAR) != 0;
    // Father 19 or any leverage left to A rules out force. Failing these, a war of the crown is
    // reason enough, and otherwise the two must be engaged.
    t.willing = t.f ? false : (t.p > 0 ? false : (crown_war ? true : t.engaged));
    i16 r;
    // A frozen relation doubles the demand and takes away the protection of the early turns.
    if (t.m) {
        r = static_cast<i16>(2 * demand);
        t.aggressive = t.willing;
    } else if (t.turn < 100 - 10 * t.difficulty) {
        t.aggressive = false;
        t.leader = false;
        r = reduced_by_turn(t, demand);
    } else {
        t.aggressive = t.willing;
        r = (t.f || old_last >= 0) ? reduced_by_turn(t, demand) : static_cast<i16>(demand >> 2);
    }
    // With r = 40 at difficulty 2, 3 * 40 = 120 gives 15 steps of 50, or 750. A war of the crown
    // adds 1500 there.
    i32 tribute =
        static_cast<i32>(clamp16(static_cast<i16>((t.difficulty + 1) * r) >> 3, 0, 400)) * 50;
    if (crown_war) tribute += 500 * t.difficulty + 500;
    const i32 have = gold(a);
    // If A cannot pay but owns at least 300 and more than half the sum, B asks for what there is
    // in round fifties: a demand of 750 against 620 gold becomes 600. Father 19 then halves it to
    // 300.
    if (have < tribute && have > 299 && 2 * have > tribute) tribute = (have / 50) * 50;
    t.tribute = static_cast<i16>(static_cast<i16>(tribute) >> t.f);
    // B threatens only with a field force of at least about a third of A's.
    t.e = t.aggressive && t.tribute > 0 && static_cast<u8>(3 * field(b)) >= field(a);

    // Goods wanted from the colony beside the meeting unit.
    if (unit_nation(static_cast<u16>(t.unit)) == b) {
        const u16 uu = static_cast<u16>(t.unit);
        const i16 g = call_colony_find_nearest(unit_x(uu), unit_y(uu), b, -1);
        const i16 h = call_colony_at(
            static_cast<i16>(unit_x(uu) + map_direction_dx(static_cast<u16>(direction))),
            static_cast<i16>(unit_y(uu) + map_direction_dy(static_cast<u16>(direction))));
        if (g >= 0 && h >= 0) {
            call_colony_select(g);
            const i16 cap = static_cast<i16>(call_selected_colony_storage_capacity());
            // The least value worth asking for is about half the tribute, shifted by a tenth for
            // each step of difficulty away from 2. For 750 it is 300, 375 and 450 at difficulties
            // 1, 2 and 3.
            const i16 bar =
                static_cast<i16>(t.tribute / 10 * (t.difficulty - 2) + (t.tribute >> 1));
            i16 best = 0;
            for (u16 good = 0; good < GOODS; ++good) {
                // The amount is the room left in B's store or A's stock, whichever is smaller. The
                // most valuable good at B's prices wins, and the later one on a tie.
                i16 amount = static_cast<i16>(cap - stock(g, good));
                if (stock(h, good) < amount) amount = stock(h, good);
                const i16 value = static_cast<i16>(
                    amount * ds_read8(static_cast<u16>(SELL_PRICES + 16 * b + good)));
                if (value >= bar && (t.goods_good < 0 || value >= best)) {
                    best = value;
                    t.goods_good = static_cast<i16>(good);
                    t.goods_amount = amount;
                }
            }
            t.goods_from = h;
            t.goods_to = g;
        }
    }

    // Troubles of B elsewhere, and a third nation to ask help against.
    i16 y = t.m ? -2 : 0;
    for (u16 i = 0; i < 8; ++i) {
        call_tribe_select(i);
        if (static_cast<i8>(tribe_flags(i)) < 0) continue;
        // Nations 0 to 3 are the powers, so tribe i has the nation number i + 4.
        const i16 id = static_cast<i16>(i + 4);
        if (static_cast<i16>(call_tribe_alarm(static_cast<i16>(i), b)) > 74 ||
            (relation(a, id) & RELATION_FROZEN)) {
            ++y;
            if (static_cast<i16>(military(b)) < ds_read8(static_cast<u16>(STATS_TRIBE_ATTACK + i)))
                ++y;
            // Help is asked only against a tribe that is calm toward A. The last match is kept,
            // and a power found in the next loop replaces a tribe.
            if (static_cast<i16>(call_tribe_alarm(static_cast<i16>(i), a)) <= 74 &&
                !(relation(a, id) & RELATION_FROZEN))
                t.target = id;
        }
    }
    for (i16 k = 0; k < static_cast<i16>(POWERS); ++k) {
        if (k == a || k == b || k == game_header_tory_nation() || !at_war_with(b, k)) continue;
        // An enemy of B counts as a trouble once it has more than a quarter of B's military
        // strength, and as two when it is the stronger.
        if (static_cast<i16>(4 * military(k)) > static_cast<i16>(military(b))) {
            ++y;
            if (military(b) < military(k)) ++y;
        }
        // The target is an enemy of B with whom A has a treaty, since what B will ask is that A
        // break it.
        if (treaty(a, k)) t.target = k;
    }
    const i16 aggression = static_cast<i8>(ds_read8(static_cast<u16>(LEADER_TRAITS + 3 * b)));
    const i16 no_treaty = treaty(a, b) ? 0 : 1;
    // With a treaty, two troubles, aggression 0 and an A that is not weaker, 0 is below 2 and B
    // holds back. With aggression 1 and a weaker A the right side falls to 0 and B acts on its
    // threat.
    if (t.leader || no_treaty >= y - aggression - (military(a) < military(b) ? 1 : 0)) {
        t.d = t.e;
    } else {
        t.d = false;
        // A B that holds back also drops the tribute half of the time.
        if (call_random_between(0, 1) == 1) t.tribute = 0;
    }
}

// Steps 2 to 5 of the dialogue (help, piracy, sieges, tribute or goods); true when the tribute
// or the goods were given.
bool requests(talks &t) {
    // The first three requests are left out in a war of the crown, while tribute and goods may
    // still be asked. Granting an earlier one can clear d or lower the tribute before the tribute
    // is named.
    const i16 a = t.a, b = t.b;
    const bool crown_war = (relation(a, b) & RELATION_CROWN_WAR) != 0;
    if (!crown_war && t.target >= 0 && (relation(a, t.target) & RELATION_CONTACT)) {
        t.adjective(0, t.target);
        if (t.target >= static_cast<i16>(POWERS)) {
            if (t.independent) {
                t.country(0, b);
                t.name(TALKS_TEXT_HEATHEN, 0, true);
            } else {
                t.adjective(1, t.target);
                t.people(0, t.target);
                t.name(TALKS_TEXT_HEATHEN);
            }
        } else {
            call_message_set_meekness_text(1, t.stance == TALKS_TEXT_MEEK);
            t.name(TALKS_TEXT_APOSTATES, 0, t.independent);
        }
        // Option 2 is consent in all the request boxes here.
        if (t.show_buffer() == 2) {
            const u16 r = call_random_between(0, 1);
            if (t.target >= static_cast<i16>(POWERS)) {
                call_tribe_change_alarm(static_cast<i16>(t.target - 4), a, 100, 0);
            } else {
                // A ends its treaty with the target, and the target's own relation to A is marked
                // frozen. A tribe's alarm toward A is raised by 100 instead.
                call_nations_remove_relation_flags(a, t.target, RELATION_TREATY);
                call_nation_set_relation(t.target, a,
                                         static_cast<u16>(relation(t.target, a) | RELATION_FROZEN));
            }
            // Besides calming B, the favour has an even chance of wiping out the tribute.
            if (r == 1) t.tribute = 0;
            t.d = false;
        }
    }
    const u16 privateers = ds_read8(
        static_cast<u16>(STATS_UNITS_BY_TYPE + STATS_UNITS_BY_TYPE_STRIDE * a + PRIVATEER));
    if (!crown_war && (relation(b, a) & RELATION_PIRACY_GRIEVANCE) && privateers > 0) {
        t.great(0, TALKS_TEXT_LEADER);
        t.adjective(1, a);
        t.country(2, b);
        call_message_set_meekness_text(3, t.stance == TALKS_TEXT_MANLY);
        if (t.independent) t.country(0, b);
        t.name(TALKS_TEXT_PIRACY, 0, t.independent);
        if (t.show_buffer() == 2) {
            u16 k = 0;
            for (i16 u = 0; u < game_header_unit_count(); ++u) {
                const u16 uu = static_cast<u16>(u);
                if (unit_nation(uu) != a || unit_type(uu) != PRIVATEER) continue;
                // The x coordinate is a byte, so the waiting place a - 20 reads as 236 + a: for
                // power 1, -19 is 237. Privateers already there are moved again but not counted,
                // and this test must therefore come before the move.
                if (unit_x(uu) != static_cast<u8>(236 + a)) ++k;
                call_ship_lift_with_passengers(u);
                call_unit_stack_move_to(u, static_cast<i16>(a - 20), static_cast<i16>(a - 20));
                // The arrival tile becomes the target, so the ships have a place on the map to
                // come back to.
                unit_set_target_x(uu, nation_arrival_x(static_cast<u16>(a)));
                unit_set_target_y(uu, nation_arrival_y(static_cast<u16>(a)));
            }
            // The grievance is settled by the consent itself, even if no privateer had to be
            // recalled.
            call_nation_set_relation(b, a,
                                     static_cast<u16>(relation(b, a) & ~RELATION_PIRACY_GRIEVANCE));
            if (k > 0) {
                // The more ships recalled, the better the effect: with two, a roll of 0 to 2
                // leaves d standing only on 0, and a tribute of 900 falls to 300.
                if (call_random_between(0, k) != 0) t.d = false;
                t.tribute = static_cast<i16>(t.tribute / static_cast<i16>(k + 1));
            }
        }
    }
    // With fewer than four people in its colonies, B asks for A's soldiers to leave their
    // surroundings.
    if (!crown_war && ds_read8(static_cast<u16>(STATS_COLONY_PEOPLE + b)) < 4) {
        t.great(0, TALKS_TEXT_LEADER);
        t.adjective(1, a);
        t.adjective(2, b);
        call_message_set_meekness_text(3, t.stance == TALKS_TEXT_MANLY);
        if (t.independent) t.country(0, b);
        t.name(TALKS_TEXT_SIEGES, 0, t.independent);
        if (t.show_buffer() == 2) {
            call_nations_negotiate_withdraw_units(a, b, 1);
            t.d = false;
        }
    }
    // Money is asked only of a power that has more than the sum. Consent ends the requests with
    // true, which keeps dialogue from acting on d.
    if (t.tribute > 0 && t.stance == TALKS_TEXT_MANLY && t.tribute < gold(a)) {
        t.great(0, TALKS_TEXT_LEADER);
        t.adjective(1, a);
        t.country(2, b);
        call_message_set_number(0, static_cast<u32>(static_cast<i32>(t.tribute)));
        if (t.independent) t.country(0, b);
        t.name(TALKS_TEXT_TRIBUTE, 0, t.independent);
        if (t.show_buffer() == 2) {
            move_gold(a, b, t.tribute);
            return true;
        }
        // Remembered for dialogue, which turns the refusal into war if d still stands.
        t.tribute = REFUSED;
    } else if (t.tribute != REFUSED && t.stance == TALKS_TEXT_MANLY && t.goods_good >= 0) {
        const u16 good = static_cast<u16>(t.goods_good);
        t.great(0, VISIT_TEXT_LEADER2);
        call_message_set_number(0, static_cast<u32>(static_cast<i32>(t.goods_amount)));
        call_message_set_table_string(1, ds_read16(static_cast<u16>(NAMES_GOODS + 2 * good)));
        t.adjective(2, b);
        t.name(TALKS_TEXT_WANTSTUFF, 0, t.independent);
        if (t.show_buffer() == 2) {
            // The good the box named moves, at most the stock the colony holds of it.
            i16 amount = t.goods_amount;
            if (amount > stock(t.goods_from, good)) amount = stock(t.goods_from, good);
            if (amount < 0) amount = 0;
            // Taking from one colony and adding to the other uses the same limited amount, so no
            // goods are made or lost.
            set_stock(t.goods_from, good, static_cast<i16>(stock(t.goods_from, good) - amount));
            set_stock(t.goods_to, good, static_cast<i16>(stock(t.goods_to, good) + amount));
            return true;
        }
    }
    return false;
}

// Shows the box and changes no relation. A caller that still has a treaty must end it itself.
void declare_war_box(talks &t, u16 stance) {
    call_crt_strcpy(t.buffer, TALKS_TEXT_WAR);
    call_crt_strcat(t.buffer, stance);
    t.great(0, VISIT_TEXT_LEADER2);
    t.country(1, t.b);
    t.war_mood();
    t.show_buffer();
}

void withdraw_b(const talks &t) {
    // Set before the units are moved. The last argument of 0 below lets all of B's land units go,
    // not just the soldiers.
    ds_write16(LANDING_LOCK, 1);
    call_nations_negotiate_withdraw_units(t.b, t.a, 0);
}

void ask_withdrawal(talks &t) {
    if (!t.besieging) {
        t.show(TALKS_TEXT_NOTHINGWITHDRAW);
        return;
    }
    // While A has leverage and B has not just backed down, the troops leave without payment.
    if (t.p > 0 && !t.backed_down) {
        t.show(TALKS_TEXT_WITHDRAW);
        withdraw_b(t);
        return;
    }
    // A weight of 4 at difficulty 2 costs 4 * 25 * 4 = 400, or 800 in a frozen relation. A B able
    // to threaten adds half, father 19 halves the result, and 100 is the least.
    i16 price = static_cast<i16>(t.w * (t.m ? 50 : 25) * (t.difficulty + 2));
    if (t.e) price = static_cast<i16>(price + (price >> 1));
    price = static_cast<i16>(price >> t.f);
    if (price < 100) price = 100;
    t.adjective(0, t.b);
    // A B that has backed down from war gives no second concession, and a price that A cannot pay
    // is not offered.
    if (t.backed_down || gold(t.a) < price) {
        t.show(TALKS_TEXT_NOTWITHDRAW);
        return;
    }
    call_message_set_number(0, static_cast<u32>(static_cast<i32>(price)));
    const u16 answer = t.show(TALKS_TEXT_MAYBEWITHDRAW);
    if (answer == 1) {
        move_gold(t.a, t.b, price);
        withdraw_b(t);
    } else if (answer == 2) {
        // Option 2 is a threat. With field forces of 6 for A and 4 for B the roll runs from 0 to
        // 10, and 7 or more means war. A frozen relation doubles the range to 20 and so raises the
        // risk. If the threat works, the troops leave for nothing.
        const u16 both = static_cast<u16>((field(t.b) + field(t.a)) << (t.m ? 1 : 0));
        if (field(t.a) < call_random_between(0, both)) {
            declare_war_box(t, t.independent ? TALKS_TEXT_MANLY : t.stance);
            t.end_treaty();
        } else {
            t.show(TALKS_TEXT_WITHDRAW);
            withdraw_b(t);
        }
    }
}

void ask_gold(talks &t) {
    // Father 19 gives one chance in three of an extra point, worth 100 gold.
    if (t.f && call_random_between(0, 2) == 0) ++t.p;
    // The gift is 100 gold for each point of leverage, within the whole hundreds that B owns: 3
    // points against 250 gold give 200.
    const i16 gift = static_cast<i16>(clamp16(t.p, 0, static_cast<i16>(gold(t.b) / 100)) * 100);
    if (gift > 0) {
        call_message_set_number(0, static_cast<u32>(static_cast<i32>(gift)));
        t.show(TALKS_TEXT_GIFTS);
        move_gold(t.b, t.a, gift);
    } else if (t.e) {
        t.war_mood();
        t.end_treaty();
        t.show(TALKS_TEXT_PROVOKE);
    } else {
        t.show(TALKS_TEXT_THREATS);
    }
}

// The tribe record that tribe_select(k) picks: indices above 7 pick the first.
u16 selected_tribe_index(i16 k) {
    return k > 7 ? 0 : static_cast<u16>(k);
}

void ask_alliance(talks &t) {
    const far_pointer m = call_message_load(TALKS_TEXT_MILITARY, MESSAGE_FILE_GAME, 0);
    if (far_is_null(m)) return;
    u16 candidates = 0;
    for (i16 k = 0; k < 12; ++k) {
        if (k < static_cast<i16>(POWERS)) {
            if (k == t.a || k == t.b) continue;
        } else {
            call_tribe_select(static_cast<u16>(k));
            if (static_cast<i8>(tribe_flags(selected_tribe_index(k))) < 0) continue;
        }
        // Only nations that A has met are offered.
        if (!(relation(t.a, k) & RELATION_CONTACT)) continue;
        // The option number is the nation plus 1, so that 0 can stand for a cancelled box.
        call_message_add_element(m, call_string_table_entry_far(call_nation_people_name(k)),
                                 static_cast<u16>(k + 1));
        ++candidates;
    }
    i16 answer = 0;
    // A box without candidates is not run, but it still has to be freed.
    if (candidates) answer = static_cast<i16>(call_message_run(m));
    call_memory_free(m);
    if (answer <= 0 || answer > 12) return;
    const i16 k = static_cast<i16>(answer - 1);
    t.people(0, k);
    // B can only break a peace that it has: it must know the nation, and it must hold a treaty
    // with it.
    if (!(relation(t.b, k) & RELATION_CONTACT)) {
        t.show(TALKS_TEXT_NOCONTACT);
        return;
    }
    if (!(relation(t.b, k) & RELATION_TREATY)) {
        t.show(TALKS_TEXT_ALREADYSMITE);
        return;
    }
    // The price follows A's wealth. With 5000 gold, g is 100; a power whose two strengths add up
    // to 30 costs 3000, which is 60 fifties and comes back as 3000. The limits keep it between 500
    // and 10000, before father 19 halves it.
    const i32 g = gold(t.a) / 50;
    i32 cost;
    u16 section;
    if (k < static_cast<i16>(POWERS)) {
        cost = static_cast<i32>(static_cast<u16>(military(k) + field(k))) * g;
        section = TALKS_TEXT_SMITEEUROPE;
    } else {
        cost = g * ds_read8(static_cast<u16>(STATS_TRIBE_ATTACK + selected_tribe_index(k))) * 3;
        section = TALKS_TEXT_SMITEINDIANS;
    }
    // The whole quotient is clamped: its low word alone wraps for a rich player (a mend).
    const i32 fifties = cost / 50;
    const i16 price = static_cast<i16>(
        (clamp16(fifties > 32767 ? 32767 : (fifties < -32768 ? -32768 : fifties), 10, 200) * 50) >>
        t.f);
    t.adjective(0, k);
    call_message_set_number(0, static_cast<u32>(static_cast<i32>(price)));
    if (t.show(section) != 1) return;
    // The purse is looked at after the player agrees, so the refusal for lack of money comes as an
    // answer to the offer.
    if (gold(t.a) < price) {
        t.show(TALKS_TEXT_UNFORTUNATE);
        return;
    }
    // B's treaty goes first and the frozen mark follows. Between powers, the mark is set only on
    // the side of k, the one attacked.
    call_nations_remove_relation_flags(t.b, k, RELATION_TREATY);
    if (k >= static_cast<i16>(POWERS))
        call_nations_add_relation_flags(t.b, k, RELATION_FROZEN);
    else
        call_nation_set_relation(k, t.b, static_cast<u16>(relation(k, t.b) | RELATION_FROZEN));
    t.people(0, t.b);
    t.people(1, k);
    t.war_mood();
    t.show(TALKS_TEXT_MERCENARY);
    move_gold(t.a, t.b, price);
}

// Runs the boxes in order: greeting, requests, then either B's hostile ending or the peace, and
// last the player's own demands. Each early return leaves out the steps after it.
void dialogue(talks &t, i16 unit) {
    const i16 a = t.a, b = t.b;
    // The greeting.
    {
        stack_frame title(TITLE_BUFFER);
        ds_write8(title.at(), 0);
        call_text_append_table_string(
            title.at(), ds_read16(static_cast<u16>(NAMES_DIFFICULTY + 2 * t.difficulty)));
        call_text_append_space(title.at());
        call_crt_strcat(title.at(), player_field(static_cast<u16>(a), PLAYER_LEADER_NAME));
        call_message_set_string(0, far_make(cpu.DS, title.at()));
    }
    t.country(1, b);
    t.great(2, TALKS_TEXT_KINGS);
    t.great(3, TALKS_TEXT_DEEDS);
    // A B that has broken away has its own greeting. Otherwise a known power is greeted by stance,
    // and a first meeting by whether the unit is a ship.
    if (t.independent)
        t.name(TALKS_TEXT_HELLO, TALKS_TEXT_USA);
    else if (relation(a, b) & RELATION_CONTACT)
        t.name(TALKS_TEXT_HELLO, t.stance);
    else
        t.name(TALKS_TEXT_HELLO, unit_type_is_ship(unit_type(static_cast<u16>(unit)))
                                     ? TALKS_TEXT_AHOY
                                     : TALKS_TEXT_FIRST);
    t.show_buffer();

    const bool given = requests(t);
    if (t.d && !given) {
        // Under a treaty a demand above 100 that was not met ends the treaty. This takes in the
        // refusal mark, 999, so the war box below is reached without a treaty.
        if (t.tribute > 100 && treaty(a, b)) {
            t.show(TALKS_TEXT_PROVOKE);
            t.end_treaty();
            return;
        }
        t.great(0, VISIT_TEXT_LEADER2);
        t.country(1, b);
        if (t.tribute == REFUSED) {
            t.war_mood();
            call_crt_strcpy(t.buffer, TALKS_TEXT_WAR);
            call_crt_strcat(t.buffer, TALKS_TEXT_MANLY);
            t.show_buffer();
            t.end_treaty();
        } else {
            // Without a refused tribute B merely tells A to leave, and no relation is changed.
            t.name(TALKS_TEXT_RID, 0, t.independent);
            t.show_buffer();
        }
        return;
    }

    // The peace.
    bool gift_made = false;
    if (treaty(a, b)) {
        t.name(TALKS_TEXT_OLDPEACE);
    } else {
        t.great(0, VISIT_TEXT_LEADER2);
        t.adjective(1, a);
        t.adjective(2, b);
        if (t.independent || t.show(TALKS_TEXT_WORTHY) == 1) {
            call_nations_add_relation_flags(a, b, RELATION_TREATY);
            // The date is set 16 turns ahead, which doubles the pause: peace made on turn 40
            // stores 56, and the next ordinary meeting is due on turn 72.
            set_last_meeting(b, static_cast<i16>(t.turn + 16));
            t.name(TALKS_TEXT_PEACE);
        } else if (!t.m) {
            // When A turns peace down, B may offer money for it: 2p - 4 hundreds, within its
            // purse. Leverage of 4 offers 400, and 2 or less offers nothing.
            const i16 gift = static_cast<i16>(
                clamp16(static_cast<i16>(2 * t.p - 4), 0, static_cast<i16>(gold(b) / 100)) * 100);
            if (gift != 0) {
                t.stance = TALKS_TEXT_MEEK;
                call_message_set_number(0, static_cast<u32>(static_cast<i32>(gift)));
                if (t.show(TALKS_TEXT_GIVECASH) == 1) {
                    call_nations_add_relation_flags(a, b, RELATION_TREATY);
                    move_gold(b, a, gift);
                    gift_made = true;
                }
            }
        }
        // The relation is read again, because either box above may have made the treaty. Without
        // one the talks end in war.
        if (!treaty(a, b)) {
            declare_war_box(t, t.stance);
            return;
        }
    }
    (void)gift_made;

    // The terms.
    call_nation_units_near_colonies_clear_orders(a, b);
    call_nation_units_near_colonies_clear_orders(b, a);
    if (t.independent) {
        t.name(TALKS_TEXT_PEACE, TALKS_TEXT_USA);
        t.country(0, b);
        t.people(1, a);
    } else {
        // The first letter in the buffer tells whether the section for an existing treaty was
        // chosen. That section takes two more strings, the player's title and name.
        const bool old = mem_read8(cpu.SS, t.buffer) == 'O';
        t.adjective(0, a);
        t.adjective(1, b);
        call_crt_strcat(t.buffer, t.stance);
        if (old) {
            call_message_set_table_string(
                2, ds_read16(static_cast<u16>(NAMES_DIFFICULTY + 2 * t.difficulty)));
            call_message_set_string(
                3, far_make(cpu.DS, player_field(static_cast<u16>(a), PLAYER_LEADER_NAME)));
        }
    }
    // Options 2 to 4 are the player's demands. Any other answer ends the talks in peace.
    switch (t.show_buffer()) {
    case 2: ask_withdrawal(t); break;
    case 3: ask_gold(t); break;
    case 4: ask_alliance(t); break;
    default: break;
    }
}

} // namespace

i32 nation_record_gold(u16 record) {
    return static_cast<i32>(ds_read32(static_cast<u16>(record + NATION_GOLD)));
}

// Adds a signed amount without limits: a negative one is a payment, and the total may fall below 0
// if the caller has not checked it.
void nation_record_add_gold(u16 record, i32 amount) {
    ds_write32(static_cast<u16>(record + NATION_GOLD),
               static_cast<u32>(
                   static_cast<i32>(ds_read32(static_cast<u16>(record + NATION_GOLD))) + amount));
}

i32 contact_read_ds_long(u16 offset) {
    return static_cast<i32>(ds_read32(offset));
}

// Sends the mover's land units that stand next to one of the owner's colonies off the map. It
// serves both sides: A withdraws its soldiers at B's request, and B its land units at A's.
void nations_negotiate_withdraw_units(i16 mover, i16 owner, i16 soldiers_only) {
    const i16 width = map_width();
    const i16 height = map_height();
    for (i16 u = 0; u < game_header_unit_count(); ++u) {
        const u16 uu = static_cast<u16>(u);
        const u8 type = unit_type(uu);
        if (unit_nation(uu) != mover || unit_type_is_ship(type)) continue;
        // With soldiers_only, types with an attack of 1 or less may stay.
        if (soldiers_only && unit_type_record_attack(type) <= 1) continue;
        const i16 x = unit_x(uu);
        const i16 y = unit_y(uu);
        // Units on the border or off the map are passed over, so the eight neighbours looked at
        // below lie on the map.
        if (x <= 0 || x >= width - 1 || y <= 0 || y >= height - 1) continue;
        bool near = false;
        for (u16 d = 0; d < 8 && !near; ++d)
            near = static_cast<i16>(
                       call_map_colony_nation(static_cast<i16>(x + map_direction_dx(d)),
                                              static_cast<i16>(y + map_direction_dy(d)))) == owner;
        if (!near) continue;
        // The waiting place lies off the map: mover 2 goes to (-18, -18). The target set below is
        // its arrival tile.
        call_unit_move_to(u, static_cast<i16>(mover - 20), static_cast<i16>(mover - 20));
        unit_set_target_x(uu, nation_arrival_x(static_cast<u16>(mover)));
        unit_set_target_y(uu, nation_arrival_y(static_cast<u16>(mover)));
    }
}

u16 nations_negotiate(i16 a, i16 b, i16 unit, i16 direction, i16 first) {
    // The ranks must be fresh, since assess reads the leading power from them.
    call_european_nations_rank();
    u16 result = 0;
    // A power not played by the human has no dialogue: the relations are updated by rule and the
    // call reports 1.
    if (a >= static_cast<i16>(POWERS) || player_controller(static_cast<u16>(a)) != 0) {
        call_nations_update_relations(a, b);
        result = 1;
    } else if (!(game_header_state_flags() & STATE_FLAG_INDEPENDENCE)) {
        bool counts_first = first != 0;
        // A missing contact bit makes this a first meeting whatever the caller passed, and so
        // opens the talks at once.
        if (!(relation(a, b) & RELATION_CONTACT)) {
            call_first_event_show(10);
            counts_first = true;
        }
        const i16 turn = game_header_turn();
        bool hold = counts_first;
        // Otherwise 16 turns must have gone by: after a meeting on turn 24 the next is held from
        // turn 40. By then the mark of a crown's war has run out and is removed before assess
        // reads it.
        if (turn >= static_cast<i16>(last_meeting(b) + 16)) {
            call_nations_remove_relation_flags(a, b, RELATION_CROWN_WAR);
            hold = true;
        }
        if (hold) {
            if (b < static_cast<i16>(POWERS)) call_sound_command(static_cast<u16>(0x8020 | b));
            call_european_nation_select(a);
            talks t;
            t.a = a;
            t.b = b;
            t.unit = unit;
            t.difficulty = game_header_difficulty();
            t.turn = turn;
            // Kept as 0 or 1 because it is also used as a shift count to halve the prices.
            t.f = call_nation_has_founding_father(a, FATHER_DIPLOMAT) ? 1 : 0;
            t.independent = (nation_flags(static_cast<u16>(b)) & 0x04) != 0;
            // Must be read before the new date is stored: assess takes a negative value to mean
            // that there was no earlier meeting.
            const i16 old_last = last_meeting(b);
            set_last_meeting(b, turn);
            assess(t, old_last, direction);
            // A friendly B under treaty, with A holding leverage, has nothing to say unless the
            // caller passed first. The meeting still counts, with its date stored and 1 returned.
            if (!(first == 0 && !t.d && t.p > 0 && treaty(a, b))) {
                // Under a treaty B gives up its threat if the relation is frozen or its military
                // is the weaker. It then speaks meekly, but ask_withdrawal refuses A any further
                // concession.
                if (t.d && treaty(a, b) && (t.m || military(b) < military(a))) {
                    t.stance = TALKS_TEXT_MEEK;
                    t.d = false;
                    t.backed_down = true;
                } else {
                    t.stance = t.e ? TALKS_TEXT_MANLY : TALKS_TEXT_MEEK;
                }
                // Opened here so that the section name outlives every box of the dialogue.
                stack_frame buffer(NAME_BUFFER);
                t.buffer = buffer.at();
                ds_write8(t.buffer, 0);
                dialogue(t, unit);
                // Written after the talks, onto whatever relation they left behind.
                if (t.backed_down)
                    call_nation_set_relation(
                        b, a, static_cast<u16>(relation(b, a) | RELATION_BACKED_DOWN));
            }
            result = 1;
        }
    }
    // Done on every call that finds a treaty between two powers, even when no meeting was held. At
    // difficulty 2 the standing is 12 - 4 = 8, or 4 with father 19.
    if (a < static_cast<i16>(POWERS) && b < static_cast<i16>(POWERS) && treaty(a, b)) {
        const u16 f = call_nation_has_founding_father(a, FATHER_DIPLOMAT) ? 1 : 0;
        nation_set_treaty_standing(static_cast<u16>(b), static_cast<u16>(a),
                                   static_cast<u8>((12 - 2 * game_header_difficulty()) >> f));
    }
    return result;
}
