/*
 * Decides whether a colonist of the selected colony, or a unit standing in it, may take another
 * job, puts the questions this raises to the player and carries out the change. The job menu tries
 * the jobs out on the real colony record, restores it, and passes the player's choice to
 * selected_colony_approve_job_change. That function runs the rule check, the abandon question and
 * the land claim in turn before it touches the colonist, and returns 0 for a change made and 1 for
 * none. The colonist's number, the chosen tile and the exit mark travel in the screen's shared
 * words, and the number can differ after a change, so it must be read again.
 */
#include "colony_jobs.h"

#include "colony_record.h"
#include "colony_screen_state.h"
#include "colony_screen_text.h"
#include "fixes.h"
#include "game_header.h"
#include "glue_best_tile.h"
#include "glue_building.h"
#include "glue_colonist.h"
#include "glue_colony_jobs.h"
#include "glue_colony_screen.h"
#include "glue_colony_tiles.h"
#include "glue_memory.h"
#include "glue_message.h"
#include "glue_message_dialog.h"
#include "glue_message_show.h"
#include "glue_message_text.h"
#include "glue_nation.h"
#include "glue_pedia_pages.h"
#include "glue_production.h"
#include "glue_sound_music.h"
#include "glue_text_file.h"
#include "glue_unit_query.h"
#include "glue_unit_table.h"
#include "glue_village_table.h"
#include "message.h"
#include "message_show.h"
#include "names.h"
#include "unit.h"
#include "unit_table.h"

#include <array>

