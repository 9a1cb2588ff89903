// The European powers' records and accessors (see nation.h).
#include "nation.h"

#include "game_header.h"
#include "glue_immigration.h"
#include "glue_market.h"
#include "glue_message_show.h"
#include "glue_nation.h"
#include "glue_random.h"
#include "glue_status_line.h"
#include "names.h"

namespace {

// Reads and changes the powers' records in the data segment: gold, founding fathers, relations,
// names and colours. Numbers 0 to 3 are the European powers; 4 and up are tribes, whose relations
// and names lie in other tables, so those accessors choose the table by number.
// european_nations_init gives the four powers their starting state and then runs the market's
// reset pass on each. european_nation_select stores the index and record address that the market
// functions rely on.
constexpr u8 STATE_INDEPENDENCE = 0x01;
constexpr u16 FATHERS = 25;
// Specialties of the first waiting colonists.
constexpr u8 SPECIALTY_FARMER = 0;
constexpr u8 SPECIALTY_CARPENTER = 13;
constexpr u8 SPECIALTY_SCOUT = 22;
constexpr u8 SPECIALTY_MISSIONARY = 24;
constexpr u8 SPECIALTY_SERVANT = 25;
constexpr u8 SPECIALTY_CONVICT = 26;
constexpr u8 START_COLOURS[NATION_COUNT] = {12, 9, 14, 13};

i32 clamp_gold(i32 gold) {
    // A debt is not kept: anything at or below zero becomes 0.
    if (gold <= 0) return 0;
    return gold > NATION_GOLD_MAX ? NATION_GOLD_MAX : gold;
}

bool independence() {
    return (game_header_state_flags() & STATE_INDEPENDENCE) != 0;
}

u16 relation_offset(i16 n, i16 m) {
    if (n < static_cast<i16>(NATION_COUNT))
        return static_cast<u16>(nation_field(static_cast<u16>(n), NATION_RELATION) + m);
    // The row is n itself, not n - 4 as in the name table, so NATION_TRIBE_RELATIONS is the
    // address a row 0 would have and the first tribe lies four rows on.
    return static_cast<u16>(NATION_TRIBE_RELATIONS + NATION_TRIBE_ROW * n + m);
}

} // namespace

bool nation_is_human(i16 n) {
    // The range is tested first, so -1 or a tribe number is simply not human and no controller is
    // read for it.
    return n >= 0 && n < static_cast<i16>(NATION_COUNT) &&
           player_controller(static_cast<u16>(n)) == 0;
}

i32 nation_gold(i16 n) {
    return nation_gold_field(static_cast<u16>(n));
}

u16 nation_has_founding_father(i16 n, i16 father) {
    // A negative father number counts as owned by everyone, tribes included, because this test
    // comes before the one on n.
    if (father < 0) return 1;
    if (n > 3) return 0;
    const u8 bits = nation_father_bits(static_cast<u16>(n), static_cast<u16>(father / 8));
    // Father 10 is bit 2 of byte 1, so owning him gives 4. Callers may only test for nonzero;
    // nation_lacks_founding_father turns the answer into 0 or 1.
    return bits & (1u << (father & 7));
}

u16 nation_lacks_founding_father(i16 n, i16 father) {
    return call_nation_has_founding_father(n, father) == 0 ? 1 : 0;
}

u16 nation_count_fathers_in_category(i16 n, u8 category) {
    u16 count = 0;
    for (u16 f = 0; f < FATHERS; ++f)
        if (call_nation_has_founding_father(n, static_cast<i16>(f)) &&
            founding_father_field(f) == category)
            ++count;
    return count;
}

u16 nation_relation(i16 n, i16 m) {
    return ds_read8(relation_offset(n, m));
}

u16 nation_adjective(i16 n) {
    // Only after independence do the human and tory powers take the rebel and tory names; the
    // others fall through to their original ones.
    if (independence()) {
        if (n == game_header_human_nation()) return ds_read16(NATION_REBEL_ADJECTIVE);
        if (n == game_header_tory_nation()) return ds_read16(NATION_TORY_ADJECTIVE);
    }
    return call_nation_original_adjective(n);
}

u16 nation_people_name(i16 n) {
    if (independence()) {
        if (n == game_header_human_nation()) return ds_read16(NATION_REBEL_PEOPLE);
        if (n == game_header_tory_nation()) return ds_read16(NATION_TORY_PEOPLE);
    }
    return call_nation_original_people_name(n);
}

