// The war of independence (independence_war.h): the king's force, the war turns, the tory
// uprisings, the mobilisation, the intervention, the mercenaries and the royal landings.
#include "independence_war.h"

#include "colony_record.h"
#include "game_header.h"
#include "map.h"
#include "message.h"
#include "names.h"
#include "nation_record.h"
#include "statistics.h"
#include "text_file.h"
#include "unit.h"

#include "glue_building.h"
#include "glue_colony_table.h"
#include "glue_combat_strength.h"
#include "glue_independence.h"
#include "glue_independence_war.h"
#include "glue_keyboard.h"
#include "glue_map.h"
#include "glue_map_view.h"
#include "glue_map_view_draw.h"
#include "glue_message_show.h"
#include "glue_message_text.h"
#include "glue_nation.h"
#include "glue_random.h"
#include "glue_sound_music.h"
#include "glue_text_build.h"
#include "glue_text_file.h"
#include "glue_unit_animation.h"
#include "glue_unit_query.h"
#include "glue_unit_table.h"

namespace {

// The section names (rows of the data-segment ledger, owner independence_war).
constexpr u16 TEXT_KINGBUY = 0x05A2;
constexpr u16 TEXT_TORYUPRISING = 0x05AA;
constexpr u16 TEXT_MOBILIZE = 0x05B7;
constexpr u16 TEXT_MOBILIZE2 = 0x05C0;
constexpr u16 TEXT_INTERVENTION = 0x05CA;
constexpr u16 TEXT_INTERVENE = 0x05D7;
constexpr u16 TEXT_MERCS = 0x05E1;
constexpr u16 TEXT_MERCENARIES = 0x05E7;
constexpr u16 TEXT_FRIEND = 0x05F3;
constexpr u16 TEXT_SEIZURESEA = 0x05FA;
constexpr u16 TEXT_SEIZURELAND = 0x0605;
constexpr u16 TEXT_INVASION = 0x0611;

constexpr u16 ADVISOR_FOREIGN = 0; // the seizure of ships
constexpr u16 ADVISOR_MILITARY = 1;
constexpr u16 MOOD_WAR = 3;
constexpr u16 SOUND_INTERVENTION = 63;
constexpr u8 SPECIALTY_VETERAN = 21;
constexpr u16 BUILDING_FORT = 1;
constexpr u16 BUILDING_FORTRESS = 2;
constexpr u16 GOOD_MUSKETS = 15;
constexpr u8 OCEAN_REGION = 1;
constexpr i16 ABOARD = -2; // unit_create's place for a unit aboard
constexpr u16 KING_UNIT_PRICE = 1800;
// It is both the bound of the gathering loops and the size of the fixed arrays, so the two must
// change together. Colonies past the tenth coastal one in table order are not weighed.
constexpr u16 CANDIDATES_MAX = 10; // coastal colonies a landing or a helping force weighs
constexpr u16 SHIPLOAD = 6;        // land units of one shipload of the intervention
constexpr u16 DESCRIPTION_SIZE = 128;
constexpr u16 SHOW_AT_ONCE = 1; // map_view_draw_area: show the area at once

// Reinterprets the 16 bits, so -1 passes as FFFFh. The i16 casts on results such as those of
// call_map_settlement_nation undo this, so that "none" can be tested as negative.
u16 w(i16 v) {
    return static_cast<u16>(v);
}
// The king's counts live in the game header and are read afresh at each call. A landing lowers
// them unit by unit, so a value kept from before a landing step would be stale.
i16 reserve(u16 kind) {
    return game_header_crown_force(kind);
}
void reserve_set(u16 kind, i16 v) {
    game_header_set_crown_force(kind, v);
}
i16 tory() {
    return game_header_tory_nation();
}
i16 human_power() {
    return game_header_human_nation();
}
i16 difficulty() {
    return game_header_difficulty();
}
bool is_water(i16 x, i16 y) {
    return call_map_is_water(x, y) != 0;
}
bool no_settlement(i16 x, i16 y) {
    return static_cast<i16>(call_map_settlement_nation(x, y)) < 0;
}
i16 neighbour_x(i16 x, u16 d) {
    return static_cast<i16>(x + map_direction_dx(d));
}
i16 neighbour_y(i16 y, u16 d) {
    return static_cast<i16>(y + map_direction_dy(d));
}
// The nation is tested together with the flag, so one call picks out the colonies a ship can
// reach. The landing, the arrival and the envoy's message all choose from this same set.
bool coastal_colony_of(u16 c, i16 nation) {
    return colony_nation(c) == nation && (colony_request_flags(c) & COLONY_COASTAL) != 0;
}
void set_colony_name(u16 slot, u16 c) {
    call_message_set_string(slot, far_make(cpu.DS, colony_name_offset(c)));
}
void set_unit_type_name(u16 slot, u16 type) {
    call_message_set_table_string(slot, unit_type_record_name(type));
}
// The nation nibble of a unit record read as the game does, also for the index -1 (whose
// record would begin 28 bytes before the table: the byte read is DS:312Bh).
u8 unit_nation_of_index(i16 u) {
    const u16 at = static_cast<u16>(UNIT_RECORDS + UNIT_RECORD_SIZE * u + UNIT_NATION_SEEN_BY);
    return ds_read8(at) & UNIT_NATION_MASK;
}
bool stack_holds_man_o_war(i16 first) {
    // The walk counter bounds the loop even if the chain of units on a tile never came to a
    // negative index. The other stack walks here use the same guard.
    for (i16 u = first, walked = 0; u >= 0 && walked < UNIT_WALK_MAX;
         u = call_unit_next_on_tile(u), ++walked)
        if (unit_type(w(u)) == UNIT_MAN_O_WAR) return true;
    return false;
}

// ---- the mercenaries' description ---------------------------------------------------------------

// Appends a count to the description.
void append_count(u16 text, i16 count) {
    call_text_append_number(far_make(cpu.DS, text), w(count));
}

// Prices the company now in mercenary_company at base + 100 t + 200 E a unit (cavalry and
// artillery count twice), t drawn 0-6, describes it with the infantry named as the type given
// (artillery counted when there are two or more) and offers it.
void offer_company(u16 infantry_type, i16 base) {
    const i16 t = static_cast<i16>(call_random_between(0, 6));
    const i16 unit_price = static_cast<i16>(base + 100 * t + 200 * difficulty());
    const i16 inf = mercenary_company(WAR_KIND_INFANTRY);
    const i16 cav = mercenary_company(WAR_KIND_CAVALRY);
    const i16 art = mercenary_company(WAR_KIND_ARTILLERY);
    // With base 600, difficulty 2 and t = 3 a unit costs 600 + 300 + 400 = 1300. Two infantry and
    // one cavalry then weigh 2 x 1 + 2 = 4 units and cost 5200. The price must fit a signed 16-bit
    // word, since it is passed on as i16.
    const i16 price = static_cast<i16>(static_cast<u16>((2 * (cav + art) + inf) * unit_price));

    message_stack_buffer text(DESCRIPTION_SIZE);
    // The terminating zero makes the buffer an empty string first, because each later step appends
    // to what is already there.
    ds_write8(text.at, 0);
    append_count(text.at, inf);
    call_text_append_space(text.at);
    call_text_append_table_string(text.at, unit_type_record_name(infantry_type));
    // Cavalry is named without a number because the two callers put at most one in the company. A
    // caller hiring more would need a count here, as artillery has below.
    if (cav != 0) {
        call_text_append_comma(text.at);
        call_text_append_table_string(text.at, unit_type_record_name(UNIT_CAVALRY));
    }
    if (art != 0) {
        call_text_append_comma(text.at);
        if (art >= 2) {
            append_count(text.at, art);
            call_text_append_space(text.at);
        }
        call_text_append_table_string(text.at, unit_type_record_name(UNIT_ARTILLERY));
    }
    // The offer reads only the text and the price. The men themselves stay in mercenary_company
    // until foreign_force_arrive lands them, so the company must not be changed between pricing
    // and landing.
    call_mercenary_force_offer(text.far(), price, TEXT_MERCENARIES);
}

// The wartime offer: a few soldiers and one cavalry or artillery, cheaper than in peacetime,
// from the king chosen at the declaration. It lands as the rebels' war units whatever the
// description names.
void mercenaries_offer_wartime() {
    // The company is shared with the peacetime offer, so the counts left by an earlier offer are
    // cleared before the new ones are set.
    for (u16 k = 0; k < 4; ++k) mercenary_company_set(k, 0);
    // The upper bound shrinks as difficulty rises: at difficulty 0 d is 2 and two to four infantry
    // are drawn, at difficulty 4 d is 0 and there are exactly two.
    const i16 d = static_cast<i16>((4 - difficulty()) >> 1);
    mercenary_company_set(WAR_KIND_INFANTRY, static_cast<i16>(call_random_between(2, d + 2)));
    if (call_random_between(0, 1) == 0)
        mercenary_company_set(WAR_KIND_ARTILLERY, 1);
    else
        mercenary_company_set(WAR_KIND_CAVALRY, 1);
    offer_company(UNIT_REGULARS, 600);
}

// ---- the landing's candidates -------------------------------------------------------------------

struct landing_candidates {
    u16 count = 0;
    i16 colony[CANDIDATES_MAX] = {};  // in sorted order, lowest score first
    i16 defence[CANDIDATES_MAX] = {}; // D, by sorted position
};

// Step 3: the rebels' coastal colonies scored by loyalty and size against their warships, sorted
// by the library sort; returns the unit index the pass leaves in "last unit".
i16 landing_score_candidates(i16 h, landing_candidates &cands) {
    // The sort is a routine of the emulated machine, so the keys and the colony numbers lie in its
    // stack memory rather than in C++ arrays. A colony number takes one byte and travels with its
    // key.
    message_stack_buffer keys(2 * CANDIDATES_MAX);
    message_stack_buffer bytes(CANDIDATES_MAX);
    i16 last_unit = -1;
    const i16 colonies = game_header_colony_count();
    for (i16 c = 0; c < colonies && cands.count < CANDIDATES_MAX; ++c) {
        if (!coastal_colony_of(w(c), h)) continue;
        call_colony_select(c);
        const i16 liberty = call_selected_colony_liberty_percent();
        const i16 pop = selected_colony_population();
        const i16 first = call_unit_stack_at(selected_colony_x(), selected_colony_y());
        const i16 warships = call_unit_stack_total(first, 10);
        // At liberty 60 and population 8 the score is 65 x 8 = 520, and two warships in port lower
        // it to 370. Seven would give -5, which the next line lifts to 100 - 60 = 40, so a guarded
        // colony stays a candidate with a low rank.
        i16 score = static_cast<i16>(static_cast<u16>((125 - liberty) * pop - 75 * warships));
        if (score < 100 - liberty) score = static_cast<i16>(100 - liberty);
        last_unit = first;
        mem_write16(cpu.SS, static_cast<u16>(keys.at + 2 * cands.count), w(score));
        mem_write8(cpu.SS, static_cast<u16>(bytes.at + cands.count), static_cast<u8>(c));
        ++cands.count;
    }
    if (cands.count == 0) return last_unit;
    // The order is ascending, which is why landing_choose_target walks the list from its end to
    // try the highest score first.
    call_sort_keys_with_bytes(cands.count, keys.far(), bytes.far());
    for (u16 i = 0; i < cands.count; ++i)
        cands.colony[i] = mem_read8(cpu.SS, static_cast<u16>(bytes.at + i));
    return last_unit;
}

// Step 4: each candidate's defence figure, lowered by the king's armed units around it. The
// test of a neighbour reads the nation of "last unit" as the earlier steps left it (kept as the
// game does it).
void landing_defence_figures(landing_candidates &cands, i16 last_unit) {
    const i16 t = tory();
    for (u16 i = 0; i < cands.count; ++i) {
        call_colony_select(cands.colony[i]);
        i16 d = call_selected_colony_defence_strength();
        const i16 cx = selected_colony_x(), cy = selected_colony_y();
        for (u16 dir = 0; dir < MAP_DIRECTION_COUNT; ++dir) {
            const i16 nx = neighbour_x(cx, dir), ny = neighbour_y(cy, dir);
            if (is_water(nx, ny)) continue;
            if (unit_nation_of_index(last_unit) != (t & UNIT_NATION_MASK)) continue;
            last_unit = call_unit_stack_at(nx, ny);
            // A unit is counted only while d is at least 1, so the figure stops at 0 and never
            // turns negative. landing_choose_target later reads 0 as 1.
            for (int walked = 0; last_unit >= 0 && walked < UNIT_WALK_MAX && d >= 1;
                 last_unit = call_unit_next_on_tile(last_unit), ++walked)
                if (unit_type_record_attack(unit_type(w(last_unit))) != 0) --d;
        }
        cands.defence[i] = d;
    }
}

// Step 5: the target in up to three attempts; returns its sorted position (-1 none) and the
// figure D' it was taken with.
i16 landing_choose_target(const landing_candidates &cands, i16 *taken_figure) {
    const i16 holds = unit_type_record_holds(UNIT_MAN_O_WAR);
    for (u16 attempt = 0; attempt < 3; ++attempt) {
        for (i16 i = static_cast<i16>(cands.count - 1); i >= 0; --i) {
            call_colony_select(cands.colony[i]);
            const i16 inf = reserve(WAR_KIND_INFANTRY), cav = reserve(WAR_KIND_CAVALRY),
                      art = reserve(WAR_KIND_ARTILLERY);
            i16 figure = cands.defence[i] < 2 ? 1 : cands.defence[i];
            // v limits how many cavalry and how many artillery count towards the figure. Figure 17
            // gives v = 2, so 5 infantry, 4 cavalry and 4 artillery count as 5 + 2 + 2 = 9, too
            // few for the first attempt. When infantry equals or outnumbers the other two
            // together, v falls back to 1.
            i16 v = figure >= 8 ? static_cast<i16>(figure >> 3) : 1;
            if (inf >= cav + art) v = 1;
            const i16 cav_n = cav < v ? cav : v;
            const i16 art_n = v < art ? v : art;
            // figure is worked out anew for each colony and attempt, so this cap never leaks into
            // cands.defence. The caller gets the capped figure through taken_figure.
            if (attempt >= 1 && holds < figure) figure = holds;
            if (attempt == 2 || inf + cav_n + art_n >= figure) {
                *taken_figure = figure;
                return i;
            }
        }
    }
    return -1;
}

// Step 6: the ocean tile next to the colony that touches most free land of its region; a tile
// where another power's Man-O-War lies counts 1. Returns the direction, -1 when none.
i16 landing_sea_tile(i16 cx, i16 cy) {
    const u16 region = call_map_land_region(cx, cy);
    const i16 t = tory();
    i16 best = -1, best_score = 0;
    for (u16 d = 0; d < MAP_DIRECTION_COUNT; ++d) {
        const i16 sx = neighbour_x(cx, d), sy = neighbour_y(cy, d);
        if (!is_water(sx, sy) || call_map_region(sx, sy) != OCEAN_REGION) continue;
        i16 score = 0;
        for (u16 e = 0; e < MAP_DIRECTION_COUNT; ++e) {
            const i16 lx = neighbour_x(sx, e), ly = neighbour_y(sy, e);
            // The colony's own tile is land of the same region but holds a settlement, so it is
            // not counted. A sea tile with no other such land keeps score 0 and cannot be chosen,
            // as the troops would have nowhere to step ashore.
            if (!is_water(lx, ly) && call_map_land_region(lx, ly) == region &&
                no_settlement(lx, ly))
                ++score;
        }
        if (score > 0) {
            const i16 first = call_unit_stack_at(sx, sy);
            if (first >= 0 && unit_nation(w(first)) != t && stack_holds_man_o_war(first)) score = 1;
        }
        // The strict comparison keeps the first direction among equal scores.
        if (score > best_score) {
            best_score = score;
            best = static_cast<i16>(d);
        }
    }
    return best;
}

// Step 8: the troops go ashore on the land tiles next to both the ship and the colony, first on
// the emptiest tiles (seizing the rebels there), then reinforcing the tiles they hold.
void landing_put_ashore(i16 h, i16 cx, i16 cy, i16 sx, i16 sy, i16 defence, i16 size) {
    const i16 t = tory();
    const u16 region = call_map_land_region(cx, cy);
    // Defence 24 gives a cap of 3, which two or more infantry in reserve cut to 2, and infantry at
    // least equal to cavalry and artillery together cuts to 1. The cap applies to each of the two
    // kinds for the whole landing.
    i16 cap = defence > 15 ? static_cast<i16>(defence >> 3) : 1;
    if (reserve(WAR_KIND_INFANTRY) >= 2 && cap >= 2) cap = 2;
    if (reserve(WAR_KIND_INFANTRY) >= reserve(WAR_KIND_CAVALRY) + reserve(WAR_KIND_ARTILLERY))
        cap = 1;
    // A landing is made with at least three men if the reserve has them, even against a figure of
    // 1.
    if (size <= 2) size = 3;
    i16 cavalry_landed = 0, artillery_landed = 0;
    i16 phase = 0, found = 0, least = 99;
    while (size > 0) {
        bool landed = false;
        for (u16 d = 0; d < MAP_DIRECTION_COUNT; ++d) {
            const i16 tx = neighbour_x(sx, d), ty = neighbour_y(sy, d);
            if (is_water(tx, ty) || !no_settlement(tx, ty)) continue;
            // The loop runs over the ship's neighbours, so this test keeps only those that also
            // touch the colony. From there the troops stand next to their target.
            if (tx - cx > 1 || cx - tx > 1 || ty - cy > 1 || cy - ty > 1) continue;
            if (call_map_land_region(tx, ty) != region || size <= 0) continue;
            u16 kind = WAR_KIND_INFANTRY;
            bool attack = false;
            // Cavalry and artillery go only to tiles already held by the king. The first unit on a
            // new tile is therefore infantry, and once infantry runs out no further tile is
            // seized.
            if (static_cast<i16>(call_map_occupant_nation(tx, ty)) == t) {
                if (cavalry_landed < cap && reserve(WAR_KIND_CAVALRY) != 0) {
                    kind = WAR_KIND_CAVALRY;
                    ++cavalry_landed;
                } else if (artillery_landed < cap && reserve(WAR_KIND_ARTILLERY) != 0) {
                    kind = WAR_KIND_ARTILLERY;
                    ++artillery_landed;
                }
            } else {
                const i16 n = call_unit_stack_total(call_unit_stack_at(tx, ty), 2);
                if (phase == 0) {
                    // A survey pass lands nobody on these tiles. It must see the whole ring before
                    // least is final, which is why the attack waits for the next pass.
                    if (n < least) {
                        found = 1;
                        least = n;
                    }
                    continue;
                }
                if (n > least) continue;
                attack = true;
            }
            // Infantry is the fallback kind, so it may be chosen with none left. The tile is then
            // passed over, and a pass without a landing leads to the end of the loop.
            if (reserve(kind) < 1) continue;
            // The unit is made at the place for units aboard, so that it can be shown moving from
            // the ship before it really stands on the land tile.
            i16 u = call_unit_create(call_war_unit_type(kind, t), w(t), ABOARD, ABOARD);
            if (u < 0) {
                size = 0;
                break;
            }
            call_unit_use_up_moves(u);
            call_unit_set_seen_by(u, w(h));
            call_unit_animate_move(u, 0, -1, sx, sy, tx, ty);
            // The capture deletes unit records, after which the old index need not name the same
            // unit. The newcomer is looked up again at the aboard place, so each unit must leave
            // that place before the next is created.
            if (attack) {
                call_tile_capture_rebel_units(tx, ty);
                u = call_unit_stack_at(ABOARD, ABOARD);
            }
            call_unit_stack_move_to(u, tx, ty);
            call_map_view_draw_area(static_cast<i16>(cx - 2), static_cast<i16>(cy - 2), 5, 5,
                                    SHOW_AT_ONCE);
            // The reserve is charged only after the unit stands ashore, so a failed creation costs
            // the king nothing.
            reserve_set(kind, static_cast<i16>(reserve(kind) - 1));
            --size;
            landed = true;
        }
        if (landed) {
            phase = 0;
            found = 0;
            least = 99;
        } else if (found) {
            if (phase == 1)
                size = 0;
            else
                phase = 1;
        } else {
            size = 0;
        }
    }
}

// The body of ref_land_invasion without the final write-off.
void land_invasion(i16 h, bool *final) {
    const i16 t = tory();
    // Without a ship in reserve nothing lands this turn. When the statistics also show no
    // Man-O-War of the king in play, one is put back in reserve and the next war turn can land
    // again.
    if (reserve(WAR_KIND_WARSHIPS) == 0) {
        const u16 at =
            static_cast<u16>(STATS_UNITS_BY_TYPE + STATS_UNITS_BY_TYPE_STRIDE * t + UNIT_MAN_O_WAR);
        if (ds_read8(at) == 0) reserve_set(WAR_KIND_WARSHIPS, 1);
        return;
    }
    const i16 warships = reserve(WAR_KIND_WARSHIPS);
    const i16 total = static_cast<i16>(reserve(WAR_KIND_INFANTRY) + reserve(WAR_KIND_CAVALRY) +
                                       warships + reserve(WAR_KIND_ARTILLERY));
    // The total includes the ships, so 2 infantry, 1 artillery and 1 warship make 4 and mark this
    // as the last landing. The mark is set before a site is sought, so it stands even when the
    // landing is given up further down.
    if (total < 5 || total == warships) *final = true;
    if (total == warships) return;

    landing_candidates cands;
    const i16 last_unit = landing_score_candidates(h, cands);
    // The figures depend on the sorted list and on the last unit index the scoring left, so these
    // two calls must stay in this order.
    landing_defence_figures(cands, last_unit);
    i16 figure = 0;
    const i16 taken = landing_choose_target(cands, &figure);
    if (taken < 0) return;
    const i16 holds = unit_type_record_holds(UNIT_MAN_O_WAR);
    // One ship carries the landing, so its holds bound the size. landing_put_ashore gets the
    // uncapped defence figure separately, since its cavalry and artillery cap is worked out from
    // that.
    const i16 size = holds < figure ? holds : figure;
    const u16 c = w(cands.colony[taken]);
    const i16 cx = colony_x(c), cy = colony_y(c);

    const i16 d = landing_sea_tile(cx, cy);
    if (d < 0) return;
    const i16 sx = neighbour_x(cx, w(d)), sy = neighbour_y(cy, w(d));
    // The sea tile is emptied of other powers' units before the ship is created, so the Man-O-War
    // does not share it with them.
    call_tile_capture_rebel_units(sx, sy);
    reserve_set(WAR_KIND_WARSHIPS, static_cast<i16>(reserve(WAR_KIND_WARSHIPS) - 1));
    const i16 ship = call_unit_create(UNIT_MAN_O_WAR, w(t), sx, sy);
    if (ship < 0) return;
    call_unit_set_seen_by(ship, w(h));
    call_map_view_show_event_tile(sx, sy);
    call_music_change_mood(MOOD_WAR);
    set_colony_name(0, c);
    call_message_show_with_advisor(TEXT_INVASION, ADVISOR_MILITARY);
    landing_put_ashore(h, cx, cy, sx, sy, cands.defence[taken], size);
}

// ---- the helping force's arrival ----------------------------------------------------------------

// The colony of arrival: a coastal rebel colony (of the first ten) drawn by population; -1 none.
i16 arrival_colony(i16 human) {
    i16 colony[CANDIDATES_MAX];
    i16 weight[CANDIDATES_MAX];
    u16 count = 0;
    i16 total = 0;
    const i16 colonies = game_header_colony_count();
    for (i16 c = 0; c < colonies && count < CANDIDATES_MAX; ++c) {
        if (!coastal_colony_of(w(c), human)) continue;
        colony[count] = c;
        weight[count] = colony_population(w(c));
        total = static_cast<i16>(total + weight[count]);
        ++count;
    }
    if (count == 0) return -1;
    i16 r = static_cast<i16>(call_random_between(1, total));
    for (u16 i = 0; i < count; ++i) {
        r = static_cast<i16>(r - weight[i]);
        if (r < 1) return colony[i];
    }
    return -1;
}

// The ocean tile next to the colony where the helping ship anchors (the direction, -1 none).
i16 arrival_sea_tile(i16 human, i16 cx, i16 cy) {
    const u16 region = call_map_land_region(cx, cy);
    const i16 t = tory();
    i16 best = -1, best_score = 0;
    for (u16 d = 0; d < MAP_DIRECTION_COUNT; ++d) {
        const i16 sx = neighbour_x(cx, d), sy = neighbour_y(cy, d);
        if (!is_water(sx, sy) || call_map_region(sx, sy) != OCEAN_REGION) continue;
        // The score starts at 1, so a sea tile without free land around it still serves. Unlike
        // the royal landing, the helpers go straight into the colony and need no beach.
        i16 score = 1;
        const i16 first = call_unit_stack_at(sx, sy);
        // The test reads the first unit's type byte, not its nation (kept as the game does it).
        if (first >= 0 && (unit_type(w(first)) & UNIT_NATION_MASK) == t)
            for (i16 u = first, walked = 0; u >= 0 && walked < UNIT_WALK_MAX;
                 u = call_unit_next_on_tile(u), ++walked)
                if (unit_type(w(u)) == UNIT_MAN_O_WAR) score = static_cast<i16>(score - 999);
        if (score < 0) continue;
        // Tiles under another power's units are ruled out, while the rebels' own ships do not
        // hinder the anchorage.
        const i16 there = static_cast<i16>(call_map_unit_nation(sx, sy));
        if (there >= 0 && there != human) continue;
        for (u16 e = 0; e < MAP_DIRECTION_COUNT; ++e) {
            const i16 lx = neighbour_x(sx, e), ly = neighbour_y(sy, e);
            if (!is_water(lx, ly) && call_map_land_region(lx, ly) == region &&
                no_settlement(lx, ly))
                ++score;
        }
        if (score > best_score) {
            best_score = score;
            best = static_cast<i16>(d);
        }
    }
    return best;
}

} // namespace

