/*
 * Resolves two ways a European power presses a tribe: a demand for tribute, settled by two
 * weighted random rolls, and a payment that sets the tribe against another power. Both work on the
 * village and tribe selected before the call. They also take the tribe as a nation id, used for
 * names, relations and village ownership, while alarm and strength go by the selected tribe index.
 * A tribute demand changes the alarm toward the demanding power; an incitement that goes through
 * raises it toward the target.
 */
#include "village_pressure.h"

#include "colony_record.h"
#include "game_header.h"
#include "glue_colony_table.h"
#include "glue_keyboard.h"
#include "glue_map.h"
#include "glue_memory.h"
#include "glue_message.h"
#include "glue_message_dialog.h"
#include "glue_message_show.h"
#include "glue_message_text.h"
#include "glue_nation.h"
#include "glue_production.h"
#include "glue_random.h"
#include "glue_text_file.h"
#include "glue_trade_values.h"
#include "glue_tribe_relations.h"
#include "glue_village_table.h"
#include "message.h"
#include "message_show.h"
#include "names.h"
#include "trade_values.h"
#include "tribe_record.h"
#include "unit.h"
#include "village_missions.h"
#include "village_record.h"
#include "village_table.h"
#include "visit_text.h"

#include <algorithm>

namespace {

constexpr u16 TRIBUTE_FRAME = 44;
constexpr u16 TRIBUTE_ORDER = TRIBUTE_FRAME - 22; // BP-22
constexpr u16 INCITE_FRAME = 22;
constexpr u16 FATHER_MIGHT = 10;
constexpr i16 ALARM_WAR = 75;
constexpr u16 ADVISOR_FOREIGN = 1;

enum class tribute_answer { laugh, rebuke, goods, poor };

i16 half(i16 v) {
    return static_cast<i16>(v >> 1);
}

// Step 7: the goods of the tribute into colony k; the amount given.
i16 pay_goods(u16 v, i16 k, const stack_frame &frame, u16 &good) {
    village_set_flags(v, static_cast<u8>(village_flags(v) | VILLAGE_PAID_TRIBUTE));
    call_selected_village_compute_trade_values();
    for (u16 g = 0; g < VILLAGE_GOODS; ++g)
        ds_write8(frame.at(static_cast<u16>(TRIBUTE_ORDER + g)), static_cast<u8>(g));
    // The bytes start as the goods' own numbers and are handed to the sort with the supply keys,
    // so entry 15 of both arrays is then read as one pair: a good and its supply.
    call_sort_keys_with_bytes(VILLAGE_GOODS, ds_far(VILLAGE_SUPPLY), frame.far(TRIBUTE_ORDER));
    good = ds_read8(frame.at(TRIBUTE_ORDER + 15));
    // The capacity call below works on the selected colony, so k has to be selected first.
    call_colony_select(k);
    const u16 c = static_cast<u16>(k);
    const i16 room =
        static_cast<i16>(call_selected_colony_storage_capacity() - colony_stock(c, good));
    // Supply 20 gives 70, cut to 40 when the colony has room for 40; supply 40 gives 130, cut to
    // 100.
    i16 amount = static_cast<i16>(3 * village_supply(15) + 10);
    if (amount >= room) amount = room;
    amount = std::min<i16>(amount, 100);
    // Tribute comes from nowhere, and a full colony still receives 10.
    if (amount < 11) amount = 10;
    colony_set_stock(c, good, static_cast<i16>(colony_stock(c, good) + amount));
    return amount;
}

} // namespace