namespace {

constexpr u16 ADVISOR = 5, SIEGE_ADVISOR = 1, TUTORIAL_ADVISOR = 1;
constexpr u16 YEAR = 0x538A;
constexpr u16 TUTORIAL_ON = GAME_HEADER + 2;                // bit 7
constexpr u16 STOCKADE_HINT = GAME_HEADER + 7;              // bit 2
constexpr u16 NEIGHBOUR_DX = 0x00B4, NEIGHBOUR_DY = 0x00BE; // i8 x 8 each
constexpr u16 TRIBE_PORTRAIT = 0x1F5C;
constexpr u16 SELECTED_VILLAGE = 0x8D4C, SELECTED_TRIBE_RECORD = 0x8D4E, SELECTED_TRIBE = 0x8D52;
constexpr u16 TRIBE_LAND_SALES = 5;
constexpr u16 HELP_ALLOWED = 0x1F66, HELP_ASKED = 0x1F68;
constexpr u16 BEST_TILE_MADE = 0x8DBE;
constexpr u16 TINY_FONT_AT = 0x089E;
constexpr u16 MENU_TEXT_SPACE = 2048, MENU_WIDTH = 190, LINE_BYTES = 160;
constexpr u16 ARMED_LAND_UNITS = 10; // unit_stack_total kind
constexpr u8 PEACE = 0x40;
constexpr u16 SOUND_CONVERT = 0x8024;
constexpr i16 B_STOCKADE = 0, B_DOCKS = 6, B_SCHOOLHOUSE = 12, B_COLLEGE = 13, B_UNIVERSITY = 14,
              B_PRINTING_PRESS = 19, B_NEWSPAPER = 20;
constexpr i16 J_FISHERMAN = 8, J_DISTILLER = 9, J_PREACHER = 16, J_STATESMAN = 17, J_TEACHER = 18,
              J_COLONIST = 19, J_SOLDIER = 21, J_DRAGOON = 23, J_MISSIONARY = 24, J_LAST = 24,
              J_PIONEER = 20;
constexpr i16 NO_SPECIALTY = 28, SPECIALTY_UNTEACHABLE_ROW = 25;
constexpr i16 FATHER_BELLS_HALF = 15, FATHER_BELLS_TAX = 17;
constexpr u8 TYPE_CONTINENTAL_CAVALRY = 7, TYPE_CONTINENTAL_ARMY = 9;
constexpr i16 GOODS_FOOD = 0, GOODS_HORSES = 8, GOODS_TOOLS = 14, GOODS_MUSKETS = 15;
// Job lines use the job number plus 1 as their element id, at most 25, so these two ids cannot
// collide with a job.
constexpr i16 ID_DROP_SPECIALTY = 97, ID_MORE = 98;
constexpr u16 LABEL_DROP_SPECIALTY = NAMES_LABELS_MISC + 2 * 44;
constexpr u16 LABEL_MORE = NAMES_LABELS_CTITLE + 2 * 6;
constexpr u16 LABEL_CHOOSE_TRADE = NAMES_LABELS_CTITLE + 2 * 8;

u16 colony() {
    return cs_selected();
}
i16 population() {
    return static_cast<i8>(cs_colony_byte(COLONY_POPULATION));
}
u8 power() {
    return cs_colony_byte(COLONY_NATION);
}
bool has(i16 b) {
    return call_current_colony_has_building(b) != 0;
}
u16 stock_at(i16 g) {
    return cs_colony_at(static_cast<u16>(COLONY_STOCK + 2 * g));
}
// The sum wraps at 16 bits and is not clamped, so adding an amount and later adding its negative
// gives back the exact stock.
void add_stock(i16 g, i16 n) {
    ds_write16(stock_at(g), static_cast<u16>(ds_read16(stock_at(g)) + n));
}
// A field of job j's row, or of a colonist's specialty j: a specialty past the table (a byte of
// an older or damaged saved game) reads the free colonist's row.
u16 job_row(i16 j, u16 field) {
    return static_cast<u16>(job_record_at(job_row_of_specialty(j)) + field);
}
far_pointer colony_name() {
    return far_make(DATA_SEGMENT, cs_colony_at(COLONY_NAME));
}
bool tutorial_on() {
    return (ds_read8(TUTORIAL_ON) & 0x80) != 0;
}

// The message of each refusal: section, advisor, and whether %STRING0 names the colony (1) or
// the colonist's trade (2).
struct refusal {
    i16 problem;
    u16 section;
    u16 advisor;
    u8 slot;
};
// CS_PROBLEM_ABANDON has no row because it is a question and not a refusal; show_refusal shows
// nothing for a problem that is not listed here.
constexpr std::array<refusal, 11> REFUSALS = {{
    {CS_PROBLEM_FULL, CS_SECTION_FULL, ADVISOR, 1},
    {CS_PROBLEM_UNIVERSITY_FULL, CS_SECTION_UNIV3, ADVISOR, 0},
    {CS_PROBLEM_COLLEGE_FULL, CS_SECTION_COLLEGE2, ADVISOR, 0},
    {CS_PROBLEM_SCHOOL_FULL, CS_SECTION_SCHOOL1, ADVISOR, 0},
    {CS_PROBLEM_NO_DOCKS, CS_SECTION_NODOCKS, 0, 0},
    {CS_PROBLEM_NOT_TEACHER, CS_SECTION_NOTEACHER, ADVISOR, 0},
    {CS_PROBLEM_NEED_COLLEGE, CS_SECTION_NEEDCOLLEGE, ADVISOR, 2},
    {CS_PROBLEM_NEED_UNIVERSITY, CS_SECTION_NEEDUNIVERSITY, ADVISOR, 2},
    {CS_PROBLEM_SIEGE, CS_SECTION_SIEGE, SIEGE_ADVISOR, 0},
    {CS_PROBLEM_KEEP_STOCKADE, CS_SECTION_KEEPSTOCKADE, ADVISOR, 0},
    {CS_PROBLEM_MORE_THAN_THREE, CS_SECTION_MORETHANTHREE, ADVISOR, 0},
}};

void show_refusal(i16 problem, i16 colonist) {
    for (const refusal &r : REFUSALS) {
        if (r.problem != problem) continue;
        if (r.slot == 1) call_message_set_string(0, colony_name());
        if (r.slot == 2) {
            const i16 s = call_selected_colony_colonist_specialty(colonist);
            call_message_set_table_string(0, ds_read16(job_row(s, JOB_WORKER_NAME)));
        }
        call_message_show_with_advisor(r.section, r.advisor);
        return;
    }
}

// The tribe's claim on the chosen cell: 1 when the colonist must stay where it was.
bool settle_land_claim() {
    const i16 x = static_cast<i16>(ds_read16(CS_JOB_TILE_X));
    const i16 y = static_cast<i16>(ds_read16(CS_JOB_TILE_Y));
    // The claims form a 5 by 5 block with the colony at (2, 2), stored by column. Tile (3, 1) is
    // cell 16 and lies at the colony's x + 1, y - 1. A tile outside the block carries no claim.
    if (x < 0 || x > 4 || y < 0 || y > 4) return false;
    const u16 cell = static_cast<u16>(CS_NATIVE_CLAIMS + 5 * x + y);
    const i16 claim = static_cast<i8>(ds_read8(cell));
    const i16 nation = power();
    // A negative claim means that no one owns the cell. Without the peace bit between owner and
    // power the tile is taken without a question.
    if (claim < 0 || (call_nation_relation(claim, nation) & PEACE) == 0) return false;
    const i16 mx = static_cast<i16>(colony_x(colony()) + x - 2);
    const i16 my = static_cast<i16>(colony_y(colony()) + y - 2);
    call_message_set_table_string(0, call_nation_adjective(claim));
    call_village_find_nearest(mx, my, -1, -1);
    // Claims are nation numbers and tribes count from 4, so claim 6 selects tribe 2. Both this
    // call and the village search must run before the selected village and tribe are read below.
    call_tribe_select(static_cast<i16>(claim - 4));
    const i16 price =
        call_village_land_price(static_cast<i16>(ds_read16(SELECTED_VILLAGE)), nation, mx, my);
    call_message_set_number(1, static_cast<u32>(price));
    ds_write16(TRIBE_PORTRAIT, ds_read16(SELECTED_TRIBE));
    // Starting at 3 means that a box which cannot be loaded counts as taking the land unpaid, so
    // the job change still goes on.
    i16 answer = 3;
    const far_pointer box = call_message_load(CS_SECTION_INDIANLAND, MESSAGE_FILE_GAME, 0);
    if (!far_is_null(box)) {
        // Element 2 is the offer to pay. Gold equal to the price is enough; one less disables it.
        if (call_nation_gold(nation) < price) call_message_element_set_disabled(box, 2, 1);
        answer = static_cast<i16>(call_message_run(box));
        call_memory_free(box);
    }
    if (answer == 1) return true;
    if (answer == 2) {
        call_nation_spend_gold(nation, price);
        const u16 sales = static_cast<u16>(ds_read16(SELECTED_TRIBE_RECORD) + TRIBE_LAND_SALES);
        ds_write8(sales, static_cast<u8>(ds_read8(sales) + 1));
        // 0xFF reads back as -1, which the test above takes as unclaimed, so the tile is not asked
        // about or paid for a second time.
        ds_write8(cell, 0xFF);
        call_selected_colony_set_tile_worked(x, y, 1);
        call_message_show_with_tribe_leader(CS_SECTION_INDIANBRIBE, ds_read16(SELECTED_TRIBE));
    }
    return false; // paid, or taken unpaid (answer 3 or Escape)
}

} // namespace