// ---- the king's force and the war turns ---------------------------------------------------------

void nation_king_expand_ref(i16 nation) {
    call_european_nation_select(nation);
    if (game_header_state_flags() & STATE_FLAG_INDEPENDENCE) return;
    const u16 n = w(nation);
    // At difficulty 2 the king gains 26 a turn before 1600, and 52, 104 and 208 from 1600, 1700
    // and 1750 on. The doublings add up because each threshold already passed multiplies again.
    i32 funds = static_cast<i16>(8 * difficulty() + 10);
    const i16 year = game_header_year();
    for (i16 threshold : {1600, 1700, 1750})
        if (year >= threshold) funds *= 2;
    nation_set_crown_take(n, nation_crown_take(n) + funds);
    // One unit at most is bought in a turn. Only its price is taken off below, so the rest stays
    // in the treasury for later turns.
    if (nation_crown_take(n) < KING_UNIT_PRICE) return;

    const i16 inf = reserve(WAR_KIND_INFANTRY), cav = reserve(WAR_KIND_CAVALRY),
              war = reserve(WAR_KIND_WARSHIPS), art = reserve(WAR_KIND_ARTILLERY);
    // The later tests override the earlier ones, so warships come first, then artillery, then
    // cavalry, with infantry as the default. With 12 infantry, 4 cavalry, 3 artillery and 1
    // warship neither cavalry (14 / 3 = 4) nor artillery (12 / 4 = 3) is short, but (19 + 5) / 10
    // = 2 exceeds 1, so a warship is bought.
    u16 kind = WAR_KIND_INFANTRY;
    if ((inf + 2) / 3 > cav) kind = WAR_KIND_CAVALRY;
    if (inf / 4 > art) kind = WAR_KIND_ARTILLERY;
    if ((inf + art + cav + 5) / 10 > war) kind = WAR_KIND_WARSHIPS;
    // Before the war of succession the tory power is -1: war_unit_type then reads the byte
    // before the first player's controller (DS:540Bh), as the game does.
    const u16 type = call_war_unit_type(kind, tory());
    reserve_set(kind, static_cast<i16>(reserve(kind) + 1));
    set_unit_type_name(0, type);
    call_message_show_with_advisor(TEXT_KINGBUY, ADVISOR_MILITARY);
    nation_set_crown_take(n, nation_crown_take(n) - KING_UNIT_PRICE);
    // Each purchase also stirs the colonies: the power's free colonist count from the statistics
    // is added to this turn's liberty bells. A turn without a purchase adds none.
    nation_set_liberty_bells_this_turn(
        n, static_cast<i16>(nation_liberty_bells_this_turn(n) +
                            ds_read8(static_cast<u16>(STATS_FREE_COLONISTS + n))));
}