u16 nation_original_adjective(i16 n) {
    if (n < static_cast<i16>(NATION_COUNT))
        return ds_read16(static_cast<u16>(NAMES_NATIONALITY + 2 * n));
    // A tribe's entry holds the people's name in its first word and the adjective in the second,
    // hence the + 2. The European powers use one word for both.
    return ds_read16(static_cast<u16>(NATION_TRIBE_NAMES + NAMES_TRIBE_SIZE * (n - 4) + 2));
}

u16 nation_original_people_name(i16 n) {
    if (n < static_cast<i16>(NATION_COUNT))
        return ds_read16(static_cast<u16>(NAMES_NATIONALITY + 2 * n));
    return ds_read16(static_cast<u16>(NATION_TRIBE_NAMES + NAMES_TRIBE_SIZE * (n - 4)));
}

void european_nations_init() {
    call_random_reseed();
    const u8 difficulty = game_header_difficulty();
    for (u16 n = 0; n < NATION_COUNT; ++n) {
        call_european_nation_select(static_cast<i16>(n));
        const bool human = nation_is_human(static_cast<i16>(n));
        nation_set_flags(n, 0);
        i32 gold = 0;
        // A human starts with 1000 gold at difficulty 0 and 300 at difficulty 1; at higher
        // difficulties, and for computer powers, it is 0.
        if (human && difficulty == 0) gold = 1000;
        if (human && difficulty == 1) gold = 300;
        nation_set_gold_field(n, gold);
        nation_set_father_count(n, 0);
        // 0 is a valid father number, so -1 marks that none is being chosen.
        nation_set_father_being_chosen(n, -1);
        nation_set_liberty_bells(n, 0);
        nation_set_liberty_bells_this_turn(n, 0);
        nation_set_last_tax_change(n, 0);
        // Four bytes hold 32 bits, enough for the 25 fathers.
        for (u16 i = 0; i < 4; ++i) nation_set_father_bits(n, i, 0);
        nation_set_crosses(n, 0);
        nation_set_ai_spare_horses(n, 0);
        nation_set_ai_spare_muskets(n, 0);
        nation_set_ai_artillery(n, 0);
        nation_set_immigrant_state(n, static_cast<u8>(call_random_between(1, 32)));
        nation_set_immigrant_offset(n, static_cast<u8>(call_random_between(0, 31)));
        nation_set_native_victories(n, 0);
        nation_set_last_founding_turn(n, 0);
        nation_set_reserved27(n, 0);
        nation_set_reserved28(n, 0);
        nation_set_boycotts(n, 0);
        nation_set_rebel_share(n, 0);
        nation_set_warned_rebel_share(n, 0);
        nation_set_artillery_bought(n, 0);
        nation_set_tax_rate(n, 0);
        nation_set_waiting_colonist(n, 0, difficulty < 4 ? SPECIALTY_SERVANT : SPECIALTY_CONVICT);
        // Both draws are made even where the lines below replace their results, so the order here
        // matters: general choice first, exceptions after.
        nation_set_waiting_colonist(n, 1, call_europe_random_immigrant(difficulty < 3 ? 1 : 0));
        nation_set_waiting_colonist(n, 2, call_europe_random_immigrant(1));
        if (human && difficulty == 0) {
            nation_set_waiting_colonist(n, 0, SPECIALTY_CARPENTER);
            nation_set_waiting_colonist(n, 1, SPECIALTY_FARMER);
            nation_set_waiting_colonist(n, 2, SPECIALTY_SCOUT);
        } else if (human && difficulty == 1) {
            // Difficulty 1 leaves slot 0 alone, so the servant set above stays there.
            nation_set_waiting_colonist(n, 1, SPECIALTY_FARMER);
            nation_set_waiting_colonist(n, 2, SPECIALTY_SCOUT);
        }
        // This comes last, so power 2 gets its missionary in slot 0 even when a human at
        // difficulty 0 was just given the carpenter.
        if (n == 2) nation_set_waiting_colonist(n, 0, SPECIALTY_MISSIONARY);
        nation_set_crown_take(n, 0);
        nation_set_sales_proceeds(n, 0);
        nation_set_grants(n, 0);
        nation_set_recruits_bought(n, 0);
        nation_set_reserved_word(n, 0);
        // Clears the record from the volume field to its end in one go; a field placed before that
        // offset is not covered and needs its own line above.
        mem_fill(DATA_SEGMENT, nation_field(n, NATION_VOLUME), 0,
                 NATION_RECORD_SIZE - NATION_VOLUME);
        for (u16 m = 0; m < NATION_COUNT; ++m) nation_set_treaty_standing(n, m, 0);
    }
    for (u16 g = 0; g < GOODS_TRADED; ++g) {
        const i8 low = goods_market_value(g, 0);
        const i8 high = goods_market_value(g, MARKET_HIGHEST_START_PRICE);
        // One draw per good serves all four powers, so they start with equal prices. With a low of
        // 4 and a high of 6 the draw is between 0 and 2.
        const u16 price =
            static_cast<u16>(low + call_random_between(0, static_cast<u16>(high - low)));
        for (u16 n = 0; n < NATION_COUNT; ++n) nation_set_price(n, g, static_cast<i8>(price));
    }
    for (u16 n = 0; n < NATION_COUNT; ++n) {
        // The price pass works on the selected power, so each must be selected before its call.
        // Power 3 is left selected at the end.
        call_european_nation_select(static_cast<i16>(n));
        // 0xFFFF is -1 as a signed number, meaning all goods. The reset replaces the drawn prices
        // of goods 9 to 12 with their targets, within floor and ceiling; the others keep the draw.
        call_european_market_adjust_prices(1, 0xFFFF);
    }
}