// Adds up the armed land units in the colony and on the eight tiles around it, and returns by how
// much the hostile ones outnumber the power's own, or 0. With 3 inside, 2 of its own next door and
// two hostile stacks of 4, it returns 8 - 5 = 3. An output address of 0 is skipped.
i16 selected_colony_foreign_threat(u16 nation_out, u16 own_out, u16 foreign_out) {
    const i16 cx = colony_x(colony()), cy = colony_y(colony());
    const i16 nation = power();
    i16 own = 0, foreign = 0, largest = 0, strongest = -1;
    const i16 home = call_unit_stack_at(cx, cy);
    if (home >= 0) own = call_unit_stack_total(home, ARMED_LAND_UNITS);
    for (u16 i = 0; i < 8; ++i) {
        const i16 x = static_cast<i16>(cx + static_cast<i8>(ds_read8(NEIGHBOUR_DX + i)));
        const i16 y = static_cast<i16>(cy + static_cast<i8>(ds_read8(NEIGHBOUR_DY + i)));
        const i16 first = call_unit_stack_at(x, y);
        if (first < 0) continue;
        const i16 owner = unit_nation_seen_by(static_cast<u16>(first)) & UNIT_NATION_MASK;
        // Owners above 3 count for neither side, nor do stacks of a power at peace with this one.
        if (owner > 3) continue;
        const i16 d = call_unit_stack_total(first, ARMED_LAND_UNITS);
        if (owner == nation) {
            own = static_cast<i16>(own + d);
        } else if ((call_nation_relation(nation, owner) & PEACE) == 0) {
            foreign = static_cast<i16>(foreign + d);
            // Compares single stacks, not totals per nation. On a tie the later neighbour wins,
            // and a hostile stack with a total of 0 can still be named, so a nation in nation_out
            // does not by itself mean a threat.
            if (d >= largest) {
                largest = d;
                strongest = owner;
            }
        }
    }
    if (nation_out != 0) ds_write16(nation_out, static_cast<u16>(strongest));
    if (own_out != 0) ds_write16(own_out, static_cast<u16>(own));
    if (foreign_out != 0) ds_write16(foreign_out, static_cast<u16>(foreign));
    return foreign > own ? static_cast<i16>(foreign - own) : 0;
}