void war_of_independence_turn(i16 nation) {
    call_european_nation_select(nation);
    const u16 n = w(nation);
    if (nation == tory()) {
        // Only zero or not matters here. Warships are left out, so a king with nothing but ships
        // in reserve turns to uprisings instead of landings.
        const i16 land = static_cast<i16>(reserve(WAR_KIND_INFANTRY) +
                                          (reserve(WAR_KIND_ARTILLERY) > 0 ? 1 : 0) +
                                          (reserve(WAR_KIND_CAVALRY) > 0 ? 1 : 0));
        if (land != 0)
            call_ref_land_invasion(human_power());
        else
            call_tory_uprising(human_power());
        return;
    }
    // Mobilisation takes the whole first war turn and the flag keeps it from happening twice. In
    // later turns a waiting intervention ship comes before mercenaries, which are offered in one
    // turn out of three only when no such ship is due.
    if (!(nation_flags(n) & NATION_FLAG_MOBILISED)) {
        call_nation_mobilize_continental_army(nation);
        nation_set_flags(n, static_cast<u8>(nation_flags(n) | NATION_FLAG_MOBILISED));
    } else if ((game_header_state_flags() & STATE_FLAG_INTERVENED) &&
               game_header_intervention_force(WAR_KIND_WARSHIPS) != 0) {
        call_foreign_force_arrive(0);
    } else if (call_random_between(0, 2) == 0) {
        mercenaries_offer_wartime();
    }
}