u16 european_nation_select(i16 n) {
    const u16 record = nation_record_offset(static_cast<u16>(n));
    // Index and address describe the same power and must change together. The number is not
    // checked, so it has to be 0 to 3.
    ds_write16(SELECTED_NATION_INDEX, static_cast<u16>(n));
    ds_write16(SELECTED_NATION_POINTER, record);
    return record;
}

i32 nation_add_gold(i16 n, i32 amount) {
    // The sum is made in unsigned arithmetic, so it wraps instead of overflowing, and is clamped
    // afterwards.
    const i32 gold = clamp_gold(static_cast<i32>(
        static_cast<u32>(nation_gold_field(static_cast<u16>(n))) + static_cast<u32>(amount)));
    nation_set_gold_field(static_cast<u16>(n), gold);
    return gold;
}

i32 nation_spend_gold(i16 n, i32 amount) {
    // Spending 80 out of 50 leaves 0, and the result does not tell the caller that gold was short.
    const i32 gold = clamp_gold(static_cast<i32>(
        static_cast<u32>(nation_gold_field(static_cast<u16>(n))) - static_cast<u32>(amount)));
    nation_set_gold_field(static_cast<u16>(n), gold);
    return gold;
}

void status_append_nation_gold(i16 n) {
    call_status_append_gold(static_cast<u32>(call_nation_gold(n)));
}

void nation_set_founding_father(i16 n, i16 father, u16 on) {
    const u16 i = static_cast<u16>(father / 8);
    const u8 bit = static_cast<u8>(1u << (father & 7));
    const u8 bits = nation_father_bits(static_cast<u16>(n), i);
    // Only this father's bit changes; the other seven in the byte are written back as read.
    nation_set_father_bits(static_cast<u16>(n), i,
                           on ? static_cast<u8>(bits | bit) : static_cast<u8>(bits & ~bit));
}

u16 nation_set_relation(i16 n, i16 m, u16 value) {
    // One byte is stored, but the value is returned at full width.
    ds_write8(relation_offset(n, m), static_cast<u8>(value));
    return value;
}

u16 nations_add_relation_flags(i16 a, i16 b, u16 flags) {
    // Each direction has its own byte and keeps its other bits: adding 2 to relations of 1 and 4
    // gives 3 and 6. The result is the one from a to b.
    const u16 r1 = call_nation_set_relation(a, b, call_nation_relation(a, b) | flags);
    const u16 r2 = call_nation_set_relation(b, a, call_nation_relation(b, a) | flags);
    if (((r1 ^ r2) & flags) != 0) call_debug_warning(NATION_TEXT_TREATY_ON, r1, r2, flags);
    return r1;
}

u16 nations_remove_relation_flags(i16 a, i16 b, u16 flags) {
    const u16 r1 =
        call_nation_set_relation(a, b, call_nation_relation(a, b) & static_cast<u16>(~flags));
    const u16 r2 =
        call_nation_set_relation(b, a, call_nation_relation(b, a) & static_cast<u16>(~flags));
    if (((r1 ^ r2) & flags) != 0) call_debug_warning(NATION_TEXT_TREATY_OFF, r1, r2, flags);
    return r1;
}

void nation_colors_reset() {
    for (u16 n = 0; n < NATION_COUNT; ++n)
        ds_write8(static_cast<u16>(NATION_COLOURS + n), START_COLOURS[n]);
}

void tory_nation_set_color() {
    // A tory power of none (-1) or out of the powers' range has no colour byte: the write would
    // land on another datum of the data segment.
    const i16 tory = game_header_tory_nation();
    if (tory < 0 || tory >= static_cast<i16>(NATION_COUNT)) return;
    // nation_colors_reset writes all four colours, so it must run before this, not after.
    ds_write8(static_cast<u16>(NATION_COLOURS + tory), NATION_TORY_COLOUR);
}