// Returns the first rule that the change breaks, so the order of the tests decides which message
// the player gets. It changes nothing and shows nothing. Kind 2 is a colonist leaving as a unit,
// kind 3 a unit joining the colony.
i16 selected_colony_job_change_problem(i16 colonist, i16 job) {
    const i16 old = call_selected_colony_colonist_job(colonist);
    if (job == old) return CS_PROBLEM_NONE;
    const i16 kind = call_selected_colony_job_change_kind(colonist, job);
    const i16 n = population();
    if (kind == 3 && n > 31) return CS_PROBLEM_FULL;
    if (kind == 2) {
        // The count is taken before he leaves: from 4 colonists one may go, from 3 none may. This
        // comes before the abandon test, so the last colonist behind a stockade gets this refusal
        // and not the question.
        if (has(B_STOCKADE) && n < 4) return CS_PROBLEM_KEEP_STOCKADE;
        // Soldiers and dragoons may still leave under threat; other jobs outside must wait until
        // the hostile units no longer outnumber the power's own.
        if (job != J_SOLDIER && job != J_DRAGOON &&
            call_selected_colony_foreign_threat(0, 0, 0) > 0)
            return CS_PROBLEM_SIEGE;
        if (n == 1) return CS_PROBLEM_ABANDON;
    }
    if (job == J_TEACHER) {
        const i16 teachers = call_selected_colony_count_job(J_TEACHER);
        // The best building alone sets the limit: three teachers in a university, two in a
        // college, one in a schoolhouse.
        if (has(B_UNIVERSITY)) {
            if (teachers > 2) return CS_PROBLEM_UNIVERSITY_FULL;
        } else if (has(B_COLLEGE)) {
            if (teachers > 1) return CS_PROBLEM_COLLEGE_FULL;
        } else if (has(B_SCHOOLHOUSE)) {
            if (teachers > 0) return CS_PROBLEM_SCHOOL_FULL;
        }
        i16 s = call_selected_colony_colonist_specialty(colonist);
        // A colonist without a specialty is judged by the learning level of row 25 instead of his
        // own row.
        if (s == NO_SPECIALTY) s = SPECIALTY_UNTEACHABLE_ROW;
        const u8 level = ds_read8(job_row(s, JOB_LEARNING));
        // Level 3 needs a university and level 2 a college, a lower level meets no further test
        // here, and anything above 3 cannot be taught.
        if (level > 3) return CS_PROBLEM_NOT_TEACHER;
        if (level == 2 && !has(B_COLLEGE)) return CS_PROBLEM_NEED_COLLEGE;
        if (level == 3 && !has(B_UNIVERSITY)) return CS_PROBLEM_NEED_UNIVERSITY;
    }
    if (job == J_FISHERMAN && !has(B_DOCKS)) return CS_PROBLEM_NO_DOCKS;
    // A colonist who already has the job returned at the top, so the three counted here are
    // others. Jobs up to J_FISHERMAN have no such limit.
    if (call_selected_colony_count_job(job) >= 3) {
        if (job > J_DISTILLER) return CS_PROBLEM_MORE_THAN_THREE;
        // The game never limits the Distillers; the "distillery" correction does.
        if (job == J_DISTILLER && fix_enabled(FIX_DISTILLERY)) return CS_PROBLEM_MORE_THAN_THREE;
    }
    return CS_PROBLEM_NONE;
}

namespace {

// A change that the colony model refuses whole: a colonist leaving as a unit that unit_create
// will not make (asked exactly as unit_create asks, which tells a human power why), a unit
// joining a colony of 32.
bool refused_by_the_model(i16 colonist, i16 job) {
    const i16 kind = call_selected_colony_job_change_kind(colonist, job);
    if (kind == 2) return unit_create_refused(power());
    return kind == 3 && population() >= static_cast<i16>(COLONY_COLONISTS_MAX);
}

} // namespace

