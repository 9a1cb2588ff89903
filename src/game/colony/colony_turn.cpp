// A colony's turn (colony_turn.h).
#include "colony_turn.h"

#include "best_tile.h"
#include "building.h"
#include "colonist.h"
#include "colony_messages.h"
#include "colony_needs.h"
#include "colony_record.h"
#include "game_header.h"
#include "message_show.h"
#include "names.h"
#include "nation_record.h"
#include "production.h"

#include "glue_ai_colony_helpers.h"
#include "glue_building.h"
#include "glue_colonist.h"
#include "glue_colony_messages.h"
#include "glue_colony_screen.h"
#include "glue_colony_table.h"
#include "glue_colony_turn.h"
#include "glue_crt_string.h"
#include "glue_fathers.h"
#include "glue_fort_fire.h"
#include "glue_game_flow_needs.h"
#include "glue_market.h"
#include "glue_message_show.h"
#include "glue_message_text.h"
#include "glue_nation.h"
#include "glue_native_claims.h"
#include "glue_production.h"
#include "glue_random.h"
#include "glue_sound_music.h"
#include "glue_status_line.h"
#include "glue_text_build.h"

#include <vector>

namespace {

// Runs one colony through a turn, working on the record that the select call makes current.
// Production and custom house sales come first, then liberty, government, schooling, growth,
// hunger, construction, spoilage, cargo news and mine wear, each step reading the stocks the
// earlier ones left. A turn object carries the nation, the storage room and the per-good figures
// between the steps. Scratch words and section names live in emulated memory below cpu.BP, so a
// stack frame must be open before the turn starts; the wrapper at the end opens one. Hunger can
// delete the colony, and the turn then stops at once.
constexpr u16 FRAME_TEXT = 94;      // BP-94: section names built at run time, country names
constexpr u16 FRAME_TOOLS = 12;     // BP-12: the tools a production needs
// The three offsets share one frame. Text built at BP-94 has 82 bytes before it would run into the
// tools word at BP-12, and the building word lies 16 bytes below the text.
constexpr u16 FRAME_BUILDING = 110; // BP-110: the building a production code makes
constexpr i16 B_CUSTOM_HOUSE = 18;
// Production codes from this value up mean that nothing is being built, so they must not reach the
// cost or decode calls.
constexpr u8 NOTHING_BUILT = 0x80;
constexpr u8 FLAG_UNANIMOUS = 0x02, FLAG_MAJORITY = 0x04, FLAG_INEFFICIENT = 0x08;
constexpr u8 FLAG_CHANGED = 0x80;
// Either of the two bits stops the custom house in a human nation's colony; for a computer nation
// they are not looked at.
constexpr u8 AI_FLAGS_NO_SALES = 0x03;
// colony_report_options bits that silence reports, and those of colony_report_options2
constexpr u8 REPORT_GOVERNMENT = 0x08, REPORT_TOOLS = 0x10, REPORT_RAW = 0x20, REPORT_FOOD = 0x40,
             REPORT_TRAINED = 0x80, REPORT_CARGO = 0x04;
constexpr u8 REPORT2_SONS = 0x01, REPORT2_REBELS = 0x02;
constexpr u8 ADVICE2_CUSTOM_HOUSE = 0x02;
constexpr u16 MISC_SELLS = 47, MISC_FOR = 48;
constexpr u16 STRING_TAX = 17, STRING_NET = 18;
constexpr i16 STOCKS = 16;
constexpr u16 SOUND_TRAINED = 0x8025;
// Below difficulty 2 nobody starves before this year; the colony only gets the food warning.
constexpr i16 YEAR_HUNGER_STARTS = 1520;

// State of one colony's turn. room is the storage capacity, read again when construction gets as
// far as its tools check. old holds the stocks before production. part holds how much of this
// turn's gain lies above the room, which lets spoilage tell fresh surplus from goods already piled
// up. text is the data segment offset of the scratch string.
struct turn {
    i16 c = 0;
    i16 n = 0;
    bool human = false;
    bool owned = false;
    i16 room = 0;
    i16 food_at_start = 0;
    u16 text = 0;
    i16 old[STOCKS]{};
    i16 change[STOCKS]{};
    i16 part[STOCKS]{};
};

i16 stock(i16 k) {
    return selected_colony_stock(static_cast<u16>(k));
}
void set_stock(i16 k, i16 v) {
    selected_colony_set_stock(static_cast<u16>(k), v);
}
u8 flags() {
    return selected_colony_byte(COLONY_REQUEST_FLAGS);
}
void set_flags(u8 f) {
    selected_colony_set_byte(COLONY_REQUEST_FLAGS, f);
}
bool independence() {
    return (game_header_state_flags() & STATE_FLAG_INDEPENDENCE) != 0;
}
far_pointer colony_name() {
    return far_make(cpu.DS, selected_colony_field(COLONY_NAME));
}
i32 nation_dword(i16 n, u16 offset) {
    return static_cast<i32>(ds_read32(nation_field(static_cast<u16>(n), offset)));
}
void nation_add_dword(i16 n, u16 offset, i32 v) {
    ds_write32(nation_field(static_cast<u16>(n), offset),
               static_cast<u32>(nation_dword(n, offset) + v));
}
u16 worker_name(i16 specialty) {
    return job_worker_name(job_row_of_specialty(specialty));
}
// The table holds one word for each good, hence the doubled index: good 3 is read at NAMES_GOODS +
// 6.
u16 cargo_name(i16 k) {
    return ds_read16(static_cast<u16>(NAMES_GOODS + 2 * k));
}

void show(u16 section, i16 tab, i16 advisor, i16 sound = 0) {
    colony_show_and_note(section, tab, 0, 0, advisor, sound);
}

// The custom house's sale of good k (step 5.4-5.5): the amount sold.
i16 custom_house_sale(turn &t, i16 k) {
    // Everything above 50 is sold. With 130 in stock, a price of 4 and a tax rate of 15, 80 units
    // go for 320 gross, 48 is tax and 272 reaches the nation. The price is fetched before the sale
    // is recorded, so the sale is paid at the price that held before it.
    const i16 sold = static_cast<i16>(stock(k) - 50);
    set_stock(k, 50);
    const i16 price = call_european_market_sell_price(k);
    const i16 gross = static_cast<i16>(price * sold);
    const i16 rate = static_cast<i8>(nation_tax_rate(static_cast<u16>(t.n)));
    // The product is taken in 32 bits because gross times rate can pass the 16-bit range. After
    // independence there is no tax, so gross and net are equal.
    const i32 tax = independence() ? 0 : static_cast<i32>(gross) * rate / 100;
    const i16 net = static_cast<i16>(gross - tax);
    call_nation_add_gold(t.n, net);
    call_european_market_record_sale(k, sold);
    nation_add_dword(t.n, NATION_CROWN_TAKE, tax);
    nation_add_dword(t.n, NATION_SALES_PROCEEDS, net);
    if (t.human) {
        // Each item is followed by one blank; the bounded append cuts the line at 79 characters.
        call_status_hide(1);
        call_status_append(colony_name());
        call_status_append_table_string(names_misc_label(MISC_SELLS));
        call_status_append_number(static_cast<u16>(sold));
        call_status_append_table_string(cargo_name(k));
        call_status_append_table_string(names_misc_label(MISC_FOR));
        call_status_append_number(static_cast<u16>(gross));
        // Drops the blank that follows the number, so that the full stop stands directly against
        // it. The tax and net figures below get the same treatment before their next text.
        call_status_remove_last_character();
        call_status_append(far_make(cpu.DS, TEXT_FULL_STOP));
        if (!independence()) {
            call_status_append_number(static_cast<u16>(rate));
            call_status_remove_last_character();
            call_status_append_table_string(STRING_TAX);
            call_status_append_number(static_cast<u16>(tax));
            call_status_remove_last_character();
            call_status_append_table_string(STRING_NET);
            call_status_append_number(static_cast<u16>(net));
        }
        // The line is built for any human nation's colony but drawn only when the player owns this
        // one.
        if (t.owned) call_status_show_and_draw(1, 120);
    }
    return sold;
}

// Adds the turn's production to the stocks, lets the custom house sell, and records for each good
// how much of the gain lies above the storage room. The order matters: the sale comes before the
// overflow is measured, so exported goods are not counted as surplus.
void add_goods(turn &t) {
    const bool sells = call_current_colony_has_building(B_CUSTOM_HOUSE) &&
                       !(t.human && (selected_colony_byte(COLONY_AI_FLAGS) & AI_FLAGS_NO_SALES));
    for (i16 k = 0; k < STOCKS; ++k) {
        t.old[k] = stock(k);
        const i16 net = call_colony_net_production(k, 0);
        i16 change = net;
        if (!t.human) {
            // Computer nations are reckoned from production less demand instead of the net figure,
            // and get half the difficulty, rounded down, as extra food: 2 at difficulty 4.
            change = static_cast<i16>(colony_production_of(k) - colony_demand_of(k));
            if (k == KIND_FOOD) change = static_cast<i16>(change + game_header_difficulty() / 2);
        }
        const i16 sum = static_cast<i16>(stock(k) + change);
        set_stock(k, sum > 0 ? sum : 0);
        if (sells) {
            // A good must be marked for export and have reached 100. A stock of 90 with a gain of
            // 20 stands at 110, so 60 are sold and the change becomes -40.
            const bool exported = t.human ? call_selected_colony_exports(k) != 0
                                          : call_selected_colony_ai_exports(k) != 0;
            if (exported && stock(k) >= 100)
                change = static_cast<i16>(change - custom_house_sale(t, k));
        }
        if (k == KIND_FOOD) {
            t.part[k] = 0;
        } else {
            // The smaller of overflow and change is kept. With room for 100, going from 95 to 107
            // gives 7, while going from 130 to 142 gives 12, since the other 30 were already
            // there. A falling stock gives a negative value here, which the main routine later
            // raises to zero.
            i16 over = static_cast<i16>(stock(k) - t.room);
            if (over < 0) over = 0;
            t.part[k] = over < change ? over : change;
        }
        t.change[k] = change;
        // One bit per good in a 16-bit word, which fits the 16 stocks exactly. A good whose gain
        // was sold off entirely, or that shrank, gets no bit. The word is cleared before this loop
        // runs, so the bits belong to this turn alone.
        if (colony_production_of(k) != 0 && change > 0) {
            const u16 at = selected_colony_field(COLONY_GOODS_MADE);
            ds_write16(at, static_cast<u16>(ds_read16(at) | (1u << k)));
        }
    }
}

// Moves the colony's bell total and its divisor one turn on. Both lose a 64th, then the divisor
// gains 2 per colonist and the total gains the turn's bells. With 5 colonists a divisor of 640
// loses 10 and gains 10, so it settles near 128 per colonist. The total is held between 0 and the
// new divisor, which is why the divisor is worked out first.
void reckon_liberty(turn &t, i16 bells, i16 before) {
    const i16 pop = selected_colony_population();
    // Bells of the tory nation count against liberty at half their number once independence is
    // declared. Otherwise, a colony with fewer bells than colonists loses a 20th of its old
    // percentage: 3 bells, 5 colonists and 60 percent give 3 - 3 = 0.
    i32 added = bells;
    if (independence() && t.n == game_header_tory_nation())
        added = -static_cast<i16>(bells >> 1);
    else if (bells < pop)
        added = bells - before / 20;
    i32 divisor = selected_colony_liberty_divisor();
    divisor -= divisor >> 6;
    if (divisor < 1) divisor = 1;
    divisor += 2 * pop;
    selected_colony_set_liberty_divisor(divisor);
    const u16 at = selected_colony_field(COLONY_LIBERTY_BELLS);
    i32 rung = static_cast<i32>(ds_read32(at));
    rung = rung - (rung >> 6) + added;
    if (rung < 0) rung = 0;
    if (rung > divisor) rung = divisor;
    ds_write32(at, static_cast<u32>(rung));
}

// Reports changes in the liberty percentage, at most one message a turn. The two flags remember
// which state was last reached, so a crossing is told once, and they are updated even when the
// message is silenced. A leap from below 50 to 100 sets the majority this turn and unanimity on
// the next.
void liberty_messages(turn &t, i16 before) {
    const i16 now = call_selected_colony_liberty_percent();
    call_message_set_number(0, static_cast<u32>(static_cast<i32>(now)));
    ds_write8(t.text, 0);
    call_text_append_country_name(static_cast<u16>(t.n), 0, t.text);
    call_message_set_string(1, far_make(cpu.DS, t.text));
    const u8 f = flags();
    const bool quiet = (game_header_colony_report_options2() & REPORT2_REBELS) != 0;
    if (now >= 50 && !(f & FLAG_MAJORITY)) {
        if (!quiet) show(SECTION_REBELMAJORITY, -1, 1);
        set_flags(static_cast<u8>(flags() | FLAG_MAJORITY));
    } else if (now >= 100 && !(f & FLAG_UNANIMOUS)) {
        if (!quiet) show(SECTION_REBELUNANIMOUS, -1, 1);
        // Set at 100 but cleared only at 94 or less, so a colony wavering between 95 and 100 does
        // not repeat the news.
        set_flags(static_cast<u8>(flags() | FLAG_UNANIMOUS));
    } else if (now <= 94 && (f & FLAG_UNANIMOUS)) {
        if (!quiet) show(SECTION_TORYMINORITY, -1, 1);
        set_flags(static_cast<u8>(flags() & ~FLAG_UNANIMOUS));
    } else if (now < 50 && (f & FLAG_MAJORITY)) {
        if (!quiet) show(SECTION_TORYMAJORITY, -1, 1);
        set_flags(static_cast<u8>(flags() & ~FLAG_MAJORITY));
    } else if (!(game_header_colony_report_options2() & REPORT2_SONS)) {
        // A rise is told when a multiple of ten is reached, as from 38 to 41. A fall needs five
        // points below the ten within the turn: 41 to 35 is told, 41 to 36 is not.
        if (before / 10 < now / 10) call_selected_colony_show_turn_message(SECTION_SONSUP);
        if ((now + 4) / 10 < before / 10) call_selected_colony_show_turn_message(SECTION_SONSDOWN);
    }
}

// Compares the number of tories with 10 less the difficulty and tells only a change of state,
// which the flag remembers. With 12 colonists at 30 percent there are 8 tories (8.4 cut down); at
// difficulty 2 the limit is also 8, and reaching it is enough for inefficiency.
void government(i16 now) {
    const i16 tories = static_cast<i16>(selected_colony_population() * (100 - now) / 100);
    const i16 threshold = static_cast<i16>(10 - game_header_difficulty());
    const bool quiet = (game_header_colony_report_options() & REPORT_GOVERNMENT) != 0;
    if (tories < threshold) {
        if ((flags() & FLAG_INEFFICIENT) && !quiet) show(SECTION_EFFICIENT, -1, 5);
        set_flags(static_cast<u8>(flags() & ~FLAG_INEFFICIENT));
    } else {
        if (!(flags() & FLAG_INEFFICIENT) && !quiet) {
            call_message_set_number(0, static_cast<u32>(threshold));
            show(SECTION_INEFFICIENT, -1, 5);
        }
        set_flags(static_cast<u8>(flags() | FLAG_INEFFICIENT));
    }
}

// A teacher whose specialty lies past the job table (a byte of an older or damaged saved game)
// teaches as the free colonist: nothing.
i16 lesson_threshold(i16 subject) {
    // The job's learning value sets the turns a lesson takes: 1 gives 4, 2 gives 6, and 0 or 3
    // gives 8. Above 3 the answer is -1, which the caller takes as a subject that cannot be
    // taught.
    const i16 h = static_cast<i16>(
        ds_read16(static_cast<u16>(job_record_at(job_row_of_specialty(subject)) + JOB_LEARNING)));
    if (h > 3) return -1;
    return h == 1 ? 4 : h == 2 ? 6 : 8;
}

// Works in two passes. The first adds a turn of experience to each colonist, gathers the possible
// pupils and lists the lessons that are due; the second hands the lessons to random pupils. Pupils
// are picked by the specialty they had before any lesson of this turn.
void teach(turn &t) {
    std::vector<i16> pupils;
    std::vector<i16> lessons;
    for (i16 i = 0; i < selected_colony_population(); ++i) {
        i16 e = call_selected_colony_colonist_experience(i);
        const i16 job = call_selected_colony_colonist_job(i);
        const i16 s = call_selected_colony_colonist_specialty(i);
        if ((s == JOB_COLONIST || s == 25 || s == 26 || s == SPECIALTY_NONE) && pupils.size() < 64)
            pupils.push_back(i);
        ++e;
        if (job == JOB_TEACHER && lessons.size() < 3) {
            const i16 subject = s == SPECIALTY_NONE ? 25 : s;
            const i16 due = lesson_threshold(subject);
            // Experience was raised just before, so a threshold of 4 is met by a stored count of
            // 3. The teacher starts again from 0. One who is due when three lessons are already
            // listed keeps the experience, capped at 15, and can teach on a later turn.
            if (due >= 0 && e >= due) lessons.push_back(subject), e = 0;
        }
        call_selected_colony_set_colonist_experience(i, e < 15 ? e : 15);
    }
    const bool quiet = (game_header_colony_report_options() & REPORT_TRAINED) != 0;
    for (const i16 subject : lessons) {
        if (pupils.empty()) {
            show(SECTION_TRAINFAIL, -1, 2, static_cast<i16>(SOUND_TRAINED));
            break;
        }
        if (t.owned) call_music_set_next_mood(2);
        // The bounds are inclusive, hence the size less one; the remainder keeps the index inside
        // the list whatever the call returns.
        const std::size_t pick =
            call_random_between(0, static_cast<u16>(pupils.size() - 1)) % pupils.size();
        const i16 p = pupils[pick];
        call_message_set_string(0, colony_name());
        const i16 s = call_selected_colony_colonist_specialty(p);
        u16 section = SECTION_TRAINPROFESSION;
        i16 learned = subject;
        // Specialties 26 and 25 climb one step instead of learning the subject: 26 becomes 25, and
        // 25 becomes a colonist without specialty. Only a later lesson can give such a pupil a
        // trade.
        if (s == 25) {
            learned = SPECIALTY_NONE, section = SECTION_TRAININDENTURED;
        } else if (s == 26) {
            learned = 25, section = SECTION_TRAINCRIMINAL;
        } else {
            call_message_set_table_string(1, worker_name(subject));
        }
        call_selected_colony_set_colonist_specialty(p, learned);
        if (!quiet) show(section, -1, 2, static_cast<i16>(SOUND_TRAINED));
        // Taking the pupil off the list limits each to one lesson a turn. If the list runs empty
        // while lessons remain, the failure message is shown once and the rest lapse.
        pupils.erase(pupils.begin() + static_cast<std::ptrdiff_t>(pick));
    }
}

// Gives non-experts working in jobs 1 to 4 a small chance to become the specialist for that job.
// Converts are passed over. The chance is 1 in 300 for specialty 26, 1 in 200 for 25 and 1 in 100
// for the others, and here 25 and 26 go straight to the trade.
void learn_by_experience() {
    const bool quiet = (game_header_colony_report_options() & REPORT_TRAINED) != 0;
    for (i16 i = 0; i < selected_colony_population(); ++i) {
        const i16 s = call_selected_colony_colonist_specialty(i);
        if (s == SPECIALTY_CONVERT) continue;
        const i16 j = call_selected_colony_colonist_job(i);
        if (call_specialty_is_expert(s) || j < 1 || j > 4) continue;
        const u16 count = static_cast<u16>(SPECIALTY_COUNTS + j);
        // A job whose count is not zero teaches nobody. The count is raised on success, so a
        // second colonist in the same job cannot learn it in the same pass.
        if (ds_read8(count) != 0) continue;
        const u16 chance = s == 26 ? 299 : s == 25 ? 199 : 99;
        if (call_random_between(0, chance) != 0) continue;
        ds_write8(count, static_cast<u8>(ds_read8(count) + 1));
        call_selected_colony_set_colonist_specialty(i, j);
        call_message_set_table_string(1, worker_name(j));
        if (!quiet) show(SECTION_TRAINPROFESSION, -1, 2, static_cast<i16>(SOUND_TRAINED));
    }
}

// Growth: a new colonist for 200 food. The food is spent and the news told only when the unit
// table has room for the colonist.
void grow(turn &t) {
    // At most one colonist is added per turn, however much food remains after the cost.
    const i16 cost = call_colony_food_for_new_colonist(0, 0);
    if (stock(KIND_FOOD) < cost) return;
    if (colony_needs.unit_create(0, t.n, selected_colony_x(), selected_colony_y()) < 0) return;
    set_stock(KIND_FOOD, static_cast<i16>(stock(KIND_FOOD) - cost));
    show(SECTION_NEWCOLONIST, -1, 4);
}

// Hunger: false when the colony starved out and was deleted.
bool hunger(turn &t, i16 &shortfall) {
    shortfall = colony_stock_shortfall_of(KIND_FOOD);
    // A computer nation is forgiven a shortage of up to 2. The shared word is cleared along with
    // the local value, so that later readers of either see no shortage.
    if (!t.human && shortfall <= 2) {
        ds_write16(COLONY_STOCK_SHORTFALL, 0);
        shortfall = 0;
    }
    if (shortfall == 0) return true;
    // The game passes the word at DS:83A6h; the "random" fix decides what the reseed does.
    call_random_reseed();
    const u8 d = game_header_difficulty();
    bool starve = false;
    // From difficulty 2 up, a shortage kills whenever the turn began without food. Below that it
    // also takes a random draw: 1 in 3 at difficulty 0, 1 in 2 at difficulty 1.
    if (d >= 2) {
        starve = t.food_at_start == 0;
    } else if (game_header_year() >= YEAR_HUNGER_STARTS) {
        // The draw stands before the food test, so a random number is used even when there was
        // food. Swapping the two would change the later random sequence.
        starve = call_random_between(0, static_cast<u16>(2 - d)) == 0 && t.food_at_start == 0;
    }
    const i16 season = game_header_season();
    if (starve) {
        if (t.owned) call_music_change_mood(1);
        // Tested before the removal, because the last colonist's death gets the vanishing message
        // instead of the seasonal one.
        if (selected_colony_population() == 1)
            call_selected_colony_show_message(SECTION_VANISH, 0, -1, 0, 0, 5, 0);
        else
            show(season == 0 ? SECTION_STARVE1 : SECTION_STARVE2, 0, 5);
        call_selected_colony_remove_colonist(static_cast<i16>(
            call_random_between(0, static_cast<u16>(selected_colony_population() - 1))));
        if (selected_colony_population() == 0) {
            call_colony_delete(t.c);
            // The end of the turn is not reached after a deletion, so the word it would reset is
            // reset here. The caller must return on false, as the colony no longer exists.
            ds_write16(COLONY_BUILDING_DONE, 0xFFFF);
            return false;
        }
    } else {
        if (t.owned) call_music_event_mood(1);
        show(season == 0 ? SECTION_FOOD1 : SECTION_FOOD2, 0, 5);
    }
    return true;
}

// Warns of shortages that have not yet struck. A set option bit silences its report, and the raw
// goods bit skips all that follows the food test.
void warn_of_lacks(turn &t, i16 shortfall) {
    const u8 opts = game_header_colony_report_options();
    const i16 lack = colony_production_shortfall_of(KIND_FOOD);
    // Warns when the stock covers less than four turns of the deficit: a lack of 8 with 30 food
    // warns, since 32 exceeds 30. When food has already run short, the hunger step has spoken and
    // this stays quiet.
    if (shortfall == 0 && lack != 0 && 4 * lack > stock(KIND_FOOD) && !(opts & REPORT_FOOD)) {
        if (t.owned) call_music_set_next_mood(1);
        call_message_set_number(0, static_cast<u32>(static_cast<i32>(stock(KIND_FOOD))));
        show(SECTION_FOODLOW, -1, 5);
    }
    if (opts & REPORT_RAW) return;
    const auto net = [](i16 k) { return call_colony_net_production(k, 0); };
    if (colony_stock_shortfall_of(KIND_LUMBER) && net(KIND_HAMMERS) == 0)
        show(SECTION_LUMBER, 0, 5);
    // In this and the next three tests the product's number is the raw good's plus 8. The lack is
    // mentioned only if the product's net output is zero.
    if (colony_stock_shortfall_of(3) && net(11) == 0) show(SECTION_COTTON, 0, 5);
    if (colony_stock_shortfall_of(2) && net(10) == 0) show(SECTION_TOBACCO, 0, 5);
    if (colony_stock_shortfall_of(1) && net(9) == 0) show(SECTION_CANESUGAR, 0, 5);
    if (colony_stock_shortfall_of(4) && net(12) == 0) show(SECTION_FURS, 0, 5);
    if (colony_stock_shortfall_of(KIND_ORE) && net(KIND_MUSKETS) == net(KIND_TOOLS))
        show(SECTION_ORE, 0, 5);
    if (colony_stock_shortfall_of(KIND_TOOLS) && net(KIND_MUSKETS) == 0) show(SECTION_TOOLS, 0, 5);
}

// Adds the turn's hammers and completes the current production once both hammers and tools
// suffice. Hammers are saved before any early return, so they pile up even when nothing is being
// built or the tools are lacking.
void build(turn &t) {
    const u16 at = selected_colony_field(COLONY_HAMMERS);
    i16 hammers = static_cast<i16>(static_cast<i16>(ds_read16(at)) +
                                   call_colony_net_production(KIND_HAMMERS, 0));
    ds_write16(at, static_cast<u16>(hammers > 0 ? hammers : 0));
    const u8 code = selected_colony_byte(COLONY_PRODUCTION_CODE);
    const u16 tools_at = static_cast<u16>(cpu.BP - FRAME_TOOLS); // frame: caller's
    i16 cost = 0;
    ds_write16(tools_at, 0);
    if (code < NOTHING_BUILT) cost = call_production_cost(code, tools_at);
    if (code >= NOTHING_BUILT || static_cast<i16>(ds_read16(at)) < cost) return;
    const u16 building_at = static_cast<u16>(cpu.BP - FRAME_BUILDING); // frame: caller's
    // A decode result of 1 marks a building. If the colony already has it, nothing is spent and
    // the changed flag is set.
    if (call_production_decode(code, building_at) == 1 &&
        call_current_colony_has_building(static_cast<i16>(ds_read16(building_at)))) {
        set_flags(static_cast<u8>(flags() | FLAG_CHANGED));
        if (t.human) {
            call_message_set_string(1, call_production_name(code));
            show(SECTION_ALREADYHAVE, 2, 5);
        }
        return;
    }
    const i16 need = static_cast<i16>(ds_read16(tools_at));
    if (stock(KIND_TOOLS) < need) {
        if (!t.human) {
            // A computer nation's missing tools are simply supplied, so the test below succeeds
            // for it. A human nation gets a message and keeps its hammers.
            set_stock(KIND_TOOLS, need);
        } else if (!(game_header_colony_report_options() & REPORT_TOOLS)) {
            call_message_set_string(1, call_production_name(code));
            call_message_set_number(0, static_cast<u32>(static_cast<i32>(need)));
            call_message_set_number(1, static_cast<u32>(static_cast<i32>(stock(KIND_TOOLS))));
            call_crt_strcpy(t.text, SECTION_NEEDTOOLS);
            if (stock(KIND_TOOLS) == 0) call_crt_strcat(t.text, TEXT_ZERO);
            show(t.text, 2, 5);
        }
    }
    if (stock(KIND_TOOLS) >= need) {
        set_stock(KIND_TOOLS, static_cast<i16>(stock(KIND_TOOLS) - need));
        call_selected_colony_complete_production();
    }
    // The completed production may have altered the capacity, and both spoilage and the cargo news
    // compare stocks with this value.
    t.room = call_selected_colony_storage_capacity();
}

// A computer power's goods above the room become the nation's spare muskets and horses, or are
// sold: the gold goes through the clamping nation_add_gold. The market's record of the sale is
// the one count of it in the trade counters (amount and proceeds); a second add here would count
// every such sale twice in what the trials report and in the good a refused tax rise boycotts.
void sell_surplus(turn &t, i16 k, i16 over) {
    // Muskets leave in lots of 50: a surplus of 130 adds 2 lots to the nation's spares and sells
    // 30. All surplus horses are kept as spares, so the sale below is for 0. The colony's stock is
    // not touched here; the caller trims it.
    i16 rest = over;
    if (k == KIND_MUSKETS && over >= 50) {
        const u16 at = nation_field(static_cast<u16>(t.n), NATION_AI_SPARE_MUSKETS);
        ds_write8(at, static_cast<u8>(ds_read8(at) + over / 50));
        rest = static_cast<i16>(over - 50 * (over / 50));
    } else if (k == KIND_HORSES) {
        const u16 at = nation_field(static_cast<u16>(t.n), NATION_AI_SPARE_HORSES);
        ds_write16(at, static_cast<u16>(ds_read16(at) + over));
        rest = 0;
    }
    call_european_market_record_sale(k, rest);
    const i16 value =
        static_cast<i16>(ds_read8(static_cast<u16>(SELL_PRICES + 16 * t.n + k)) * rest);
    call_nation_add_gold(t.n, value);
}

// Cuts the stocks back to the storage room, food excepted. This turn's own overflow is removed
// without a word; only older surplus counts as spoiled and is reported. One spoiled good is named
// with its amount, while several share a general message.
void spoil(turn &t) {
    i16 spoiled = 0, good = 0, amount = 0;
    for (i16 k = 1; k < STOCKS; ++k) {
        const i16 over = static_cast<i16>(stock(k) - t.room);
        if (over <= 0) continue;
        if (!t.human) sell_surplus(t, k, over);
        // With room for 100, a stock of 142 and a part of 12, the over is 42: 12 go silently, then
        // 30 are reported as spoiled. A remainder of a single unit is left in the store above the
        // room.
        if (t.part[k] < over) {
            set_stock(k, static_cast<i16>(stock(k) - t.part[k]));
            i16 s = static_cast<i16>(over - t.part[k]);
            if (stock(k) < s) s = stock(k);
            if (s >= 2) {
                set_stock(k, static_cast<i16>(stock(k) - s));
                ++spoiled, good = k, amount = s;
            } else {
                amount = 0;
            }
        } else {
            set_stock(k, t.room);
        }
    }
    if (spoiled == 0) return;
    call_crt_strcpy(t.text, spoiled == 1 ? SECTION_SPOIL1 : SECTION_SPOIL2);
    if (spoiled == 1) {
        call_message_set_number(0, static_cast<u32>(static_cast<i32>(amount)));
        call_message_set_table_string(1, cargo_name(good));
    }
    // Storage levels above 1 use another pair of messages, reached by adding 2 to the character at
    // index 5 of the section name.
    if (selected_colony_byte(COLONY_STORAGE_LEVEL) > 1)
        ds_write8(static_cast<u16>(t.text + 5), static_cast<u8>(ds_read8(t.text + 5) + 2));
    show(t.text, 0, 5);
}

void cargoes_ready(turn &t) {
    if (!t.owned || (game_header_colony_report_options() & REPORT_CARGO)) return;
    for (i16 k = 1; k < STOCKS; ++k) {
        // News comes only when a stock has crossed a multiple of 100 since before production, as
        // from 95 to 103.
        if (t.old[k] / 100 >= stock(k) / 100) continue;
        call_music_set_next_mood(2);
        call_message_set_table_string(1, cargo_name(k));
        call_message_set_number(0, static_cast<u32>(static_cast<i32>(t.room)));
        call_crt_strcpy(t.text, SECTION_CARGOREADY0);
        // A store filled exactly to the room gets a different section: the last character becomes
        // 1 below storage level 2, and 2 from there up.
        if (stock(k) == t.room)
            ds_write8(static_cast<u16>(t.text + 10),
                      selected_colony_byte(COLONY_STORAGE_LEVEL) < 2 ? '1' : '2');
        show(t.text, -1, 5);
        if (t.human && (game_header_state_flags() & STATE_FLAG_TUTORIAL_TIPS) &&
            !(game_header_advice_flags2() & ADVICE2_CUSTOM_HOUSE) && (flags() & COLONY_COASTAL)) {
            call_message_set_number(0, static_cast<u32>(static_cast<i32>(stock(k))));
            call_message_set_table_string(0, cargo_name(k));
            call_message_set_string(1, colony_name());
            call_message_set_table_string(2,
                                          ds_read16(static_cast<u16>(NAMES_HOME_PORT + 2 * t.n)));
            call_message_show_with_advisor(SECTION_TUTORIAL6, 0);
            // Marks the tip as given, so it appears once in a game and not again for the next good
            // in this loop.
            game_header_set_advice_flags2(
                static_cast<u8>(game_header_advice_flags2() | ADVICE2_CUSTOM_HOUSE));
        }
    }
}

// Uses up the count of mining units, which is left at 0. Each unit adds a point of wear unless a
// draw comes up 0, a chance of 1 in 2 at difficulty 0 and 1 in 5 at difficulty 3. At 50 points the
// mines are depleted and 50 is taken off.
void wear_mines() {
    while (ds_read8(COLONY_MINING_UNITS) != 0) {
        ds_write8(COLONY_MINING_UNITS, static_cast<u8>(ds_read8(COLONY_MINING_UNITS) - 1));
        if (call_random_between(0, static_cast<u16>(game_header_difficulty() + 1)) == 0) continue;
        const u8 wear = static_cast<u8>(selected_colony_byte(COLONY_MINE_WEAR) + 1);
        selected_colony_set_byte(COLONY_MINE_WEAR, wear);
        if (wear >= 50) {
            selected_colony_set_byte(COLONY_MINE_WEAR, static_cast<u8>(wear - 50));
            call_selected_colony_deplete_mines();
        }
    }
}

} // namespace

