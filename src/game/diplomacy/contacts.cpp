// Contacts after a move and the meetings with natives (contacts.h).
#include "contacts.h"

#include "colony_record.h"
#include "diplomacy_texts.h"
#include "fixes.h"
#include "game_header.h"
#include "map.h"
#include "message.h"
#include "message_show.h"
#include "names.h"
#include "nation.h"
#include "text_file.h"
#include "tribe_record.h"
#include "unit.h"
#include "village_record.h"
#include "village_table.h"

#include "glue_building.h"
#include "glue_colony_table.h"
#include "glue_combat.h"
#include "glue_contacts.h"
#include "glue_crt_string.h"
#include "glue_keyboard.h"
#include "glue_map.h"
#include "glue_map_view.h"
#include "glue_map_view_draw.h"
#include "glue_message_show.h"
#include "glue_message_text.h"
#include "glue_nation.h"
#include "glue_negotiation.h"
#include "glue_pedia_woodcut.h"
#include "glue_production.h"
#include "glue_random.h"
#include "glue_sound_music.h"
#include "glue_text_file.h"
#include "glue_trade_values.h"
#include "glue_tribe_relations.h"
#include "glue_unit_animation.h"
#include "glue_unit_cargo.h"
#include "glue_unit_query.h"
#include "glue_unit_table.h"
#include "glue_village_table.h"

namespace {

// Works out what follows when a unit arrives next to other nations. The scan of the eight
// neighbouring tiles slows ships near hostile warships and forts, wakes sentries, and starts a
// meeting: negotiation between powers, or a tribe meeting that is either a first contact or a
// later visit. A later visit is gathered in one record and then passes through begging, a gift or
// a demand, whose result says whether the meeting took place. The steps share the selected tribe,
// village and colony and the numbered message slots, so selections must precede the calls that use
// them and slots must be filled before a message is shown.
constexpr u16 NATIONS = 12;
constexpr u16 POWERS = 4;
constexpr u8 WAGON_TRAIN = 12;
constexpr u8 PRIVATEER = 16;
constexpr u8 COLONISTS = 0;
constexpr u8 CONVERT = 27;
constexpr u16 FOOD = 0;
constexpr u16 SILVER = 7;
constexpr u16 HORSES = 8;
constexpr u16 MUSKETS = 15;
constexpr u16 GOODS = 16;
constexpr u8 ORDER_SENTRY = 1;
constexpr u8 STATUS_NO_MEETING = 0x08;
constexpr u8 NO_HOME = 128;
constexpr u16 FORT = 1;
constexpr u16 FORTRESS = 2;
constexpr u16 TRADE_OFFERED = 0x9E58; // the selected village's two trade tables, a word a good
constexpr u16 TRADE_WANTED = 0x9E78;
constexpr u16 SELL_PRICES = 0x84BC;
// The turn state kept for a tribe and a power is 0, made or settled. Made rules out a gift in a
// later meeting; settled stops a new demand.
constexpr u16 DEMAND_MADE = 1;
constexpr u16 DEMAND_SETTLED = 2;
constexpr u16 STOCK_LINE = 96;

bool is_ship(u8 type) {
    return unit_type_is_ship(type);
}
// The range test comes first because tribes are numbered from 4 and have no entry among the player
// controllers.
bool human_power(i16 n) {
    return n >= 0 && n < static_cast<i16>(POWERS) && player_controller(static_cast<u16>(n)) == 0;
}
bool treaty(i16 a, i16 b) {
    return (call_nation_relation(a, b) & RELATION_TREATY) != 0;
}
bool water(i16 x, i16 y) {
    return call_map_is_water(x, y) != 0;
}
// The price table has one byte a good and 16 bytes a power, so power 2 and good 7 lie 39 bytes in.
u8 sell_price(u16 n, u16 good) {
    return ds_read8(static_cast<u16>(SELL_PRICES + 16 * n + good));
}
i16 stock(i16 colony, u16 good) {
    return static_cast<i16>(ds_read16(
        static_cast<u16>(colony_record_offset(static_cast<u16>(colony)) + 154 + 2 * good)));
}
void set_stock(i16 colony, u16 good, i16 v) {
    ds_write16(static_cast<u16>(colony_record_offset(static_cast<u16>(colony)) + 154 + 2 * good),
               static_cast<u16>(v));
}
void set_table_string(u16 slot, u16 entry) {
    call_message_set_table_string(slot, entry);
}
void set_ds_string(u16 slot, u16 offset) {
    call_message_set_string(slot, far_make(cpu.DS, offset));
}
u16 cargo_name(u16 good) {
    return ds_read16(static_cast<u16>(NAMES_GOODS + 2 * good));
}
// Copies line n of a GAME.TXT section into a string slot, an empty text when there is none.
void set_section_line(u16 slot, u16 section, u16 line) {
    message_stack_buffer text(STOCK_LINE);
    // The buffer is emptied first because a failed read, any result but 0, skips the copy and must
    // still leave a valid text.
    mem_write8(cpu.SS, text.at, 0);
    if (call_text_file_read_section_line(MESSAGE_FILE_GAME, section, line) == 0)
        message_far_copy(text.far(), far_make(cpu.DS, TEXT_FILE_LINE), STOCK_LINE - 1);
    call_message_set_string(slot, text.far());
}

// One visit of the natives' unit to a colony or a wagon train (the later meetings).
struct visit {
    u16 n;      // the power
    u16 e;      // the tribe's nation id
    u16 t;      // the tribe's index
    u16 k;      // the tribe's music mood
    bool human; // n is played by a person
    i16 native; // the natives' unit
    i16 wagon;  // -1 none
    i16 colony; // -1 none
    i16 tx, ty; // the target tile
    u16 home;   // the native unit's village
    // x is drawn from 1 to 328 and q grows with tension and alarm. A gift needs x to reach q, and
    // the same comparison halves the alarm from refused begging.
    i16 x, q;   // the gift draw and its bar
    bool gift;
    // Set as soon as the natives beg. From then on a gift is goods rather than food, and a
    // fruitless end still counts as a meeting.
    bool after_begging;