// Returns 0 when the job was changed and 1 when everything stays as it was. Each way out clears
// CS_JOB_TILE_CHOSEN, so that a tile picked for this change cannot raise a land claim in a later
// one.
i16 selected_colony_approve_job_change(i16 colonist, i16 job) {
    const i16 problem = call_selected_colony_job_change_problem(colonist, job);
    if (problem != CS_PROBLEM_NONE && problem != CS_PROBLEM_ABANDON) {
        show_refusal(problem, colonist);
        ds_write16(CS_JOB_TILE_CHOSEN, 0);
        return 1;
    }
    // Nothing moves for a change the model will refuse: the colonist keeps his tile, no land is
    // paid for and the colony is not given up (a mend).
    if (refused_by_the_model(colonist, job)) {
        ds_write16(CS_JOB_TILE_CHOSEN, 0);
        return 1;
    }
    if (problem == CS_PROBLEM_ABANDON) {
        call_message_set_string(0, colony_name());
        // The second text is used when this is the power's last colony and the year is 1576 or
        // later. An answer other than 1 keeps the colony.
        const bool last = ds_read8(static_cast<u16>(NATION_COLONY_COUNTS + power())) <= 1 &&
                          static_cast<i16>(ds_read16(YEAR)) >= 1576;
        if (call_message_show_with_advisor(last ? CS_SECTION_ABANDON2 : CS_SECTION_ABANDON,
                                           ADVISOR) != 1) {
            ds_write16(CS_JOB_TILE_CHOSEN, 0);
            return 1;
        }
    }
    // The land question comes last because it can spend gold: by now the other refusals and the
    // abandon question are behind, so nobody pays for a change that is then turned down.
    if (ds_read16(CS_JOB_TILE_CHOSEN) != 0 && settle_land_claim()) {
        ds_write16(CS_JOB_TILE_CHOSEN, 0);
        return 1;
    }
    // Both are read before the change, since afterwards the colonist may stand under another
    // number.
    const i16 old = call_selected_colony_colonist_job(colonist);
    const i16 specialty = call_selected_colony_colonist_specialty(colonist);
    // Jobs above J_FISHERMAN use no land, so his tile is released for others. Numbers from the
    // population upward are units, which hold no tile.
    if (job > J_FISHERMAN && colonist < population())
        call_selected_colony_free_colonist_tile(colonist);
    const i16 now = call_selected_colony_set_colonist_job(colonist, job);
    if ((job == J_PREACHER || job == J_MISSIONARY) && job == specialty)
        call_sound_command(SOUND_CONVERT);
    // The population is the one after the change. The bit set below makes this hint appear once.
    if (tutorial_on() && (ds_read8(STOCKADE_HINT) & 0x04) == 0 && population() >= 3 &&
        !has(B_STOCKADE)) {
        call_message_set_string(0, colony_name());
        call_message_show_with_advisor(CS_SECTION_TUTORIAL7, TUTORIAL_ADVISOR);
        ds_write8(STOCKADE_HINT, static_cast<u8>(ds_read8(STOCKADE_HINT) | 0x04));
    }
    // A unit that had an outside job leaves its new number in the mark, even when it goes from one
    // outside job to another; a colonist going out leaves 0xFF. A change between two jobs inside
    // the colony leaves the mark alone.
    if (old >= J_COLONIST)
        ds_write8(CS_EXIT_MARK, static_cast<u8>(now));
    else if (job >= J_COLONIST)
        ds_write8(CS_EXIT_MARK, 0xFF);
    cs_set_word(CS_COLONIST, now);
    cs_set_word(CS_SELECTED_COLONIST, now);
    // The last colonist has left, so the colony screen has nothing more to show and is told to
    // stop.
    if (population() == 0) cs_set_word(CS_RUNNING, 0);
    ds_write16(CS_JOB_TILE_CHOSEN, 0);
    return 0;
}

// ---- the job menu -----------------------------------------------------------------------------

namespace {

// What one showing of the menu needs, filled by compute. The arrays are indexed by job, except
// refund and equip, which are indexed by goods: refund is the equipment the colonist carries now,
// equip the amount a new job would take.
struct job_menu {
    i16 colonist = 0, current = 0, specialty = 0, first = 0, count = 0;
    bool unit_colonist = false, expert = false, on_tile = false, continental = false;
    i16 tile_x = 0, tile_y = 0;
    std::array<i16, 16> refund{}, equip{};
    std::array<i16, 25> availability{};
    std::array<i16, 19> made{}, made_goods{};
    std::array<i16, 9> on_tile_made{};

