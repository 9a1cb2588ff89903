/*
 * Founds a mission in the selected village or contests the one that stands there, and passes the
 * effect on to the tribe's alarm. Founding weighs the power's missions with the tribe against the
 * present alarm; denouncing builds two rival totals over the tribe's villages and lets one draw
 * between them decide. Both take village and tribe from the shared selection, use up the unit, and
 * change the alarm last, once the village's mission is settled. The shift helpers also store the
 * processor flags.
 */
#include "village_missions.h"

#include "colony_record.h"
#include "game_header.h"
#include "glue_colony_table.h"
#include "glue_keyboard.h"
#include "glue_message_show.h"
#include "glue_message_text.h"
#include "glue_nation.h"
#include "glue_random.h"
#include "glue_sound_music.h"
#include "glue_tribe_relations.h"
#include "glue_unit_table.h"
#include "glue_village_table.h"
#include "message.h"
#include "names.h"
#include "trade_values.h"
#include "unit.h"
#include "village_record.h"
#include "village_table.h"
#include "visit_text.h"

namespace {

constexpr u16 FOUND_FRAME = 56;
constexpr u16 FOUND_SECTION = FOUND_FRAME - 40; // BP-40
constexpr u16 DENOUNCE_FRAME = 34;
constexpr u16 DENOUNCE_THREAT = DENOUNCE_FRAME - 6; // BP-6
constexpr u16 FATHER_STRONG_MISSIONS = 22;
constexpr u16 FATHER_MISSIONS_DOUBLE = 23;
constexpr u16 FATHER_MISSIONS_HALF_A = 24;
constexpr u16 FATHER_MISSIONS_HALF_B = 16;
constexpr u16 SOUND_MISSION = 0x8024;
constexpr u16 SOUND_SLAIN = 83;
constexpr u16 ADVISOR_RELIGION = 4;
// The denouncer whose success makes a strong mission (the specialty as the rule reads it).
constexpr u8 SPECIALTY_STRONG_DENOUNCER = 3;

// A 16-bit shift left, leaving the flags as SHL leaves them.
i16 shl16(i16 value, u16 s) {
    // A count of 0 leaves the stored flags untouched, as the processor does.
    if (s == 0) return value;
    const u16 v = static_cast<u16>(value);
    const u16 result = s >= 16 ? 0 : static_cast<u16>(v << s);
    // The carry is the last bit pushed out: 0x1001 shifted by 4 gives 0x0010 with carry 1, taken
    // from bit 12. A count of 16 pushes out bit 0 last.
    const int cf = s <= 16 ? (v >> (16 - s)) & 1 : 0;
    flags_set_stored(FLAGS_STORED16, cf, ((result >> 15) & 1) ^ cf, result);
    return static_cast<i16>(result);
}
// A 16-bit arithmetic shift right, leaving the flags as SAR leaves them.
i16 sar16(i16 value, u16 s) {
    if (s == 0) return value;
    const i32 v = value;
    // Counts of 16 and more leave nothing but the sign, 0 or -1; they are handled apart to match a
    // 16-bit value.
    const u16 result = static_cast<u16>(s >= 16 ? (v < 0 ? -1 : 0) : v >> s);
    const int cf = static_cast<int>((v >> (s >= 16 ? 15 : s - 1)) & 1);
    flags_set_stored(FLAGS_STORED16, cf, 0, result);
    return static_cast<i16>(result);
}

i16 missions_of(i16 nation, i16 tribe) {
    // The loop moves the shared selection from village to village, so the entry value is kept here
    // and selected again at the end.
    const i16 entry = static_cast<i16>(ds_read16(SELECTED_VILLAGE_INDEX));
    i16 h = 0;
    for (i16 i = 0; i < game_header_village_count(); ++i) {
        call_village_select(i);
        const u16 v = static_cast<u16>(i);
        if (village_nation(v) == tribe && (village_mission(v) & 0x0F) == nation) ++h;
    }
    call_village_select(entry);
    return h;
}

} // namespace