i16 selected_colony_show_turn_message(u16 section) {
    return colony_show_and_note(section, -1, 0, 0, 1, 0);
}

// Needs cpu.BP to point at an open frame, because the scratch text, tools and building words are
// addressed from it. The colony must be selected before anything else reads its record, and its
// update comes before the production figures are used.
void colony_process_turn(i16 c) {
    turn t;
    t.c = c;
    t.text = static_cast<u16>(cpu.BP - FRAME_TEXT); // frame: caller's
    // Cleared at the start, so the colony screen opens at the end only for a request raised during
    // this turn.
    ds_write8(COLONY_VISIT_REQUEST, 0);
    call_colony_select(c);
    t.n = selected_colony_nation();
    call_european_nation_select(static_cast<u16>(t.n));
    call_selected_colony_fire_on_ships();
    call_selected_colony_compute_native_claims();
    call_selected_colony_update();
    const i16 bells = call_colony_net_production(KIND_BELLS, 0);
    call_nation_add_liberty_bells(t.n, bells);

    t.room = call_selected_colony_storage_capacity();
    t.food_at_start = stock(KIND_FOOD);
    ds_write16(selected_colony_field(COLONY_GOODS_MADE), 0);
    t.human = nation_is_human(t.n);
    t.owned = ds_read8(SELECTED_COLONY_PLAYER_OWNED) != 0;
    add_goods(t);

    // Taken before the bells are reckoned, so the messages can compare old and new percentages.
    // The government check reads the percentage afresh.
    const i16 before = call_selected_colony_liberty_percent();
    reckon_liberty(t, bells, before);
    liberty_messages(t, before);
    government(call_selected_colony_liberty_percent());
    // Brings each part into the range from 0 to the present overflow. Goods whose stock fell this
    // turn had a negative part, which would make spoilage add to the stock instead of removing
    // from it.
    for (i16 k = 1; k < STOCKS; ++k) {
        i16 over = static_cast<i16>(stock(k) - t.room);
        if (t.part[k] < over) over = t.part[k];
        t.part[k] = over > 0 ? over : 0;
    }
    teach(t);
    learn_by_experience();
    grow(t);
    i16 shortfall = 0;
    if (!hunger(t, shortfall)) return;
    warn_of_lacks(t, shortfall);
    build(t);
    const u16 crosses = nation_field(static_cast<u16>(t.n), NATION_CROSSES);
    ds_write16(crosses, static_cast<u16>(ds_read16(crosses) + colony_production_of(KIND_CROSSES)));
    spoil(t);
    cargoes_ready(t);
    wear_mines();
    if (ds_read8(COLONY_VISIT_REQUEST) != 0) call_colony_screen_run(static_cast<u16>(c));
    ds_write16(COLONY_BUILDING_DONE, 0xFFFF);
}

// Opens the frame the turn addresses through cpu.BP. Lowering cpu.SP by the frame size keeps later
// pushes below the scratch area. Afterwards SP is restored from BP before the old BP is popped;
// the other order would pop the wrong word.
void colony_process_turn_with_frame(i16 c) {
    cpu_push16(cpu.BP);
    cpu.BP = cpu.SP;
    cpu.SP = static_cast<u16>(cpu.SP - COLONY_TURN_FRAME);
    call_colony_process_turn(c);
    cpu.SP = cpu.BP;
    cpu.BP = cpu_pop16();
}