    // The current job is offered even when it is not available, so that the menu has a line to
    // stand on at the start.
    bool offered(i16 j) const { return availability[j] != 0 || j == current; }
};

// Copies at most two goods, the size of the caller's array, and returns how many were stored. The
// callee fills a list on the emulated stack, which is why it is read through SS.
i16 equipment(i16 job, std::array<i16, 2> &goods) {
    stack_frame list(4);
    const i16 n = call_job_equipment_cargoes(list.at(), job);
    for (i16 g = 0; g < n && g < 2; ++g)
        goods[g] = static_cast<i16>(mem_read16(cpu.SS, list.at(static_cast<u16>(2 * g))));
    return n < 2 ? n : 2;
}

// Does not clear the refund, so it must run exactly once for each compute; a second call would
// take the goods out of the stock twice.
void take_refund_out(job_menu &m) {
    for (i16 g = 0; g < 16; ++g) add_stock(g, static_cast<i16>(-m.refund[g]));
}

// Steps 1 to 9: what the colonist would make in each job, everything put back after.
void compute(job_menu &m) {
    // The reset matters because the menu computes again after a help page and the refunds are
    // added up, so old amounts would be counted twice.
    m = job_menu{};
    m.colonist = cs_word(CS_COLONIST);
    const i16 n = population();
    // Numbers from the population upward mean units present: in a colony of 5, number 6 is unit 1.
    m.unit_colonist = m.colonist >= n;
    cs_set_word(CS_BLINK_PHASE, 0);
    call_colony_screen_blink();
    m.specialty = call_selected_colony_colonist_specialty(m.colonist);
    m.expert = call_specialty_is_expert(m.specialty) != 0;
    m.current = call_selected_colony_colonist_job(m.colonist);
    std::array<i16, 2> goods{};
    const i16 unit =
        m.unit_colonist ? call_selected_colony_tile_colonist(static_cast<i16>(m.colonist - n)) : -1;
    for (i16 g = 0, k = equipment(m.current, goods); g < k; ++g) {
        const i16 piece = goods[g] & 0x0F;
        m.refund[piece] = static_cast<i16>(
            m.refund[piece] +
            (piece == GOODS_TOOLS && unit >= 0 ? unit_tools(static_cast<u16>(unit)) : 50));
    }
    for (i16 g = 0; g < 16; ++g) add_stock(g, m.refund[g]);
    const i16 tools = static_cast<i16>(ds_read16(stock_at(GOODS_TOOLS)));
    // Tools are handed out in lots of 20, from 20 to 100, and the refund is already in the stock.
    // 35 stored plus 60 carried is 95 and gives 80; 135 gives 100; 15 shows the minimum of 20.
    i16 t = static_cast<i16>(20 * (tools / 20));
    m.equip[GOODS_HORSES] = 50;
    m.equip[GOODS_MUSKETS] = 50;
    m.equip[GOODS_TOOLS] = t < 20 ? 20 : (t > 100 ? 100 : t);
    m.first = m.unit_colonist ? J_COLONIST : 0;
    for (i16 j = m.first; j <= J_LAST; ++j) {
        m.availability[j] = call_selected_colony_job_availability(j);
        if (m.offered(j)) ++m.count;
    }
    // Remembered now so that the menu can set the continental type again after a change between
    // soldier and dragoon.
    m.continental = m.unit_colonist && (m.current == J_SOLDIER || m.current == J_DRAGOON) &&
                    unit >= 0 &&
                    (unit_type(static_cast<u16>(unit)) == TYPE_CONTINENTAL_CAVALRY ||
                     unit_type(static_cast<u16>(unit)) == TYPE_CONTINENTAL_ARMY);
    ds_write16(COLONY_JOB_MENU_OPEN, 1);
    // A unit gets no production figures, so neither its job nor any tile has been touched at this
    // point.
    if (m.unit_colonist) return;
    stack_frame cell(6);
    // His tile is noted before the trials, which move him about, and is given back to him at the
    // end.
    m.on_tile = call_selected_colony_colonist_tile(m.colonist, cell.at(0), cell.at(2)) != 0;
    if (m.on_tile) {
        m.tile_x = static_cast<i16>(mem_read16(cpu.SS, cell.at(0)));
        m.tile_y = static_cast<i16>(mem_read16(cpu.SS, cell.at(2)));
        for (i16 j = 0; j <= J_FISHERMAN; ++j) {
            // The job is really set in the colony record, because the production is asked for the
            // tile as it is being worked.
            call_selected_colony_set_colonist_job(m.colonist, j);
            m.on_tile_made[j] =
                call_selected_colony_tile_production(m.tile_x, m.tile_y, cell.at(4), 1);
        }
    }
    for (i16 j = 0; j <= J_TEACHER; ++j) {
        // Frees the tile taken by the previous trial, so that it can be chosen again for this job.
        call_selected_colony_free_colonist_tile(m.colonist);
        call_selected_colony_set_colonist_job(m.colonist, j);
        if (j <= J_FISHERMAN) {
            m.made_goods[j] = j == J_FISHERMAN ? GOODS_FOOD : j;
            // A nonzero return means that he was not placed, and the job shows 0. Otherwise the
            // yield is read from the word BEST_TILE_MADE, before the next trial.
            m.made[j] = call_selected_colony_place_colonist_on_best_tile(m.colonist, j) != 0
                            ? 0
                            : static_cast<i16>(ds_read16(BEST_TILE_MADE));
            continue;
        }
        i16 made = call_selected_colony_colonist_production(m.colonist, cell.at(4));
        m.made_goods[j] = static_cast<i16>(mem_read16(cpu.SS, cell.at(4)));
        if (j == J_STATESMAN) {
            const i16 nation = power();
            // The bonuses build on each other and each drops its fraction. 7 bells become 7 + 3 =
            // 10, a tax rate of 20 makes them 12, and a newspaper then gives 24 or a printing
            // press alone 18.
            if (call_nation_has_founding_father(nation, FATHER_BELLS_HALF) != 0)
                made = static_cast<i16>(made + (made >> 1));
            if (call_nation_has_founding_father(nation, FATHER_BELLS_TAX) != 0) {
                const i16 tax = static_cast<i8>(ds_read8(static_cast<u16>(
                    NATION_RECORDS + NATION_RECORD_SIZE * nation + NATION_TAX_RATE)));
                made = static_cast<i16>(made + static_cast<i16>(tax * made) / 100);
            }
            if (has(B_NEWSPAPER))
                made = static_cast<i16>(made * 2);
            else if (has(B_PRINTING_PRESS))
                made = static_cast<i16>(made + made / 2);
        }
        m.made[j] = made;
    }
    // Undoes the tile of the last trial. The job itself is still the last one tried, so put_back
    // must follow.
    call_selected_colony_free_colonist_tile(m.colonist);
    if (m.on_tile) call_selected_colony_set_tile_worker(m.tile_x, m.tile_y, m.colonist);
}

// Gives the colonist back the job he had before the trials. A pioneer's tools leave the stock
// first, and their refund is set to 0 so that take_refund_out does not subtract them again; horses
// and muskets stay in the stock until then.
void put_back(job_menu &m) {
    if (m.current == J_PIONEER) {
        add_stock(GOODS_TOOLS, static_cast<i16>(-m.refund[GOODS_TOOLS]));
        m.refund[GOODS_TOOLS] = 0;
    }
    call_selected_colony_set_colonist_job(m.colonist, m.current);
}

// The line of job j.
void job_line(const job_menu &m, i16 j, colony_screen_text &text) {
    text.add_label(job_row(j, JOB_WORKER_NAME));
    text.add("|   ");
    if (j <= J_STATESMAN) {
        text.add(" = ");
        // For a colonist on the land the first figure is for his present tile and the second for
        // the best one: 3 here and 5 elsewhere reads 3/5.
        if (m.on_tile && j <= J_FISHERMAN) {
            text.add_number(m.on_tile_made[j]);
            text.add("/");
        }
        text.add_number(m.made[j]);
        text.add(" ");
        text.add_label(static_cast<u16>(NAMES_GOODS + 2 * (m.made_goods[j] & 0x1F)));
    }
    // He already has the equipment of his current job, so none is listed for it.
    if (j == m.current) return;
    std::array<i16, 2> goods{};
    for (i16 g = 0, k = equipment(j, goods); g < k; ++g) {
        const i16 piece = goods[g] & 0x0F;
        text.add(" (");
        text.add_number(m.equip[piece]);
        text.add(" ");
        text.add_label(static_cast<u16>(NAMES_GOODS + 2 * piece));
        text.add(")");
    }
}

void add_labelled(far_pointer box, u16 label, u16 id) {
    call_message_add_element(box, call_string_table_entry_far(ds_read16(label)), id);
}

// Step 11: one showing of the menu on the page; the choice, or 0 when no box could be made.
i16 show_menu(const job_menu &m, i16 page, bool &made_box) {
    // Up to 16 jobs fit on one page. Beyond that the first page holds 16 and the second the rest,
    // at most 9 of the 25, so two pages are enough.
    const i16 per_page = m.count < 17 ? 25 : 16;
    const far_pointer box = call_message_create(MENU_TEXT_SPACE, ds_read_far(TINY_FONT_AT));
    made_box = !far_is_null(box);
    if (!made_box) return 0;
    call_message_set_width(box, MENU_WIDTH);
    {
        colony_screen_text title(LINE_BYTES);
        title.add_label(LABEL_CHOOSE_TRADE);
        title.add(" ");
        // No specialty is titled with the free colonist's row. The current job follows in brackets
        // when it differs from the specialty and is not J_COLONIST.
        const i16 shown = m.specialty == NO_SPECIALTY ? J_COLONIST : m.specialty;
        title.add_label(job_row(shown, JOB_EXPERTS_NAME));
        if (shown != m.current && m.current != J_COLONIST) {
            title.add(" (");
            title.add_label(job_row(m.current, JOB_WORKER_NAME));
            title.add(")");
        }
        title.add(": ");
        call_message_add_line(box, title.far());
    }
    i16 j = m.first;
    // Leaves j just past the jobs of the earlier page; the loop that adds the lines goes on from
    // there and must not reset it.
    for (i16 skipped = 0; j <= J_LAST && skipped < page * per_page; ++j)
        if (m.offered(j)) ++skipped;
    if (page == 0 || m.count < 17) {
        // Giving up a specialty is offered to experts working in the colony, not to units, and on
        // the first page alone. The line to the other page stands at the top of the second page
        // and at the bottom of the first.
        if (!m.unit_colonist && m.expert && page == 0)
            add_labelled(box, LABEL_DROP_SPECIALTY, ID_DROP_SPECIALTY);
    } else {
        add_labelled(box, LABEL_MORE, ID_MORE);
    }
    // The list for units starts at J_COLONIST, so a unit whose current job lies below that gets
    // its line here, or it would have none.
    if (m.unit_colonist && m.current < m.first) {
        const u16 id = static_cast<u16>(m.current + 1);
        call_message_add_element(
            box, call_string_table_entry_far(ds_read16(job_row(m.current, JOB_WORKER_NAME))), id);
        if (m.specialty == m.current) call_message_element_set_highlighted(box, id, 1);
        call_message_select_element(box, id);
    }
    for (i16 shown = 0; j <= J_LAST && shown < per_page; ++j) {
        if (!m.offered(j)) continue;
        ++shown;
        colony_screen_text text(LINE_BYTES);
        job_line(m, j, text);
        // The plus 1 keeps job 0 apart from a choice of 0, which means that the menu was left.
        const u16 id = static_cast<u16>(j + 1);
        call_message_add_element(box, text.far(), id);
        // The current job gets -2 so that it is not disabled, even when its availability is -1.
        const i16 a = j == m.current ? -2 : m.availability[j];
        if (a == -1)
            call_message_element_set_disabled(box, id, 1);
        else if (m.specialty == j || (j == J_DRAGOON && m.specialty == J_SOLDIER))
            call_message_element_set_highlighted(box, id, 1);
        if (j == m.current) call_message_select_element(box, id);
    }
    if (m.count > 16 && page == 0) add_labelled(box, LABEL_MORE, ID_MORE);
    ds_write16(HELP_ALLOWED, 1);
    const i16 choice = static_cast<i16>(call_message_run(box));
    call_memory_free(box);
    return choice;
}

} // namespace