void tory_uprising(i16 human) {
    const i16 e = difficulty();
    const i16 t = tory();
    i16 best = -1, best_score = 0;
    // The chance of a quiet turn is 1 in e + 2: one half at difficulty 0, one sixth at difficulty
    // 4.
    if (call_random_between(0, e + 1) == 0) return;
    i16 score = 0; // the score of the last colony examined
    const i16 colonies = game_header_colony_count();
    for (i16 c = 0; c < colonies; ++c) {
        // The mark excludes a colony that has already risen, so the loyalists move on to other
        // colonies while it is set.
        if (colony_nation(w(c)) != human || (colony_request_flags(w(c)) & COLONY_UPRISING_MARK))
            continue;
        call_colony_select(c);
        const i16 cx = selected_colony_x(), cy = selected_colony_y();
        const i16 liberty = call_selected_colony_liberty_percent();
        const i16 pop = selected_colony_population();
        // At liberty 40, population 10 and difficulty 2 this gives 120 x 10 / 100 + 3 = 15. The
        // attack values of the units in the colony are then taken off, so a strong garrison can
        // prevent the uprising.
        score = static_cast<i16>(
            static_cast<i16>(static_cast<u16>((200 - 2 * liberty) * pop)) / 100 + e + 1);
        for (i16 u = call_unit_stack_at(cx, cy), walked = 0; u >= 0 && walked < UNIT_WALK_MAX;
             u = call_unit_next_on_tile(u), ++walked)
            score = static_cast<i16>(score - unit_type_record_attack(unit_type(w(u))));
        u16 free = 0;
        for (u16 d = 0; d < MAP_DIRECTION_COUNT; ++d) {
            const i16 nx = neighbour_x(cx, d), ny = neighbour_y(cy, d);
            if (is_water(nx, ny) || !no_settlement(nx, ny)) continue;
            const i16 first = call_unit_stack_at(nx, ny);
            if (first < 0)
                ++free;
            else if (unit_nation(w(first)) == t)
                score = -1;
        }
        // Loyalists need at least one land tile next to the colony without settlement or units.
        // This, like a tile already held by the king, removes the colony from the choice, since
        // only scores above 0 can win.
        if (free == 0) score = -1;
        if (score > best_score) {
            best_score = score;
            best = c;
        }
    }
    if (best < 0) return;
    call_colony_select(best);
    selected_colony_set_byte(COLONY_REQUEST_FLAGS,
                             selected_colony_byte(COLONY_REQUEST_FLAGS) | COLONY_UPRISING_MARK);
    // The mark is set before anybody is raised and taken back on the ways out where no unit
    // appeared, so that colony can be chosen again in a later turn.
    auto clear_mark = [] {
        selected_colony_set_byte(COLONY_REQUEST_FLAGS, selected_colony_byte(COLONY_REQUEST_FLAGS) &
                                                           ~COLONY_UPRISING_MARK);
    };
    // The loyalists number what the last colony examined scored, not the best one (kept).
    i16 loyalists = score;
    if (loyalists <= 0) {
        clear_mark();
        return;
    }
    const i16 cx = selected_colony_x(), cy = selected_colony_y();
    bool raised = false;
    // Each pass goes round the colony and puts one unit on each usable tile, so further passes
    // stack units there. A pass that creates none ends the loop, which covers both a ring without
    // usable tiles and a failing unit creation.
    while (loyalists > 0) {
        bool created = false;
        for (u16 d = 0; d < MAP_DIRECTION_COUNT && loyalists > 0; ++d) {
            const i16 nx = neighbour_x(cx, d), ny = neighbour_y(cy, d);
            if (is_water(nx, ny) || !no_settlement(nx, ny)) continue;
            const i16 there = static_cast<i16>(call_map_unit_nation(nx, ny));
            if (there >= 0 && there != t) continue;
            const i16 u = call_unit_create(UNIT_SOLDIERS, w(t), nx, ny);
            if (u >= 0) {
                created = true;
                // The remaining number decides who may be better troops: odd ones may be veterans,
                // multiples of 3 may be dragoons, and 3 may be both. Each chance is e + 1 in e +
                // 2, so it grows with difficulty.
                if ((loyalists & 1) && call_random_between(0, e + 1) != 0)
                    unit_set_specialty(w(u), SPECIALTY_VETERAN);
                if (loyalists % 3 == 0 && call_random_between(0, e + 1) != 0)
                    unit_set_type(w(u), UNIT_DRAGOONS);
            }
            --loyalists;
        }
        if (!created) break;
        raised = true;
    }
    if (!raised) {
        clear_mark();
        return;
    }
    call_map_view_redraw_tile(cx, cy);
    set_colony_name(0, w(best));
    call_message_show_with_advisor(TEXT_TORYUPRISING, ADVISOR_MILITARY);
}