    // Tension belongs to one village and one power, whereas the demand state below is shared by
    // all villages of the tribe.
    i16 tension() const { return village_tension(home, n); }
    void set_tension(i16 v) const { village_set_tension(home, n, v); }
    i16 demand() const { return tribe_turn_state(t, n); }
    void set_demand(i16 v) const { tribe_set_turn_state(t, n, v); }
    u16 show(u16 section) const { return call_message_show_with_tribe_leader(section, t); }
    void redraw_mover(i16 u) const {
        call_map_view_redraw_tile(unit_x(static_cast<u16>(u)), unit_y(static_cast<u16>(u)));
    }
    void walk_to_target() const {
        const u16 nu = static_cast<u16>(native);
        call_map_view_centre_on(tx, ty, 0);
        call_unit_animate_move(native, 0, -1, unit_x(nu), unit_y(nu), tx, ty);
        call_map_view_draw_area(static_cast<i16>(tx - 1), static_cast<i16>(ty - 1), 3, 3, 1);
    }
};

u16 natives_give(visit &v, i16 u);
u16 natives_demand(visit &v, i16 u);

// The goods the natives bring: the one they hold most of, among those the colony lacks.
u16 give_goods(visit &v, i16 u, i16 cap) {
    // Food is given by natives_give itself, so its weight is cleared here and the pick below skips
    // it too.
    ds_write16(static_cast<u16>(TRADE_WANTED + 2 * FOOD), 0);
    for (u16 g = 0; g < GOODS; ++g)
        if (stock(v.colony, g) > cap - 10) ds_write16(static_cast<u16>(TRADE_WANTED + 2 * g), 1);
    // The frame holds the good numbers 0 to 15 as byte tags, which the sort moves along with the
    // weights.
    stack_frame frame(GOODS);
    for (u16 g = 0; g < GOODS; ++g)
        mem_write8(cpu.SS, static_cast<u16>(frame.at() + g), static_cast<u8>(g));
    call_sort_keys_with_bytes(GOODS, far_make(cpu.DS, TRADE_WANTED), far_make(cpu.SS, frame.at()));
    // The draw of 1 to 3 starts the search at place 15, 14 or 13 of the sorted list, so the gift
    // is not always the top good.
    const i16 r = static_cast<i16>(call_random_between(1, 3));
    i16 good = -1;
    i16 word = 0;
    for (i16 i = static_cast<i16>(GOODS - r); i >= 0; --i) {
        const u16 g = mem_read8(cpu.SS, static_cast<u16>(frame.at() + i));
        // Silver comes only from tribes of level 2 or more. Moving down the list finds the next
        // good that is allowed.
        if (g == FOOD || (g == SILVER && tribe_level(v.t) <= 1)) continue;
        good = static_cast<i16>(g);
        // The index is the sorted place i, not the good g, because the sort has moved the weights
        // out of good order.
        word = static_cast<i16>(ds_read16(static_cast<u16>(TRADE_WANTED + 2 * i)));
        break;
    }
    if (good < 0) return 1;
    const u16 g = static_cast<u16>(good);
    // Cheap goods come in larger lots: a price of 4 gives 100 / 5 = 20, a price of 19 gives 5. The
    // limits that follow depend on their order: at most the weight plus 5, at least 5, then the
    // room left in the store, and last a floor of 2 that holds even when the store is full.
    i16 amount =
        static_cast<i16>(100 / (sell_price(colony_nation(static_cast<u16>(v.colony)), g) + 1));
    if (amount > word + 5) amount = static_cast<i16>(word + 5);
    if (amount < 5) amount = 5;
    if (amount > cap - stock(v.colony, g)) amount = static_cast<i16>(cap - stock(v.colony, g));
    if (amount < 2) amount = 2;
    call_message_set_number(0, static_cast<u32>(static_cast<i32>(amount)));
    set_ds_string(1, colony_name_offset(static_cast<u16>(v.colony)));
    set_table_string(2, cargo_name(g));
    set_stock(v.colony, g, static_cast<i16>(stock(v.colony, g) + amount));
    if (v.human) {
        v.redraw_mover(u);
        v.show(CONTACTS_TEXT_INDIANGIVESTUFF);
    }
    return 1;
}

u16 natives_give(visit &v, i16 u) {
    // Settling first means that natives of this tribe met afterwards do not press a demand on this
    // power while the state lasts.
    v.set_demand(DEMAND_SETTLED);
    // The capacity call on the next line works on the selected colony, so this selection has to
    // come first.
    call_colony_select(v.colony);
    const i16 cap = static_cast<i16>(call_selected_colony_storage_capacity());
    v.set_tension(0);
    set_table_string(0, call_nation_adjective(static_cast<i16>(v.e)));
    const u8 mission = village_mission(v.home);
    const u16 level = tribe_level(v.t);
    // The chance is level + 2 in 16, doubled when bit 0x10 of the mission byte is set: level 1
    // gives 3 in 16, or 6 in 16 with the bit.
    const u16 chance = static_cast<u16>((level + 2) << ((mission & 0x10) ? 1 : 0));
    // 0xFF means no mission and must be ruled out before the low four bits are read as the owning
    // power.
    if (mission != 0xFF && (mission & 0x0F) == v.n && call_random_between(0, 15) < chance) {
        if (v.human) {
            set_ds_string(0, colony_name_offset(static_cast<u16>(v.colony)));
            v.show(CONTACTS_TEXT_INDIANSCONVERT);
        }
        const u16 c = static_cast<u16>(v.colony);
        const i16 made = call_unit_create(COLONISTS, colony_nation(c), colony_x(c), colony_y(c));
        // No unit could be made, so the meeting counts only if begging came before it.
        if (made < 0) return v.after_begging ? 1 : 0;
        unit_set_specialty(static_cast<u16>(made), CONVERT);
        return 1;
    }
    const i16 food = stock(v.colony, FOOD);
    // Food is given only without prior begging, when the first word of the offered table is below
    // that of the wanted table and the colony has 25 food or less. In other cases goods are given.
    if (v.after_begging ||
        static_cast<i16>(ds_read16(TRADE_OFFERED)) >= static_cast<i16>(ds_read16(TRADE_WANTED)) ||
        food > 25)
        return give_goods(v, u, cap);
    // The gift fills the store up to 75, so a colony with 20 food is told of 55.
    call_message_set_number(0, static_cast<u32>(static_cast<i32>(75 - food)));
    set_stock(v.colony, FOOD, 75);
    if (v.human) {
        v.redraw_mover(u);
        v.show(CONTACTS_TEXT_INDIANGIVEFOOD);
    }
    return 1;
}

// The natives' demand of the colony's best good; -1 when the colony has nothing they want.
i16 demand_colony(visit &v, i16 u) {
    call_colony_select(v.colony);
    const i16 difficulty = game_header_difficulty();
    const u16 level = tribe_level(v.t);
    i16 best = -1;
    i16 best_value = 0;
    i16 best_s = 0;
    i16 best_p = 0;
    for (u16 g = 0; g < GOODS; ++g) {
        const i16 have = stock(v.colony, g);
        // Stock above 100 adds nothing to a good's value, and this is also the most that can be
        // demanded.
        const i16 s = have < 100 ? have : 100;
        i16 p = sell_price(v.n, g);
        // Muskets count for more at higher difficulty and for less with advanced tribes: a draw of
        // 3 at difficulty 2 and level 1 adds 3 + 2 - 1 + 4 = 8.
        if (g == MUSKETS)
            p = static_cast<i16>(p + static_cast<i16>(call_random_between(1, 4)) + difficulty -
                                 static_cast<i16>(level) + 4);
        // The fewer herds a tribe has, the more it wants horses: with 3 herds the price rises by
        // 7, and above 10 herds it falls.
        if (g == HORSES) p = static_cast<i16>(p - tribe_horse_herds(v.t) + 10);
        const i16 value = static_cast<i16>(p * s);
        // The comparison is strict, so the lower-numbered good wins a tie. For example 40 units at
        // price 6 are worth 240 and beat 100 units at price 2.
        if (value > 0 && value > best_value) {
            best = static_cast<i16>(g);
            best_value = value;
            best_s = s;
            best_p = p;
        }
    }
    // Leaving before the demand state is touched lets natives_demand go on to the wagon train.
    if (best < 0) return -1;
    const u16 g = static_cast<u16>(best);
    v.set_demand(DEMAND_MADE);
    // A draw of 0 halves the demand. At difficulty 2 the draw runs from 0 to 3, so this happens
    // one time in four.
    const i16 y = static_cast<i16>(call_random_between(0, static_cast<u16>(difficulty + 1)));
    set_table_string(0, call_nation_adjective(static_cast<i16>(v.n)));
    set_table_string(1, call_nation_adjective(static_cast<i16>(v.e)));
    set_table_string(2, cargo_name(g));
    set_ds_string(3, colony_name_offset(static_cast<u16>(v.colony)));
    const i16 amount = y == 0 ? static_cast<i16>(best_s >> 1) : best_s;
    call_message_set_number(0, static_cast<u32>(static_cast<i32>(amount)));
    bool given;
    if (v.human) {
        call_music_change_mood(v.k);
        v.redraw_mover(u);
        given = v.show(CONTACTS_TEXT_INDIANCITY) == 2;
    } else {
        const i16 first = call_unit_stack_at(v.tx, v.ty);
        // A computer power refuses when the units on the colony tile have a total of kind 10 above
        // zero, and it does not hand over muskets in any case.
        given = !(first >= 0 && call_unit_stack_total(first, 10) > 0) && g != MUSKETS;
    }
    if (!given) {
        // Refusal adds 128 to the tension, enough from any start of 0 or more to rule out a gift
        // while it stays there.
        v.set_tension(static_cast<i16>(v.tension() + 128));
        return 1;
    }
    v.set_tension(0);
    // The alarm falls with the value at stake: price 6 and 40 units give -960 / 100 = -9. The
    // figure uses the full capped stock even when only half is taken. The call acts on the
    // selected tribe, which unit_meet_tribe sets.
    call_tribe_raise_alarm_capped(static_cast<i16>(v.n),
                                  static_cast<i16>(-static_cast<i16>(4 * best_p * best_s) / 100));
    set_stock(v.colony, g, static_cast<i16>(stock(v.colony, g) - amount));
    const u16 nu = static_cast<u16>(v.native);
    // The native unit uses the goods itself if it can. Its type number rises by 2 for horses and
    // by 1 for muskets, which relies on the order of the native unit types. A unit already
    // equipped passes the gain to the tribe, and horses add a herd in both cases.
    if (g == HORSES) {
        if (call_unit_is_mounted(v.native))
            tribe_set_horses(v.t, static_cast<i16>(tribe_horses(v.t) + 50));
        else
            unit_set_type(nu, static_cast<u8>(unit_type(nu) + 2));
        tribe_raise_horse_herds(v.t, 1);
    } else if (g == MUSKETS) {
        if (call_unit_is_armed(v.native))
            tribe_raise_muskets(v.t, 1);
        else
            unit_set_type(nu, static_cast<u8>(unit_type(nu) + 1));
    }
    return 1;
}

u16 natives_demand(visit &v, i16 u) {
    // A demand on the colony is tried first. When nothing there is wanted the colony is dropped
    // from the visit, so the code below sees only the wagon train, if there is one.
    if (v.colony >= 0 && v.demand() != DEMAND_SETTLED) {
        const i16 r = demand_colony(v, u);
        if (r >= 0) return static_cast<u16>(r);
        v.colony = -1;
    }
    // With the matter settled or no target left the natives only make a remark. This still clears
    // the tension, and it counts as a meeting only after begging.
    if (v.demand() == DEMAND_SETTLED || (v.colony < 0 && v.wagon < 0)) {
        if (v.human) {
            set_table_string(0, call_nation_adjective(static_cast<i16>(v.e)));
            set_table_string(1, call_nation_people_name(static_cast<i16>(v.n)));
            v.show(CONTACTS_TEXT_INDIANCOMMENT);
        }
        v.set_tension(0);
        return v.after_begging ? 1 : 0;
    }
    // A wagon train on the road.
    v.set_demand(DEMAND_MADE);
    // Only hold 0 of the wagon train is asked for, and handing it over empties that one hold.
    const u16 g = static_cast<u16>(call_unit_cargo_type(v.wagon, 0));
    const u16 a = call_unit_cargo_amount(v.wagon, 0);
    set_table_string(0, call_nation_adjective(static_cast<i16>(v.n)));
    set_table_string(1, call_nation_adjective(static_cast<i16>(v.e)));
    set_table_string(2, cargo_name(g));
    call_message_set_number(0, a);
    // Computer powers always yield the wagon's cargo; only a person can refuse, by an answer other
    // than 1.
    bool given = true;
    if (v.human) {
        call_music_change_mood(v.k);
        v.walk_to_target();
        v.redraw_mover(u);
        given = v.show(CONTACTS_TEXT_INDIANWAGONS) == 1;
    }
    if (!given) {
        v.set_tension(static_cast<i16>(v.tension() + 128));
        return 1;
    }
    v.set_tension(0);
    // The same scale as for a colony's goods: 50 units at price 6 are worth 1200 and lower the
    // alarm by 12.
    const i16 worth = static_cast<i16>(4 * a * sell_price(v.n, g));
    call_tribe_change_alarm(static_cast<i16>(v.t), static_cast<i16>(v.n),
                            static_cast<i16>(-worth / 100), 0);
    call_unit_unload_hold(v.wagon, 0);
    return 1;
}

// Begging for food: 1 or 0 as the meeting ends, -1 when the meeting goes on to a gift or demand.
i16 beg_for_food(visit &v, i16 u) {
    const i16 food = stock(v.colony, FOOD);
    set_table_string(0, call_nation_adjective(static_cast<i16>(v.e)));
    set_ds_string(1, colony_name_offset(static_cast<u16>(v.colony)));
    call_message_set_number(0, static_cast<u32>(static_cast<i32>(food / 2)));
    call_message_set_number(1, static_cast<u32>(static_cast<i32>(food)));
    bool given;
    if (v.human) {
        v.redraw_mover(u);
        given = v.show(CONTACTS_TEXT_INDIANBEGFOOD) == 2;
    } else {
        // Among computer powers only power 2 turns the beggars away.
        given = v.n != 2;
    }
    const bool capital = (village_flags(v.home) & 0x04) != 0;
    v.after_begging = true;
    if (given) {
        // Integer halving favours the colony: of 81 food it gives 40 and keeps 41.
        set_stock(v.colony, FOOD, static_cast<i16>(food - food / 2));
        v.set_tension(0);
        call_tribe_raise_alarm_capped(static_cast<i16>(v.n), capital ? -10 : -5);
        // Thanks follow at once when the visit was friendly, otherwise with a chance of one in
        // difficulty + 1, which is certain at difficulty 0.
        if (v.gift || call_random_between(0, game_header_difficulty()) == 0) {
            v.set_demand(DEMAND_SETTLED);
            return static_cast<i16>(natives_give(v, u));
        }
        return 1;
    }
    const i16 tension = v.tension();
    // A refusal raises the tension by half, from 40 to 60 for instance, so a calm village takes it
    // lightly.
    v.set_tension(static_cast<i16>(tension + tension / 2));
    // The alarm step at difficulty 3 is (4 >> 1) + 1 = 3. The capital doubles it to 6, and a draw
    // that reached the gift bar halves it back to 3.
    i16 c = static_cast<i16>(((game_header_difficulty() + 1) >> 1) + 1);
    if (capital) c = static_cast<i16>(c * 2);
    if (v.x >= v.q) c = static_cast<i16>(c / 2);
    // The game raises the tribe's alarm toward its own id; "tribe" raises it toward the power.
    const u16 toward = fix_enabled(FIX_TRIBE) ? v.n : v.e;
    call_tribe_change_alarm(static_cast<i16>(v.t), static_cast<i16>(toward), c, 0);
    // natives_demand would only make a remark in the settled state, so the state is cleared to let
    // a real demand follow the refusal.
    if (v.demand() == DEMAND_SETTLED) v.set_demand(0);
    if (v.gift) return 1;
    return static_cast<i16>(natives_demand(v, u));
}

// Decides whether the natives' unit has business with the power, and which. Guards return 0 when
// no meeting happens; otherwise the visit record is filled, the mood is drawn, and begging, gift
// or demand gives the result.
u16 later_meeting(u16 n, u16 e, u16 t, i16 u, i16 i, i16 alarm) {
    const u16 uu = static_cast<u16>(u);
    if ((unit_status(uu) & STATUS_NO_MEETING) ||
        static_cast<i16>(call_map_village_nation(unit_x(uu), unit_y(uu))) >= 0)
        return 0;
    visit v{};
    v.n = n;
    v.e = e;
    v.t = t;
    v.k = t == 0 ? 7 : (t == 1 ? 6 : 5);
    v.human = human_power(static_cast<i16>(n));
    v.tx = static_cast<i16>(unit_x(uu) + map_direction_dx(static_cast<u16>(i)));
    v.ty = static_cast<i16>(unit_y(uu) + map_direction_dy(static_cast<u16>(i)));
    const i16 h = call_unit_stack_at(v.tx, v.ty);
    // The natives' unit may be the mover or the one standing on the tile. The record is filled so
    // that native is the tribe's unit and tx, ty the tile it faces in both cases.
    if (unit_nation(uu) >= POWERS) {
        v.native = u;
        v.wagon = (h >= 0 && unit_type(static_cast<u16>(h)) == WAGON_TRAIN) ? h : -1;
        v.colony = call_colony_at(v.tx, v.ty);
    } else {
        // The game tests the first unit on the tile, a unit of the tribe, for a wagon train.
        if (h < 0 || unit_type(static_cast<u16>(h)) != WAGON_TRAIN) return 0;
        // Opposite directions are 4 apart, so flipping bit 2 turns 1 into 5 and 6 into 2. From the
        // tribe's unit this leads back to the mover's tile.
        const u16 back = static_cast<u16>(i ^ 4);
        v.tx = static_cast<i16>(unit_x(static_cast<u16>(h)) + map_direction_dx(back));
        v.ty = static_cast<i16>(unit_y(static_cast<u16>(h)) + map_direction_dy(back));
        if (call_unit_stack_at(v.tx, v.ty) < 0) return 0;
        v.native = h;
        v.wagon = u;
        v.colony = -1;
    }
    const u8 home = unit_home(static_cast<u16>(v.native));
    // A unit without a village is turned away before the home number is used to look up tension
    // and flags.
    if (home >= NO_HOME) return 0;
    v.home = home;
    // The trade values computed below are those of the selected village.
    call_village_select(home);
    if (alarm >= 75) return 0;
    const i16 tension = v.tension();
    // Friendly natives need tension below 128 and no demand already made by their tribe.
    v.gift = tension < 128 && v.demand() != DEMAND_MADE;
    // Angry villages often keep away: at tension 192 the draw must be below 64, so 63 of 128
    // visits are dropped. Up to 129 none are.
    if (!v.gift && static_cast<i16>(call_random_between(1, 128)) < tension - 128) return 0;
    v.x = static_cast<i16>(call_random_between(1, 328));
    // Alarm counts from 26 upwards, four points a step: tension 40 and alarm 35 give a bar of 80,
    // which a draw from 1 to 328 reaches 249 times in 328.
    v.q = alarm >= 26 ? static_cast<i16>(tension + 4 * (alarm - 25)) : tension;
    v.gift = v.gift && v.x >= v.q;
    // At alarm 50 to 74 a gift is withheld, and the settled state reduces the visit to a remark
    // unless begging comes first.
    if (v.gift && alarm > 49) {
        v.set_demand(DEMAND_SETTLED);
        v.gift = false;
    }
    if (v.human && v.colony >= 0) {
        v.walk_to_target();
        if (call_random_between(0, 8) == 0) call_music_set_next_mood(v.k);
    }
    call_selected_village_compute_trade_values();
    // Only the first word of each table, the one for food, is compared here.
    const i16 surplus = static_cast<i16>(static_cast<i16>(ds_read16(TRADE_OFFERED)) -
                                         static_cast<i16>(ds_read16(TRADE_WANTED)));
    // The surplus is also the chance in percent: 30 leads to begging 30 times in 100. The draw is
    // made only when the other conditions hold.
    if (surplus >= 1 && v.colony >= 0 && stock(v.colony, FOOD) >= 75 &&
        surplus >= static_cast<i16>(call_random_between(1, 100)))
        return static_cast<u16>(beg_for_food(v, u));
    // A gift needs a colony to receive it; a wagon train met by friendly natives is left alone.
    if (v.gift) return v.colony >= 0 ? natives_give(v, u) : 0;
    return natives_demand(v, u);
}

} // namespace