// Runs the menu for the colonist in CS_COLONIST. The inner loop shows it again for the other page;
// the outer one starts over after a help page, because the refund was taken out of the stock for
// that page and must be worked out afresh.
void colony_screen_colonist_job_menu() {
    job_menu m;
    i16 choice = 0;
    for (;;) {
        compute(m);
        put_back(m);
        i16 page = 0;
        bool help_page = false;
        for (;;) {
            bool made_box = false;
            choice = show_menu(m, page, made_box);
            if (!made_box) {
                // No memory for the box: the menu returns without a change, the screen as it
                // stands.
                take_refund_out(m);
                ds_write16(COLONY_JOB_MENU_OPEN, 0);
                return;
            }
            if (choice == ID_MORE) {
                page = static_cast<i16>(1 - page);
                continue;
            }
            // The line for giving up the specialty has no help page, so the request is dropped and
            // the same page shown again.
            if (ds_read16(HELP_ASKED) != 0 && choice == ID_DROP_SPECIALTY) {
                ds_write16(HELP_ASKED, 0);
                continue;
            }
            break;
        }
        if (ds_read16(HELP_ASKED) != 0) {
            ds_write16(HELP_ASKED, 0);
            if (choice > 0) {
                take_refund_out(m);
                call_pedia_show_job(static_cast<u16>(choice - 1));
                call_colony_screen_reload();
                help_page = true;
            }
        }
        if (!help_page) break;
    }
    // The stock must be back to its real amounts before the job is really changed, or the carried
    // equipment would be counted in it twice.
    take_refund_out(m);
    ds_write16(COLONY_JOB_MENU_OPEN, 0);
    // Leaving the menu or giving up the specialty keeps the current job, and the steps at the end
    // then work with that.
    i16 taken = m.current;
    if (choice == ID_DROP_SPECIALTY) {
        call_message_set_table_string(0, ds_read16(job_row(m.specialty, JOB_EXPERTS_NAME)));
        if (call_message_show_with_advisor(CS_SECTION_LOBOTOMIZE, ADVISOR) == 1)
            call_selected_colony_set_colonist_specialty(m.colonist, NO_SPECIALTY);
    } else if (choice <= 0) {
        call_selected_colony_set_colonist_job(m.colonist, m.current);
    } else {
        taken = static_cast<i16>(choice - 1);
        // From a job without a tile to one on the land he needs a tile as well, so the best one is
        // found for him. His number is read again because the change may have given him a new one.
        if (call_selected_colony_approve_job_change(m.colonist, taken) == 0 &&
            m.current >= J_DISTILLER && taken <= J_FISHERMAN)
            call_selected_colony_place_colonist_on_best_tile(cs_word(CS_COLONIST), taken);
    }
    // Sets the continental type that fits the job: army for a soldier, cavalry for a dragoon. The
    // unit is looked up by the number it has after the change, and skipped if that is no longer a
    // unit.
    if (m.continental && (taken == J_SOLDIER || taken == J_DRAGOON)) {
        const i16 n = population();
        const i16 c = cs_word(CS_COLONIST);
        if (c >= n) {
            const i16 unit = call_selected_colony_tile_colonist(static_cast<i16>(c - n));
            if (unit >= 0)
                unit_set_type(static_cast<u16>(unit), taken == J_SOLDIER
                                                          ? TYPE_CONTINENTAL_ARMY
                                                          : TYPE_CONTINENTAL_CAVALRY);
        }
    }
    call_colony_screen_redraw_and_check_shortage();
    if (taken >= J_COLONIST) cs_set_word(CS_EXIT_MARK, -1);
}