void nation_mobilize_continental_army(i16 nation) {
    call_music_change_mood(MOOD_WAR);
    const i16 colonies = game_header_colony_count();
    for (i16 c = 0; c < colonies; ++c) {
        if (colony_nation(w(c)) != nation) continue;
        call_colony_select(c);
        const i16 liberty = call_selected_colony_liberty_percent();
        if (liberty < 50) continue;
        const i16 pop = selected_colony_population();
        // At population 8 and liberty 70 this is 8 x 20 / 50 = 3. Liberty 100 would give 8, cut to
        // half the population, 4. A colony at exactly 50 comes out at 0 and is still allowed one
        // promotion.
        i16 k = static_cast<i16>(static_cast<i16>(static_cast<u16>(pop * (liberty - 50))) / 50);
        if (k > (pop >> 1)) k = static_cast<i16>(pop >> 1);
        if (k < 2) k = 1;
        const i16 cx = selected_colony_x(), cy = selected_colony_y();
        u16 promoted = 0;
        for (i16 u = call_unit_stack_at(cx, cy), walked = 0;
             u >= 0 && walked < UNIT_WALK_MAX && k > 0; u = call_unit_next_on_tile(u), ++walked) {
            const u8 type = unit_type(w(u));
            if ((type != UNIT_SOLDIERS && type != UNIT_DRAGOONS) ||
                unit_specialty(w(u)) != SPECIALTY_VETERAN)
                continue;
            // The names are set before the promotion, so the message tells the unit's old type.
            // With several promotions the last one's type remains in the slot.
            set_colony_name(0, w(c));
            set_unit_type_name(1, type);
            unit_set_type(w(u), type == UNIT_SOLDIERS ? UNIT_CONT_ARMY : UNIT_CONT_CAV);
            --k;
            ++promoted;
        }
        if (promoted == 0) continue;
        call_map_view_redraw_tile(cx, cy);
        if (promoted == 1) {
            call_message_show_with_advisor(TEXT_MOBILIZE, ADVISOR_MILITARY);
        } else {
            call_message_set_number(0, promoted);
            call_message_show_with_advisor(TEXT_MOBILIZE2, ADVISOR_MILITARY);
        }
    }
}