// Returns the nation of the first unit on the tile, or the settlement's when no unit stands there.
// The caller also gets both findings through data segment offsets, negative for none, since it
// treats settlements and units differently.
i16 tile_nation_met(i16 x, i16 y, u16 settlement, u16 first) {
    const i16 s = static_cast<i16>(call_map_settlement_nation(x, y));
    const i16 f = call_unit_stack_at(x, y);
    ds_write16(settlement, static_cast<u16>(s));
    ds_write16(first, static_cast<u16>(f));
    return f >= 0 ? static_cast<i16>(unit_nation(static_cast<u16>(f))) : s;
}

i16 selected_colony_word(i16 good) {
    return stock(static_cast<i16>(ds_read16(SELECTED_COLONY_INDEX)), static_cast<u16>(good));
}

// The sum is stored as it is, with no limit at zero or at the storage capacity; the caller has to
// keep it in range.
void selected_colony_add_word(i16 good, i16 amount) {
    const i16 c = static_cast<i16>(ds_read16(SELECTED_COLONY_INDEX));
    set_stock(c, static_cast<u16>(good),
              static_cast<i16>(stock(c, static_cast<u16>(good)) + amount));
}

// Adds up the stacks of nation n on the eight tiles around the selected colony. The owner word
// stays 0xFFFF when none is found, and the home word is the total for the colony's own tile. Only
// the first unit of each stack is tested for its nation.
i16 selected_colony_adjacent_forces(u16 owner, u16 home, u16 near, i16 n) {
    const u16 c = ds_read16(SELECTED_COLONY_INDEX);
    const i16 cx = colony_x(c);
    const i16 cy = colony_y(c);
    ds_write16(owner, 0xFFFF);
    const i16 here = call_unit_stack_at(cx, cy);
    ds_write16(home, here >= 0 ? static_cast<u16>(call_unit_stack_total(here, 10)) : 0);
    ds_write16(near, 0);
    i16 strength = 0;
    for (u16 d = 0; d < 8; ++d) {
        const i16 f = call_unit_stack_at(static_cast<i16>(cx + map_direction_dx(d)),
                                         static_cast<i16>(cy + map_direction_dy(d)));
        if (f < 0 || unit_nation(static_cast<u16>(f)) != n) continue;
        ds_write16(near, static_cast<u16>(ds_read16(near) + call_unit_stack_total(f, 10)));
        // Each stack is divided by 8 before adding, so two stacks of 15 give 1 + 1 = 2, not 3.
        strength = static_cast<i16>(strength + (call_unit_stack_total(f, 11) >> 3));
        ds_write16(owner, static_cast<u16>(n));
    }
    return strength;
}