void unit_establish_mission(i16 unit, i16 nation, i16 tribe) {
    const stack_frame frame(FOUND_FRAME);
    const u16 v = static_cast<u16>(ds_read16(SELECTED_VILLAGE_INDEX));
    const i16 t = static_cast<i16>(ds_read16(TRIBE_SELECTED_INDEX));
    // The new mission is not yet in the count, since its byte is written further down.
    i16 h = missions_of(nation, tribe);
    // Doubling comes before the halvings, which drop fractions: one mission goes 1, 2, 1, while
    // halving first would give 0.
    if (call_nation_has_founding_father(nation, FATHER_MISSIONS_DOUBLE))
        h = static_cast<i16>(h << 1);
    if (call_nation_has_founding_father(nation, FATHER_MISSIONS_HALF_A))
        h = static_cast<i16>(h >> 1);
    if (call_nation_has_founding_father(nation, FATHER_MISSIONS_HALF_B))
        h = static_cast<i16>(h >> 1);
    if (nation == 1) h = static_cast<i16>(h >> 1);

    static constexpr i16 BASE[4] = {-25, -15, -10, -5};
    // The mask keeps the index within the four entries of BASE.
    const u16 q = call_percent_quarter(static_cast<u16>(call_tribe_alarm(t, nation))) & 3;
    // A negative change calms the tribe, but each mission already held takes 8 off that effect. In
    // quarter 1 with two missions, -15 + 16 gives 1; a capital pushes the change 8 further from
    // zero, here to 9, and turns an exact 0 into -8.
    i16 change = static_cast<i16>(BASE[q] + 8 * h);
    if (village_flags(v) & VILLAGE_CAPITAL)
        change = static_cast<i16>(change > 0 ? change + 8 : change - 8);
    // Picks one of four messages, starting from the quarter and moving up as the change worsens.
    // In quarter 0, three missions give -1 and digit 1, four give 7 and digit 2, five give 15 and
    // digit 3.
    u16 digit = q;
    if (change >= -5 && digit < 1) digit = 1;
    if (change > 0 && digit < 2) digit = 2;
    if (change >= 10) digit = 3;

    const i16 k = call_colony_find_nearest(village_x(v), village_y(v), nation, -1);
    const u16 n = static_cast<u16>(nation);
    call_message_set_table_string(0, ds_read16(static_cast<u16>(NAMES_MISSION + 2 * n)));
    // Without a colony of this nation, the home port's name fills the slot.
    if (k >= 0)
        call_message_set_string(1, ds_far(colony_name_offset(static_cast<u16>(k))));
    else
        call_message_set_table_string(1, ds_read16(static_cast<u16>(NAMES_HOME_PORT + 2 * n)));
    call_message_set_table_string(
        2, ds_read16(static_cast<u16>(NAMES_SEASONS + 2 * game_header_season())));
    call_message_set_number(0, static_cast<u32>(static_cast<i32>(game_header_year())));
    call_message_set_table_string(3, call_nation_adjective(tribe));
    if (visit_nation_is_human(nation)) {
        mem_far_strcpy(frame.far(FOUND_SECTION), ds_far(VISIT_TEXT_MISSION0));
        // Overwrites the digit that follows the seven letters of the section name.
        ds_write8(frame.at(FOUND_SECTION + 7), static_cast<u8>('0' + digit));
        call_sound_command(SOUND_MISSION);
        call_message_show_with_advisor(frame.at(FOUND_SECTION), ADVISOR_RELIGION);
    }
    u8 mission = static_cast<u8>(nation);
    // The specialty has to be read before the unit is deleted below.
    if (unit_specialty(static_cast<u16>(unit)) == MISSION_SPECIALTY_JESUIT ||
        call_nation_has_founding_father(nation, FATHER_STRONG_MISSIONS))
        mission = static_cast<u8>(mission | MISSION_STRONG);
    village_set_mission(v, mission);
    call_unit_delete(unit);
    // Comes after the mission is written: if the change is not negative and brings the alarm to
    // 100 during peace, the burning that may follow can take the new mission too.
    call_tribe_change_alarm(t, nation, change, 0);
}