// ---- intervention and mercenaries ---------------------------------------------------------------

void intervention_declare_war() {
    const i16 human = human_power();
    const i16 helper = game_header_intervention_nation();
    // The most populous coastal colony of the rebels; colony 0 when they have none (kept).
    i16 kept = 0, most = -1;
    // The strict comparison keeps the earlier colony among equals. The colony found is only named
    // in the message; foreign_force_arrive draws its own when the troops come.
    const i16 colonies = game_header_colony_count();
    for (i16 c = 0; c < colonies; ++c)
        if (coastal_colony_of(w(c), human) && colony_population(w(c)) > most) {
            most = colony_population(w(c));
            kept = c;
        }
    call_music_change_mood(MOOD_WAR);
    call_message_set_country_name(0, 1, w(helper));
    call_message_set_country_name(1, 0, w(human));
    // The envoy: line `helper` of FRIEND, an empty text when the section is missing.
    message_stack_buffer envoy(TEXT_FILE_BUFFER_SIZE);
    mem_write8(cpu.SS, envoy.at, 0);
    // A result of 0 means the line was read. It is copied out of the shared line buffer at once,
    // so that a later read of a text file cannot change it before the message is shown.
    if (call_text_file_read_section_line(MESSAGE_FILE_GAME, TEXT_FRIEND, w(helper)) == 0)
        message_far_copy(envoy.far(), far_make(cpu.DS, TEXT_FILE_LINE), TEXT_FILE_BUFFER_SIZE - 1);
    call_message_set_string(2, envoy.far());
    set_colony_name(3, w(kept));
    call_message_set_table_string(4, call_nation_adjective(helper));
    call_message_show_with_advisor(TEXT_INTERVENTION, ADVISOR_MILITARY);
    // Nobody lands here. This flag lets the rebels' following war turns call foreign_force_arrive
    // for as long as the intervention has warships.
    game_header_set_state_flags(static_cast<u8>(game_header_state_flags() | STATE_FLAG_INTERVENED));
}