void message_set_great_text(u16 slot, u16 name, u16 line) {
    message_stack_buffer section(24);
    call_crt_strcpy(section.at, CONTACTS_TEXT_GREAT);
    // The name is written from offset 5 of the prefix text. The 24-byte buffer is used up by these
    // 5 characters, 18 of the name and the end mark.
    message_far_copy(far_make(cpu.SS, static_cast<u16>(section.at + 5)), far_make(cpu.DS, name),
                     18);
    set_section_line(slot, section.at, line);
}

void message_set_meekness_text(u16 slot, u16 flag) {
    set_section_line(slot, CONTACTS_TEXT_MEEKNESS, flag ? 1 : 2);
}

void tribe_raise_alarm_capped(i16 n, i16 amount) {
    const i16 t = static_cast<i16>(ds_read16(TRIBE_SELECTED_INDEX));
    // The amount is cut in steps of 5 until the result is 70 or less: alarm 60 and amount 20 end
    // at 10. With the alarm already above 70 a rise can turn into a fall: 73 and 5 end at -5.
    while (static_cast<i16>(call_tribe_alarm(t, n)) + amount > 70)
        amount = static_cast<i16>(amount - 5);
    call_tribe_change_alarm(t, n, amount, 0);
}

void tribe_first_contact(i16 power, i16 tribe) {
    // The treaty holds for computer powers too; the return below skips only the messages.
    call_nations_add_relation_flags(power, tribe, RELATION_TREATY);
    if (!human_power(power)) return;
    const u16 t = static_cast<u16>(tribe - 4);
    set_table_string(0, call_nation_people_name(tribe));
    set_table_string(1, call_nation_people_name(power));
    call_message_show_with_tribe_leader(CONTACTS_TEXT_INDIANPEACE, t);
    // The game reads this word as tribe_alarm would with the arguments swapped: for powers 0-2
    // it lies in the last village records, for power 3 in the first tribe's record.
    const i16 word = static_cast<i16>(ds_read16(static_cast<u16>(0x59E4 + 78 * power + 2 * tribe)));
    if (word < 25) {
        set_table_string(0, call_nation_adjective(tribe));
        call_message_show_with_tribe_leader(CONTACTS_TEXT_INDIANCOME, t);
    }
}