// The unit supplies the tile, whose land region picks the regional strengths and limits the search
// for a receiving colony. A computer power goes through the same steps, but no message is shown.
void unit_demand_tribute(i16 unit, i16 nation, i16 tribe) {
    const stack_frame frame(TRIBUTE_FRAME);
    const u16 u = static_cast<u16>(unit), n = static_cast<u16>(nation);
    const u16 v = static_cast<u16>(ds_read16(SELECTED_VILLAGE_INDEX));
    const u16 t = ds_read16(TRIBE_SELECTED_INDEX);
    const i16 ux = unit_x(u), uy = unit_y(u);
    const i16 r = static_cast<i16>(call_map_land_region(ux, uy));
    const u16 ru = static_cast<u16>(r);
    const i16 alarm = call_tribe_alarm(static_cast<i16>(t), nation);

    // Half the power's whole strength plus its strength in the region: 40 and 10 give 30. Nation 2
    // raises that to 45, and founding father 10 adds half again, so d is 67.
    i16 s =
        static_cast<i16>((ds_read16(static_cast<u16>(PRESSURE_NATION_STRENGTH + 2 * n)) >> 1) +
                         ds_read8(static_cast<u16>(PRESSURE_NATION_REGION_STRENGTH + 16 * n + ru)));
    if (nation == 2) s = static_cast<i16>(s + half(s));
    const i16 d =
        call_nation_has_founding_father(nation, FATHER_MIGHT) ? static_cast<i16>(s + half(s)) : s;
    // Strengths 20 and 5 with alarm 30 give 2 x (10 + 5) + 15 = 45, so an angrier tribe is harder
    // to press.
    const i16 h = static_cast<i16>(
        2 * ((ds_read8(static_cast<u16>(PRESSURE_TRIBE_STRENGTH + t)) >> 1) +
             ds_read8(static_cast<u16>(PRESSURE_TRIBE_REGION_STRENGTH + 16 * t + ru))) +
        half(alarm));
    const bool human = visit_nation_is_human(nation);
    // For a human at difficulty 3, f is 4: a refusal adds 4 alarm and a paid tribute 8, against 1
    // and 2 for a computer power.
    const i16 f = human ? static_cast<i16>(game_header_difficulty() + 1) : 1;
    const i16 a = static_cast<i16>(call_random_between(0, static_cast<u16>(d)));
    const i16 hd = static_cast<i16>(call_random_between(0, static_cast<u16>(h)));
    const i16 k = call_colony_find_nearest(ux, uy, nation, r);
    // A tie goes to the village. Without a colony in the region the goods have nowhere to go, so k
    // below 0 rules out a yield whatever the rolls.
    const bool yields = k >= 0 && hd < a;

    tribute_answer answer;
    // The alarm limit overrides even a won roll. With d = 67 and h = 45, a lost roll is rebuked at
    // alarm 50 to 74 and answered as poor below 50; poor also meets a won roll against a village
    // that has already paid.
    if (alarm >= ALARM_WAR || (!yields && d <= h))
        answer = tribute_answer::laugh;
    else if (!yields && alarm >= 50)
        answer = tribute_answer::rebuke;
    else if (yields && !(village_flags(v) & VILLAGE_PAID_TRIBUTE))
        answer = tribute_answer::goods;
    else
        answer = tribute_answer::poor;

    const u16 title = ds_read16(static_cast<u16>(NAMES_DIFFICULTY + 2 * game_header_difficulty()));
    i16 change = 0;
    switch (answer) {
    case tribute_answer::laugh:
        change = f;
        call_message_set_table_string(0, call_nation_adjective(tribe));
        if (human) call_message_show_with_tribe_leader(VISIT_TEXT_EXTORTLAUGH, t);
        break;
    case tribute_answer::rebuke:
        change = f;
        call_message_set_table_string(0, title);
        call_message_set_string(1, ds_far(player_field(n, PLAYER_LEADER_NAME)));
        call_message_set_table_string(2, call_nation_people_name(tribe));
        if (human) call_message_show_with_tribe_leader(VISIT_TEXT_EXTORTNO, t);
        break;
    case tribute_answer::goods: {
        change = static_cast<i16>(2 * f);
        u16 good = 0;
        const i16 amount = pay_goods(v, k, frame, good);
        call_message_set_table_string(0, title);
        call_message_set_table_string(1, call_nation_people_name(tribe));
        call_message_set_number(0, static_cast<u32>(static_cast<i32>(amount)));
        call_message_set_table_string(2, visit_good_name(good));
        call_message_set_string(3, ds_far(colony_name_offset(static_cast<u16>(k))));
        if (human) call_message_show_with_tribe_leader(VISIT_TEXT_EXTORTSTUFF, t);
        break;
    }
    case tribute_answer::poor:
        call_message_set_table_string(0, title);
        call_message_set_table_string(1, call_nation_people_name(tribe));
        if (human) call_message_show_with_tribe_leader(VISIT_TEXT_EXTORTPOOR, t);
        break;
    }
    call_tribe_change_alarm(static_cast<i16>(t), nation, change, 0);
}