// Both kinds of help share the choice of colony, anchorage and landing. They differ in where the
// counts come from, in the message, and in whether the ship stays.
void foreign_force_arrive(u16 mercenaries) {
    const i16 human = human_power();
    const i16 c = arrival_colony(human);
    if (c < 0) return;
    const i16 cx = colony_x(w(c)), cy = colony_y(w(c));
    const i16 d = arrival_sea_tile(human, cx, cy);
    if (d < 0) return;
    const i16 sx = neighbour_x(cx, w(d)), sy = neighbour_y(cy, w(d));
    const bool intervention = mercenaries == 0;
    // One warship is spent for each shipload, so the number of warships is also the number of
    // loads the intervention can send.
    if (intervention)
        game_header_set_intervention_force(
            WAR_KIND_WARSHIPS,
            static_cast<i16>(game_header_intervention_force(WAR_KIND_WARSHIPS) - 1));
    const i16 ship = call_unit_create(UNIT_MAN_O_WAR, w(human), sx, sy);
    if (ship < 0) return;
    call_unit_set_seen_by(ship, w(human));
    call_map_view_show_event_tile(sx, sy);
    set_colony_name(0, w(c));
    if (intervention) {
        call_music_set_next_mood(MOOD_WAR);
        call_message_set_table_string(1, call_nation_adjective(game_header_intervention_nation()));
        call_sound_command(SOUND_INTERVENTION);
        call_message_show_with_advisor(TEXT_INTERVENE, ADVISOR_MILITARY);
    } else {
        call_message_set_table_string(1, call_nation_adjective(game_header_reserved_word()));
        call_message_show_with_advisor(TEXT_MERCS, ADVISOR_MILITARY);
    }
    // One shipload: at most two cavalry and two artillery, the rest infantry.
    auto slot_of = [](u16 kind) -> i16 {
        const i16 v = game_header_intervention_force(kind);
        return v == 0 ? 0 : (v < 2 ? v : 2);
    };
    i16 slot[4] = {};
    slot[WAR_KIND_CAVALRY] = slot_of(WAR_KIND_CAVALRY);
    slot[WAR_KIND_ARTILLERY] = slot_of(WAR_KIND_ARTILLERY);
    slot[WAR_KIND_INFANTRY] =
        static_cast<i16>(SHIPLOAD - slot[WAR_KIND_CAVALRY] - slot[WAR_KIND_ARTILLERY]);
    bool failed = false;
    for (u16 kind : {WAR_KIND_INFANTRY, WAR_KIND_CAVALRY, WAR_KIND_ARTILLERY}) {
        if (failed) break;
        i16 n;
        if (intervention) {
            const i16 left = game_header_intervention_force(kind);
            n = slot[kind] < left ? slot[kind] : left;
        } else {
            // Mercenaries come exactly as priced, without the shipload limits.
            n = mercenary_company(kind);
        }
        const u16 type = call_war_unit_type(kind, human);
        for (i16 i = 0; i < n; ++i) {
            const i16 u = call_unit_create(type, w(human), ABOARD, ABOARD);
            // A failed creation ends the whole landing, not just this kind. Units already in the
            // colony stay, and the intervention force has been lowered only by those.
            if (u < 0) {
                failed = true;
                break;
            }
            unit_set_specialty(w(u), SPECIALTY_VETERAN);
            call_unit_set_seen_by(u, w(human));
            call_unit_animate_move(u, 0, -1, sx, sy, cx, cy);
            call_unit_stack_move_to(u, cx, cy);
            call_map_view_draw_area(static_cast<i16>(cx - 2), static_cast<i16>(cy - 2), 5, 5,
                                    SHOW_AT_ONCE);
            if (intervention)
                game_header_set_intervention_force(
                    kind, static_cast<i16>(game_header_intervention_force(kind) - 1));
        }
    }
    // The mercenaries' ship is only their transport and leaves again. The intervention's Man-O-War
    // stays with the rebels.
    if (!intervention) call_unit_delete(ship);
}