void unit_denounce_heresy(i16 unit, i16 nation, i16 tribe) {
    const stack_frame frame(DENOUNCE_FRAME);
    const u16 v = static_cast<u16>(ds_read16(SELECTED_VILLAGE_INDEX));
    const i16 t = static_cast<i16>(ds_read16(TRIBE_SELECTED_INDEX));
    const i16 b = nation;
    // m is the power whose mission is denounced and b the denouncer's. What gathers in sm speaks
    // for the denouncer's success, what gathers in sb for failure.
    const i16 m = static_cast<i16>(village_mission(v) & 0x0F);
    i16 sm = 0, sb = 0;
    for (i16 i = 0; i < game_header_village_count(); ++i) {
        const u16 vi = static_cast<u16>(i);
        if (village_nation(vi) != tribe) continue;
        const i16 p = call_village_most_threatening_nation(i, frame.at(DENOUNCE_THREAT));
        const i16 w = static_cast<i16>(ds_read16(frame.at(DENOUNCE_THREAT)));
        i16 e = 0;
        if (p == m)
            sm = static_cast<i16>(sm + w);
        else if (p == b)
            sb = static_cast<i16>(sb + w);
        else
            e = w;
        const u8 mission = village_mission(vi);
        // A byte with its top bit set means no mission, so such a village adds nothing beyond its
        // threat.
        if (static_cast<i8>(mission) < 0) continue;
        i16 weight = static_cast<i16>(e + village_population(vi));
        if (mission & MISSION_STRONG) weight = static_cast<i16>(2 * weight);
        if (village_flags(vi) & VILLAGE_CAPITAL) weight = static_cast<i16>(2 * weight);
        if (m == b)
            sb = static_cast<i16>(sb + weight);
        else
            sm = static_cast<i16>(sm + weight);
    }
    call_village_select(static_cast<i16>(v));
    const u8 s = unit_specialty(static_cast<u16>(unit));
    const u8 denounced = village_mission(v);
    const bool capital = (village_flags(v) & VILLAGE_CAPITAL) != 0;
    // In an ordinary village m's alarm counts in full and b's by half: 40 and 30 add 40 and 15. In
    // a capital they are shifted by 4 and 16, which adds 640 and 0.
    sm = static_cast<i16>(sm + shl16(call_tribe_alarm(t, m), capital ? 4 : 0));
    sb = static_cast<i16>(sb + sar16(call_tribe_alarm(t, b), capital ? 16 : 1));
    // These become the sizes of the alarm changes. They are taken before the random amounts and
    // doublings reach the totals, and the 1 added keeps a quarter of 0 from giving no change.
    i16 qb = static_cast<i16>(call_percent_quarter(static_cast<u16>(sb)) + 1);
    i16 qm = static_cast<i16>(call_percent_quarter(static_cast<u16>(sm)) + 1);
    if (capital) {
        sm = static_cast<i16>(sm + static_cast<i16>(call_random_between(1, 20)));
        sb = static_cast<i16>(sb + static_cast<i16>(call_random_between(1, 20)));
        qm = static_cast<i16>(2 * qm);
        qb = static_cast<i16>(2 * qb);
    }
    if (s == SPECIALTY_STRONG_DENOUNCER) {
        sm = static_cast<i16>(2 * sm);
        qm = static_cast<i16>(2 * qm);
    }
    if (denounced & MISSION_STRONG) {
        sb = static_cast<i16>(2 * sb);
        qb = static_cast<i16>(2 * qb);
    }
    call_message_set_table_string(0, call_nation_adjective(b));
    call_message_set_table_string(1, call_nation_adjective(m));
    call_message_set_table_string(
        2, call_nation_adjective(static_cast<i16>(ds_read16(TRIBE_SELECTED_NATION))));
    // With sm 60 and sb 40, draws 1 to 60 out of 100 succeed.
    const i16 r = static_cast<i16>(call_random_between(1, static_cast<u16>(sb + sm)));
    i16 change_m = 0, change_b = 0;
    if (r <= sm) {
        call_sound_command(SOUND_MISSION);
        call_message_show_with_advisor(VISIT_TEXT_HERESY0, ADVISOR_RELIGION);
        // The byte is rewritten before the alarm changes, so if m's rise in alarm burns its
        // missions, this village already belongs to b and is spared.
        village_set_mission(
            v, static_cast<u8>(b | (s == SPECIALTY_STRONG_DENOUNCER ? MISSION_STRONG : 0)));
        change_m = qm;
        change_b = static_cast<i16>(-qb);
    } else {
        call_sound_command(SOUND_SLAIN);
        call_message_show_with_advisor(VISIT_TEXT_HERESY1, ADVISOR_RELIGION);
        // On failure the mission stays as it was, and the signs turn round: m gains favour and b
        // loses it.
        change_m = static_cast<i16>(-qm);
        change_b = qb;
    }
    call_unit_delete(unit);
    call_tribe_change_alarm(t, m, change_m, 0);
    call_tribe_change_alarm(t, b, change_b, 0);
}