u16 unit_meet_tribe(i16 power, i16 tribe, i16 unit, i16 direction) {
    const u16 n = static_cast<u16>(power);
    const u16 e = static_cast<u16>(tribe);
    const u16 t = e - 4 > 7 ? 0 : e - 4;
    // tribe_raise_alarm_capped works on the selected tribe, so this must be done before any
    // begging or demand.
    call_tribe_select(t);
    const bool human = human_power(power);
    const i16 alarm = static_cast<i16>(call_tribe_alarm(static_cast<i16>(t), power));
    u16 result;
    if (!(call_nation_relation(power, tribe) & RELATION_CONTACT)) {
        call_nations_add_relation_flags(power, tribe, RELATION_CONTACT);
        // Alarm gathered before the two nations knew each other is cut to 20, so that the first
        // meeting starts fairly calm.
        if (tribe_alarm_field(t, n) > 20) tribe_set_alarm_field(t, n, 20);
        set_table_string(0, call_nation_adjective(tribe));
        // The plural settlement word of the tribe's level ("Villages").
        set_table_string(
            1, ds_read16(static_cast<u16>(NAMES_VILLAGE_LEVELS +
                                          NAMES_VILLAGE_LEVEL_SIZE * tribe_level(t) + 4)));
        call_message_set_number(0, ds_read8(static_cast<u16>(0x962A + t)));
        bool refused = false;
        if (human) {
            const u16 k = t == 0 ? 7 : (t == 1 ? 6 : 5);
            if (game_header_turn() <= 19 && ds_read16(0x00A2) != 0 && t >= 2)
                call_music_set_next_mood(5);
            else
                call_music_change_mood(k);
            const u16 uu = static_cast<u16>(unit);
            call_map_view_redraw_tile(unit_x(uu), unit_y(uu));
            call_first_event_show(t == 0 ? 5 : (t == 1 ? 4 : 3));
            // Answer 2 rejects the welcome: alarm rises by 100 and the treaty is not made, yet the
            // contact flag stays, so the next meeting is a later one.
            if (call_message_show_with_tribe_leader(CONTACTS_TEXT_INDIANWELCOME, t) == 2) {
                call_tribe_change_alarm(static_cast<i16>(t), power, 100, 0);
                set_table_string(0, call_nation_people_name(tribe));
                call_message_show_with_tribe_leader(CONTACTS_TEXT_INDIANSHUN, t);
                refused = true;
            }
        }
        if (!refused) call_tribe_first_contact(power, tribe);
        // Settling here keeps the tribe from demanding goods right after the introduction, even
        // when the welcome was refused.
        tribe_set_turn_state(t, n, DEMAND_SETTLED);
        result = 1;
    } else {
        result = later_meeting(n, e, t, unit, direction, alarm);
    }
    // Natives who held a meeting on their own move stop there; a power's unit keeps its moves.
    if (result == 1 && unit_nation(static_cast<u16>(unit)) >= POWERS) call_unit_use_up_moves(unit);
    return result;
}