void mercenary_force_offer(far_pointer text, i16 price, u16 section) {
    // The gold belongs to the power selected at this moment, so the caller must have the paying
    // power selected. The address is taken once, so that payment and refund reach the same record
    // even if the selection changes during the landing.
    const u16 gold_at = static_cast<u16>(ds_read16(SELECTED_NATION_POINTER) + NATION_GOLD);
    if (static_cast<i32>(ds_read32(gold_at)) < price) return;
    call_message_set_country_name(0, 0, w(game_header_reserved_word()));
    call_message_set_number(0, static_cast<u32>(static_cast<i32>(price)));
    call_message_set_string(1, text);
    // Only choice 2 accepts. Any other result ends the offer before gold or units are touched.
    if (call_message_show_with_advisor(section, ADVISOR_MILITARY) != 2) return;
    ds_write32(gold_at, static_cast<u32>(static_cast<i32>(ds_read32(gold_at)) - price));
    // The company is paid first; when not one of it lands (no coastal colony, no sea tile, a
    // full unit table) the price goes back, where the game would keep it.
    const i16 units_before = game_header_unit_count();
    call_foreign_force_arrive(1);
    // The mercenaries' ship is deleted after the landing, so the count has grown only by the men
    // who came ashore. Even one of them keeps the full price paid.
    if (game_header_unit_count() <= units_before)
        ds_write32(gold_at, static_cast<u32>(static_cast<i32>(ds_read32(gold_at)) + price));
}

void mercenaries_offer() {
    if (game_header_state_flags() & STATE_FLAG_INDEPENDENCE) return;
    // An offer is considered in one call out of 21.
    if (call_random_between(0, 20) != 0) return;
    const i16 human = human_power();
    const i16 king = static_cast<i16>(call_random_between(0, 3));
    // The king is stored before his relation is tested, because the offer and the landing message
    // read his country from this word. The draw can also name the human power itself, for which no
    // peace is required.
    game_header_set_reserved_word(king);
    if (king != human && !(call_nation_relation(king, human) & RELATION_PEACE)) return;
    for (u16 k = 0; k < 4; ++k) mercenary_company_set(k, 0);
    mercenary_company_set(WAR_KIND_INFANTRY, static_cast<i16>(call_random_between(1, 3)));
    // Half the offers are two to four infantry alone; the others are one to three infantry with
    // one or two artillery. Two infantry and two artillery at difficulty 1 with t = 0 cost (2 x 2
    // + 2) x 1000 = 6000.
    if (call_random_between(0, 1) != 0) {
        mercenary_company_set(WAR_KIND_INFANTRY,
                              static_cast<i16>(mercenary_company(WAR_KIND_INFANTRY) + 1));
    } else {
        mercenary_company_set(WAR_KIND_ARTILLERY, 1);
        if (call_random_between(0, 1) == 0) mercenary_company_set(WAR_KIND_ARTILLERY, 2);
    }
    offer_company(UNIT_DRAGOONS, 800);
}

// ---- the landings of the expeditionary force ----------------------------------------------------

i16 selected_colony_defence_strength() {
    // Muskets count by the nearest hundred: 149 in stock add 1 and 150 add 2, on top of the basic
    // 1.
    i16 h = static_cast<i16>(static_cast<i16>(selected_colony_stock(GOOD_MUSKETS) + 50) / 100 + 1);
    for (i16 u = call_unit_stack_at(selected_colony_x(), selected_colony_y()), walked = 0;
         u >= 0 && walked < UNIT_WALK_MAX; u = call_unit_next_on_tile(u), ++walked)
        if (!unit_type_is_ship(unit_type(w(u))))
            h = static_cast<i16>(h + (call_unit_combat_strength(u, 1) >> 4));
    // The fortress is tested first so that only one of the two factors applies. A fort turns 5
    // into 15 / 2 = 7, a fortress turns it into 10.
    if (call_current_colony_has_building(BUILDING_FORTRESS))
        h = static_cast<i16>(2 * h);
    else if (call_current_colony_has_building(BUILDING_FORT))
        h = static_cast<i16>(static_cast<i16>(static_cast<u16>(3 * h)) >> 1);
    return h < 2 ? 1 : h;
}

void tile_capture_rebel_units(i16 x, i16 y) {
    const i16 t = tory();
    // The table is walked from its end, so that deleting a unit does not disturb the lower indices
    // still to be visited.
    for (i16 u = static_cast<i16>(game_header_unit_count() - 1); u >= 0; --u) {
        if (unit_x(w(u)) != static_cast<u8>(x) || unit_y(w(u)) != static_cast<u8>(y)) continue;
        const u8 nation = unit_nation(w(u));
        if (nation == (t & UNIT_NATION_MASK)) continue;
        // The bound of 4 guards the controller lookup. Units of other owners on the tile are
        // deleted as well, but without a message.
        if (nation < 4 && player_controller(nation) == PLAYER_HUMAN) {
            const u8 type = unit_type(w(u));
            set_unit_type_name(0, type);
            // On a sea tile only ships are reported; land units there vanish without a message of
            // their own.
            if (!is_water(x, y))
                call_message_show_with_advisor(TEXT_SEIZURELAND, ADVISOR_MILITARY);
            else if (unit_type_is_ship(type))
                call_message_show_with_advisor(TEXT_SEIZURESEA, ADVISOR_FOREIGN);
        }
        call_unit_delete(u);
    }
}

void ref_land_invasion(i16 human) {
    bool final = false;
    // The landing draws on the same counters, so they are cleared only after it has finished. With
    // no land troops left, the king's later war turns go to tory_uprising.
    land_invasion(human, &final);
    if (final)
        for (u16 k = 0; k < 4; ++k) reserve_set(k, 0);
}
