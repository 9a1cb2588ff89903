/*
 * Resolves one visit to a rumour tile. unit_explore_rumour draws an outcome, redrawing for a lucky
 * party, then prepares treasure or alarm, builds the message, asks a human player and applies the
 * effect. The exploration struct carries the unit index, gold and redraw flags between the
 * helpers, and its index moves on to a Treasure once one is made. Digging a burial ground is left
 * to dig_burial_ground, which finishes through the same gold and redraw step. The counters of
 * rumours and treasure cities live in the data segment, so earlier visits influence later draws.
 */
#include "rumour.h"

#include "colony_record.h"
#include "game_header.h"
#include "glue_crt_string.h"
#include "glue_random.h"
#include "glue_rumour.h"
#include "glue_text_build.h"
#include "glue_unit_table.h"
#include "nation_record.h"
#include "unit.h"
#include "unit_move.h"
#include "unit_needs.h"
#include "unit_table.h"
#include "village_record.h"

namespace {

constexpr u8 SPECIALTY_SEASONED_SCOUT = 22;
constexpr u16 FATHER_LUCKY = 7;
constexpr u8 PLAYER_FLAG_BURIAL_GIVEN = 0x40;
constexpr u8 TREASURE_CITIES_MAX = 7;
constexpr u16 BUFFER_SIZE = 16;

// The number becomes part of the section name: rumour_set_message_text appends it, so outcome 2 is
// told with LOSTCITY2. Renumbering would show the wrong text.
enum outcome : int {
    FOUNTAIN = 1,
    TREASURE_CITY = 2,
    RUINS = 3,
    BURIAL_GROUND = 4,
    LOST = 5,
    MERE_TALK = 6,
    KINDLY_BAND = 7,
    SACRED_GROUNDS = 8,
    SETTLERS = 9,
};

u16 r(u16 lo, u16 hi) {
    return call_random_between(lo, hi);
}

// The running exploration: the unit variable that a created Treasure replaces.
struct exploration {
    i16 unit;
    i16 x, y;
    i16 power; // P, the power whose turn it is
    bool human;
    // 0 without Scouts, 1 for Scouts, 2 for seasoned ones, and one more with founding father 7, so
    // 0-3.
    i16 bonus;
    i32 amount = 0;
    // In hundreds of gold, the unit in which a Treasure keeps its value: 35 is shown as 3500.
    i16 worth = 0;
    bool unit_made = false, redraw = false;
};

// A Treasure for the exploring unit's power on its tile; it replaces the exploring unit.
i16 rumour_unit_create(exploration &e, i16 worth) {
    // The index in e is overwritten even when creation fails, so after a negative result e.unit
    // must not be used; both callers return at once. The worth goes into the specialty byte, which
    // holds the largest one made here, 70.
    const u16 u = static_cast<u16>(e.unit);
    const i16 made = call_unit_create(UNIT_TREASURE, unit_nation(u), unit_x(u), unit_y(u));
    e.unit = made;
    if (made >= 0) unit_set_specialty(static_cast<u16>(made), static_cast<u8>(worth));
    return made;
}

void add_gold_and_redraw(exploration &e) {
    if (e.amount != 0) unit_needs.nation_add_gold(e.power, e.amount);
    // The 7 by 7 area is centred on the tile, from x - 3 to x + 3.
    if (e.human && e.redraw) {
        unit_needs.map_view_draw_area(static_cast<i16>(e.x - 3), static_cast<i16>(e.y - 3), 7, 7,
                                      e.unit_made ? 0 : 1);
        if (e.unit_made) unit_needs.screen_show_bytes(8);
    }
}

// The burial ground dug up: nothing, trinkets or a hoard, and a tribe that may take offence.
void dig_burial_ground(exploration &e, i16 roll, u16 section_buffer) {
    i16 tribe = -1;
    const i16 v = unit_needs.village_find_nearest(e.x, e.y, -1, -1);
    if (v >= 0) {
        // The distance is a result left by the village search, so it has to be read before another
        // search. At distance 1 offence is taken on 1-3 out of 1-6; with a bonus of 2 the range
        // grows to 1-24.
        const i16 d = static_cast<i16>(ds_read16(RUMOUR_VILLAGE_DISTANCE));
        if (r(1, static_cast<u16>((d + 5) << e.bonus)) <= 3)
            tribe = static_cast<i16>(village_nation(static_cast<u16>(v)) - 4);
    }
    // A tribe the power has not met takes no offence. Without a village the selection means
    // nothing, but tribe is already -1 then.
    if (!(unit_needs.nation_relation(e.power, static_cast<i16>(ds_read16(SELECTED_TRIBE_NATION))) &
          RELATION_MET))
        tribe = -1;

    // 1 nothing, 2 trinkets, 3 a hoard; the number also picks the BURIAL section. A roll of 55
    // gives a hoard if a tribe is offended and trinkets otherwise; a roll of 20 gives nothing.
    int burial = 1;
    i16 h = 0;
    if (roll >= 65 || (roll >= 50 && tribe >= 0)) {
        burial = 3;
    } else if (roll >= 25) {
        burial = 2;
        e.amount = 10 * (r(1, 8) + r(1, 8) + r(1, 8));
    }
    if (burial == 3) {
        // h is 11-24 and counts 200 gold: h = 15 stores a worth of 30 and is told as 3000.
        h = static_cast<i16>(r(1, 8) + 2 * e.bonus + 10);
        if (rumour_unit_create(e, static_cast<i16>(2 * h)) < 0) return; // the hoard is lost
        if (e.human && tribe < 0) unit_needs.music_play_track(36);
        e.unit_made = e.redraw = true;
    }
    unit_needs.message_set_number(0, e.amount);
    unit_needs.message_set_number(1, burial == 3 ? 200 * h : 0);
    call_rumour_set_message_text(section_buffer, RUMOUR_TEXT_BURIAL, static_cast<u16>(burial));
    if (e.human) unit_needs.message_show_with_advisor(section_buffer, 3);
    if (tribe >= 0) {
        if (e.human) unit_needs.music_play_track(50);
        unit_needs.message_set_table_string(
            0, unit_needs.nation_adjective(static_cast<i16>(tribe + 4)));
        if (e.human) unit_needs.message_show_with_advisor(RUMOUR_TEXT_SCREWED, 3);
        // The alarm rises for computer powers too; only the music and the messages depend on a
        // human.
        unit_needs.tribe_change_alarm(tribe, e.power, 100, 0);
    }
    add_gold_and_redraw(e);
}

} // namespace