// The price is fixed before the target is known, and gold and alarm change in the last lines,
// after all the early returns.
void unit_incite_natives(i16 unit, i16 nation, i16 tribe) {
    const stack_frame frame(INCITE_FRAME);
    const i16 b = nation;
    const u16 t = ds_read16(TRIBE_SELECTED_INDEX);
    const i16 ti = static_cast<i16>(t);
    const i16 entry = static_cast<i16>(ds_read16(SELECTED_VILLAGE_INDEX));

    // Steps 1-3: the price.
    const i32 might = 2 * (ds_read8(static_cast<u16>(PRESSURE_TRIBE_STRENGTH + t)) >> 3) +
                      6 * ds_read8(static_cast<u16>(TRIBE_VILLAGE_COUNTS + t)) +
                      2 * tribe_muskets(t) + 2 * tribe_horse_herds(t);
    // Strength 40, 5 villages, 10 muskets and 5 herds give 10 + 30 + 20 + 10 = 70. At alarm 25
    // toward the inciting power e is 70 x 100 = 7000, or 4666 for nation 1.
    i32 e = might * static_cast<i16>(call_tribe_alarm(ti, b) + 75);
    if (b == 1) e = 2 * e / 3;
    for (i16 i = 0; i < game_header_village_count(); ++i) {
        call_village_select(i);
        const u16 vi = static_cast<u16>(i);
        const u8 mission = village_mission(vi);
        // A village without a mission holds 255, whose low nibble 15 matches no power, so it
        // brings no discount.
        if (village_nation(vi) != tribe || (mission & 0x0F) != b) continue;
        i32 less = (mission & MISSION_STRONG) ? 1000 : 250;
        if (village_flags(vi) & VILLAGE_CAPITAL) less *= 2;
        e -= less;
    }
    // The loop moved the selection, and the selected tribe with it, so the village being visited
    // is put back.
    call_village_select(entry);
    i32 g = e;
    // From 7000, one strong mission outside the capital leaves 6000, a unit of specialty 24 makes
    // it 4500, and a visited capital 4000.
    if (unit_specialty(static_cast<u16>(unit)) == MISSION_SPECIALTY_JESUIT) g -= 1500;
    if (village_flags(static_cast<u16>(entry)) & VILLAGE_CAPITAL) g -= 500;
    g = std::max<i32>(g, INCITE_PRICE_FLOOR);

    const i16 tory = game_header_tory_nation();
    i16 target = 0;
    if (!visit_nation_is_human(b)) {
        target = game_header_human_nation();
        // A computer power aims at the human nation alone and gives up without a message; above 74
        // is the same limit as ALARM_WAR.
        if (!(call_nation_relation(tribe, target) & RELATION_MET) ||
            call_tribe_alarm(ti, target) > 74 || natives_nation_gold(b) < g)
            return;
    } else {
        if (game_header_state_flags() & STATE_FLAG_INDEPENDENCE) {
            target = tory;
        } else {
            ds_write16(MESSAGE_TRIBE_PORTRAIT, t);
            call_message_set_table_string(0, call_nation_adjective(tribe));
            const far_pointer m = call_message_load(VISIT_TEXT_INDIANWARPATH, MESSAGE_FILE_GAME, 0);
            if (far_is_null(m)) return;
            u16 offered = 0;
            for (i16 k = 0; k < 4; ++k) {
                if (k == b || k == tory) continue;
                offered = static_cast<u16>(offered | 1u << k);
                // Each choice is numbered one above its power, which the subtraction after the run
                // undoes: answer 3 is power 2.
                call_message_add_element(m, call_string_table_entry_far(call_nation_people_name(k)),
                                         static_cast<u16>(k + 1));
            }
            const i16 answer = static_cast<i16>(call_message_run(m));
            call_memory_free(m);
            // Escape (or any answer below 2) names power 0. A power that was not offered (the
            // inciting power itself, the tory power) is no target: the incitement ends.
            target = answer >= 2 ? static_cast<i16>(answer - 1) : 0;
            if (target > 3 || !(offered & 1u << target)) return;
        }
        call_message_set_table_string(0, call_nation_people_name(target));
        if (!(call_nation_relation(tribe, target) & RELATION_MET)) {
            call_message_show_with_tribe_leader(VISIT_TEXT_NOCONTACT, t);
            return;
        }
        call_message_set_number(0, static_cast<u32>(g));
        // Any answer but 1 declines. Gold is compared only afterwards, so a human hears the price
        // even when short of it.
        if (call_message_show_with_tribe_leader(VISIT_TEXT_INDIANWARPATH2, t) != 1) return;
        if (natives_nation_gold(b) < g) {
            call_message_show_with_tribe_leader(VISIT_TEXT_UNFORTUNATE, t);
            return;
        }
        if (call_tribe_alarm(ti, target) >= ALARM_WAR) {
            call_message_set_table_string(0, call_nation_people_name(target));
            call_message_show_with_tribe_leader(VISIT_TEXT_ALREADYSMITE, t);
            return;
        }
    }
    call_message_set_table_string(0, call_nation_adjective(tribe));
    call_message_set_table_string(1, call_nation_adjective(b));
    call_message_set_table_string(2, call_nation_people_name(tribe));
    call_message_set_table_string(3, call_nation_adjective(target));
    call_message_show_with_advisor(VISIT_TEXT_INDIANWARFARE, ADVISOR_FOREIGN);
    call_tribe_change_alarm(ti, target, 100, 0);
    natives_nation_set_gold(b, natives_nation_gold(b) - g);
    (void)frame;
}