void unit_check_contacts(i16 unit, i16 x, i16 y) {
    const u16 u = static_cast<u16>(unit);
    const i16 mover = unit_nation(u);
    const u8 moves = static_cast<u8>(call_unit_movement_points(unit));
    const bool ship = is_ship(unit_type(u));
    const bool at_sea = ship && water(x, y);
    // Limits each nation to one meeting a call, even when its units stand on several neighbouring
    // tiles.
    bool met[NATIONS] = {};
    stack_frame frame(4);
    for (u16 i = 0; i < 8; ++i) {
        const i16 tx = static_cast<i16>(x + map_direction_dx(i));
        const i16 ty = static_cast<i16>(y + map_direction_dy(i));
        const i16 v = call_tile_nation_met(tx, ty, frame.at(), frame.at(2));
        const i16 s = static_cast<i16>(ds_read16(frame.at()));
        const i16 f = static_cast<i16>(ds_read16(frame.at(2)));
        if (v < 0 || v == mover || v >= static_cast<i16>(NATIONS)) continue;
        const bool privateer = unit_type(u) == PRIVATEER;
        // Warships at sea hold a ship back.
        if (at_sea && water(tx, ty) && f >= 0 && (!treaty(mover, v) || privateer)) {
            for (i16 w = f, walked = 0; w >= 0 && walked < UNIT_WALK_MAX;
                 w = unit_next(static_cast<u16>(w)), ++walked) {
                // A ship with no moves left cannot be slowed further, so the remaining warships
                // are not tried.
                if (unit_moves_used(u) >= moves) break;
                const u8 wt = unit_type(static_cast<u16>(w));
                if (wt < 16 || wt > 18) continue;
                // The three warship types 16, 17 and 18 cost 4, 6 and 8 movement points.
                const u8 penalty = static_cast<u8>(4 + 2 * (wt - 16));
                const u16 e = static_cast<u16>(call_unit_ship_evasion(unit));
                const u16 r =
                    call_random_between(1, static_cast<u16>(e + call_unit_ship_evasion(w) + 2));
                // With both evasions at 4 the draw runs from 1 to 10: 1 to 3 escapes, exactly 4
                // costs half the penalty, and 5 to 10 the full one.
                if (r >= e) {
                    unit_set_moves_used(
                        u, static_cast<u8>(unit_moves_used(u) + (r == e ? penalty / 2 : penalty)));
                    set_table_string(0, unit_type_record_name(unit_type(u)));
                    set_table_string(1, call_nation_adjective(v));
                    set_table_string(2, unit_type_record_name(wt));
                    if (human_power(mover))
                        call_message_show_with_advisor(CONTACTS_TEXT_SHIPSLOW, 0);
                } else if (human_power(mover) || human_power(v)) {
                    set_table_string(0, unit_type_record_name(unit_type(u)));
                    set_table_string(1, call_nation_adjective(v));
                    set_table_string(2, call_nation_adjective(mover));
                    set_table_string(3, unit_type_record_name(wt));
                    call_message_show_with_advisor(CONTACTS_TEXT_SHIPRUN, 0);
                }
            }
        }
        if (ship && s >= 0) {
            // A fortified colony's guns slow a ship passing by.
            const i16 c = call_colony_at(tx, ty);
            if (unit_moves_used(u) < moves && (!treaty(mover, v) || privateer) && c >= 0) {
                call_colony_select(c);
                i16 building = -1;
                // The fortress is tested first, so a colony with both buildings applies only the
                // larger cost of 50 and not the fort's 2 as well.
                if (call_colony_has_building(c, FORTRESS)) {
                    building = FORTRESS;
                    unit_set_moves_used(u, static_cast<u8>(unit_moves_used(u) + 50));
                } else if (call_colony_has_building(c, FORT)) {
                    building = FORT;
                    unit_set_moves_used(u, static_cast<u8>(unit_moves_used(u) + 2));
                }
                if (building >= 0) {
                    set_table_string(0, unit_type_record_name(unit_type(u)));
                    set_table_string(1, call_nation_adjective(v));
                    set_table_string(2, building_type_name(static_cast<u16>(building)));
                    if (human_power(mover))
                        call_message_show_with_advisor(CONTACTS_TEXT_SHIPSLOW, 0);
                }
            }
        } else if (call_colony_at(x, y) < 0 && s < 0 && water(x, y) != water(tx, ty)) {
            continue; // across the shore: nobody woken, nobody met
        }
        // Sentries wake.
        for (i16 w = f, walked = 0; w >= 0 && walked < UNIT_WALK_MAX;
             w = unit_next(static_cast<u16>(w)), ++walked) {
            const u16 wu = static_cast<u16>(w);
            if (unit_orders(wu) != ORDER_SENTRY) continue;
            // Land units on a water tile are passengers and sleep on; ships there and everyone on
            // land wake.
            if (is_ship(unit_type(wu)) || !water(tx, ty)) unit_set_orders(wu, 0);
        }
        // The meeting.
        if (water(x, y) || water(tx, ty) || met[v]) continue;
        if (f >= 0) unit_set_direction(static_cast<u16>(f), static_cast<u8>(i));
        // Two tribes that meet share their herds: with 3 and 5 both end up with 5. No message or
        // negotiation follows.
        if (mover >= static_cast<i16>(POWERS) && v >= static_cast<i16>(POWERS)) {
            const u16 a = static_cast<u16>(mover - 4);
            const u16 b = static_cast<u16>(v - 4);
            const i8 most = tribe_horse_herds(a) > tribe_horse_herds(b) ? tribe_horse_herds(a)
                                                                        : tribe_horse_herds(b);
            tribe_set_horse_herds(a, most);
            tribe_set_horse_herds(b, most);
            met[v] = true;
            continue;
        }
        i16 p = mover;
        i16 q = v;
        // The meeting routines expect the power first and the tribe second, and between powers a
        // human first. So the pair is swapped when a tribe moves up to a power, or a computer
        // power to a human one.
        if (!human_power(mover) &&
            ((mover >= static_cast<i16>(POWERS) && v < static_cast<i16>(POWERS)) ||
             human_power(v))) {
            p = v;
            q = mover;
        }
        u16 mark = 0;
        // Tribes are still met after independence, but powers no longer negotiate.
        if (q >= static_cast<i16>(POWERS))
            mark = call_unit_meet_tribe(p, q, unit, static_cast<i16>(i));
        else if (!(game_header_state_flags() & STATE_FLAG_INDEPENDENCE))
            mark = call_nations_negotiate(p, q, unit, static_cast<i16>(i), 0);
        // A meeting that returned 0 leaves the nation open, so another of its tiles can still
        // bring one about in this scan.
        met[v] = mark != 0;
        if (mark) call_nations_add_relation_flags(mover, v, RELATION_CONTACT);
    }
}