void rumour_set_message_text(u16 buffer, u16 text, u16 n) {
    call_crt_strcpy(buffer, text);
    call_text_append_number(far_make(cpu.DS, buffer), n);
}

void rumour_set_music_mood(u16 mood) {
    unit_needs.music_set_next_mood(mood);
    if (ds_read16(RUMOUR_BACKGROUND_AIRS) == 0) unit_needs.music_change_mood(mood);
}

void unit_explore_rumour(i16 unit, i16 x, i16 y) {
    exploration e;
    e.unit = unit;
    e.x = x;
    e.y = y;
    e.power = game_header_current_nation();
    const i16 p = e.power;
    e.human = p <= 3 && p == game_header_viewing_nation() &&
              player_controller(static_cast<u16>(p)) == PLAYER_HUMAN;
    // Keeps the explorer's own index for its type, specialty and position, since e.unit may
    // change.
    const u16 uw = static_cast<u16>(unit);
    i16 level = 0;
    if (unit_type(uw) == UNIT_SCOUTS)
        level = unit_specialty(uw) == SPECIALTY_SEASONED_SCOUT ? 2 : 1;
    // The father helps only Scouts; for other units lucky stays false.
    const bool lucky = level != 0 && unit_needs.nation_has_founding_father(p, FATHER_LUCKY);
    e.bonus = static_cast<i16>(level + (lucky ? 1 : 0));
    // Counted before the draw, so the first visit sees 1. The byte wraps to 0 after 255, which the
    // treasure city test rejects.
    ds_write8(RUMOURS_EXPLORED, static_cast<u8>(ds_read8(RUMOURS_EXPLORED) + 1));
    call_random_reseed();

    i16 tribe = -1, alarm = 0, roll = 0;
    int attempt = 0, o = 0;
    for (;;) {
        // Passes run 1, 2, 3, 3 and so on, and the pass number is the lowest kind allowed. In the
        // second pass a drawn 1 becomes 2, so a fountain can come only from the first.
        attempt = (attempt < 2 ? attempt : 2) + 1;
        int kind = r(1, 9);
        if (kind < attempt) kind = attempt;
        // With any bonus the roll is at least 11, so the tests for a roll below 11 can endanger
        // only parties without Scouts.
        roll = static_cast<i16>(r(1, 100) + 10 * e.bonus);
        const u16 terrain = unit_needs.map_terrain_type(x, y);
        const u8 explored = ds_read8(RUMOURS_EXPLORED);
        bool step_e = false;
        const auto kind2 = [&] {
            u16 s = 1;
            // A lucky party draws 0-2, and a 0 lets the tile qualify whatever its terrain.
            if (lucky) s = r(0, 2);
            const bool test = terrain == 27 || terrain == 28 ||
                              (terrain <= 23 && (terrain & 7) == 1) || (lucky && s == 0);
            if (test && explored != 0 && ds_read8(TREASURE_CITIES_FOUND) < TREASURE_CITIES_MAX) {
                o = TREASURE_CITY;
            } else if (roll < 11) {
                step_e = true;
            } else {
                o = roll < 25 ? SACRED_GROUNDS : MERE_TALK;
            }
        };
        switch (kind) {
        case 1:
            if (lucky || (terrain <= 23 && (terrain & 4) && explored >= 4))
                o = FOUNTAIN;
            else if (roll >= 11)
                o = MERE_TALK;
            else
                step_e = true;
            // During independence the fountain's result is thrown away and kind 2 decides instead;
            // step_e is cleared first so that the earlier risk does not carry over.
            if (game_header_state_flags() & STATE_FLAG_INDEPENDENCE) {
                step_e = false;
                kind2();
            }
            break;
        case 2: kind2(); break;
        case 3: {
            e.amount = 10 * (r(1, 8) + r(1, 8) + r(1, 8));
            if (e.bonus != 0) {
                // Multiplies by (bonus + 2) / 2: 120 gold with a bonus of 2 becomes 120 * 4 / 2 =
                // 240.
                const i16 product = static_cast<i16>(e.amount * (e.bonus + 2));
                e.amount = product >> 1; // halved rounding down
            }
            o = RUINS;
            break;
        }
        case 4: o = BURIAL_GROUND; break;
        case 5:
            // The risk is one in bonus + 1; without a bonus the draw is from 1 to 1, so the party
            // is at risk for certain.
            if (r(1, static_cast<u16>(e.bonus + 1)) != 1)
                o = MERE_TALK;
            else
                step_e = true;
            break;
        case 6: o = MERE_TALK; break;
        case 7: {
            const int a = r(1, 10), b = r(1, 10), c = r(1, 10), d = r(1, 10);
            e.amount = 2 * (a + b + c + d);
            o = KINDLY_BAND;
            break;
        }
        case 8: o = r(1, static_cast<u16>(e.bonus + 1)) != 1 ? MERE_TALK : SACRED_GROUNDS; break;
        default:
            o = SETTLERS;
            unit_needs.message_set_country_name(0, 0, static_cast<u16>(p));
            break;
        }
        // Later tests override earlier ones. A small power, or by an even chance a pioneer of a
        // modest one, gets off with mere talk; but the first risk a power meets becomes a burial
        // ground in any case, and the flag marks that as spent.
        if (step_e) { // a party at risk
            o = LOST;
            const u8 population = ds_read8(static_cast<u16>(RUMOUR_POPULATION_COUNTS + p));
            if (population <= 4 && ds_read8(static_cast<u16>(NATION_COLONY_COUNTS + p)) < 3)
                o = MERE_TALK;
            if (population <= 8 && unit_type(uw) == UNIT_PIONEERS && r(1, 2) == 1) o = MERE_TALK;
            const u8 flags = player_flags(static_cast<u16>(p));
            if (!(flags & PLAYER_FLAG_BURIAL_GIVEN)) {
                player_set_flags(static_cast<u16>(p),
                                 static_cast<u8>(flags | PLAYER_FLAG_BURIAL_GIVEN));
                o = BURIAL_GROUND;
            }
        }
        // Tested after the risk is settled, because a risk may have turned into a burial ground,
        // which is kept.
        if (lucky && (o == LOST || o == MERE_TALK || o == SACRED_GROUNDS)) continue;
        break;
    }

    if (o == TREASURE_CITY) {
        // Without a bonus 21-40, that is 2100-4000 gold; with a bonus of 3 it is 51-70.
        e.worth = static_cast<i16>(r(1, 20) + 10 * e.bonus + 20);
        if (rumour_unit_create(e, e.worth) < 0) return; // a full table loses the city
        ds_write8(TREASURE_CITIES_FOUND, static_cast<u8>(ds_read8(TREASURE_CITIES_FOUND) + 1));
        e.unit_made = e.redraw = true;
    }
    if (o == SACRED_GROUNDS) {
        const i16 v = unit_needs.village_find_nearest(unit_x(uw), unit_y(uw), -1, -1);
        // "Near" compares the village's index with 2; without any village the selected tribe
        // would be a stale one, so the talk is mere talk.
        if (v < 0 || v > 2) {
            o = MERE_TALK;
        } else {
            tribe = static_cast<i16>(ds_read16(SELECTED_TRIBE_INDEX));
            // Difficulty 2 and no Scouts give 16-21; each level of scouting takes off 5.
            alarm = static_cast<i16>(r(1, 6) + 5 * (game_header_difficulty() - level) + 5);
            const i16 tribe_nation = static_cast<i16>(ds_read16(SELECTED_TRIBE_NATION));
            unit_needs.message_set_table_string(0, unit_needs.nation_adjective(tribe_nation));
            if (!(unit_needs.nation_relation(p, tribe_nation) & RELATION_MET)) {
                o = MERE_TALK;
                // Clearing the tribe also stops the alarm computed above from being applied below.
                tribe = -1;
            }
        }
    }

    // The section names are built in a buffer on the stack, as the caller's local.
    cpu.SP = static_cast<u16>(cpu.SP - BUFFER_SIZE);
    const u16 buffer = cpu.SP;
    unit_needs.message_set_number(0, e.amount);
    unit_needs.message_set_number(1, static_cast<i32>(e.worth) * 100);
    call_rumour_set_message_text(buffer, RUMOUR_TEXT_LOSTCITY, static_cast<u16>(o));
    // A computer power is not asked, so the default 1 makes it dig.
    i16 answer = 1;
    if (e.human) {
        if (o == BURIAL_GROUND) {
            unit_needs.music_play_track(51);
        } else if (o == TREASURE_CITY) {
            unit_needs.music_play_track(60);
        } else if (o == FOUNTAIN) {
            unit_needs.music_play_track(55);
            unit_needs.first_event_show(8);
        } else if (e.amount != 0) {
            call_rumour_set_music_mood(2);
        }
        ds_write16(RUMOUR_ADVISOR_PORTRAIT, 3);
        answer = unit_needs.message_show(buffer, UNIT_TEXT_GAME, 0);
    }
    // Read before the unit can be deleted below; a Treasure was made with the explorer's nation,
    // so the result is the same.
    const u8 nation = unit_nation(static_cast<u16>(e.unit));
    if (alarm != 0 && tribe >= 0) unit_needs.tribe_change_alarm(tribe, nation, alarm, 0);
    if (o == BURIAL_GROUND && answer == 1) {
        dig_burial_ground(e, roll, buffer);
        cpu.SP = static_cast<u16>(cpu.SP + BUFFER_SIZE);
        return;
    }
    if (o == SETTLERS) {
        if (call_unit_create(UNIT_COLONISTS, nation, x, y) >= 0) call_unit_bring_to_front(e.unit);
    } else if (o == LOST) {
        if (e.human) call_rumour_set_music_mood(1);
        call_unit_delete(e.unit);
        e.redraw = true;
    } else if (o == FOUNTAIN) {
        // The recruiting calls name no nation, so the unit's nation is selected first.
        unit_needs.european_nation_select(nation);
        for (int i = 0; i < 8; ++i) unit_needs.europe_recruit(1, 0);
    }
    add_gold_and_redraw(e);
    cpu.SP = static_cast<u16>(cpu.SP + BUFFER_SIZE);
}
