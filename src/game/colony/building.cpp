// Buildings of the colonies, their families and levels, jobs of buildings, and production codes.
#include "building.h"

#include "colonist.h"
#include "colony_needs.h"
#include "colony_record.h"
#include "colony_tiles.h"
#include "game_header.h"
#include "names.h"
#include "unit.h"

#include "glue_building.h"
#include "glue_colonist.h"
#include "glue_colony_tiles.h"
#include "glue_text_file.h"

namespace {

// Answers questions about a colony's buildings and decides what it may produce. The building
// queries work on a bit set in the colony record and on previous/next links that chain the levels
// of a family, so the answers depend on both the record and the building type table. Job queries
// map a job to the first building of its family and combine that with the screen colonist's
// specialty and the warehouse stock. Production codes put buildings and unit types on one number
// line, which is split again before costs, names or building rules are looked up. Functions named
// for the selected colony read whichever record is selected at the time of the call.
constexpr i16 FIRST_UNIT_CODE = 42;
// Codes 42-48 stand for unit types 11-17, so 42 - 31 = 11 is artillery and 48 - 31 = 17 is the
// last ship type.
constexpr i16 UNIT_CODE_OFFSET = 31;
constexpr i16 LAST_BUILDING = 41;
constexpr i16 JOBS_INSIDE_LAST = 18;
constexpr u16 MISC_LABEL_NOTHING = 0x2DFA; // MISC label 32, "Nothing"
constexpr i16 STORAGE_ANNEX_LIMIT = 300;
constexpr u16 NATION_UNIT_TYPE_STRIDE = 19;
constexpr u8 UNIT_TYPE_ARTILLERY = 11;
constexpr u8 UNIT_TYPE_WAGON_TRAIN = 12;
constexpr u8 UNIT_TYPE_FIRST_SHIP = 13;
constexpr i16 TOOLS_FOR_EQUIPMENT = 20;
constexpr i16 GOODS_FOR_EQUIPMENT = 50;
constexpr u8 LEARN_CANNOT = 4;
constexpr u8 LEARN_COLLEGE = 2;
constexpr u8 LEARN_UNIVERSITY = 3;
constexpr u8 COLONY_HAS_ITS_BUILDING = 0x80; // in request_flags

// These numbers serve at once as bit positions in the colony record, indexes into the building
// tables and production codes 0-41, so they must keep the order of the tables. The list holds just
// the buildings that a rule below tests by number.
enum : i16 {
    B_STOCKADE = 0,
    B_ARMORY = 3,
    B_ARSENAL = 5,
    B_DOCKS = 6,
    B_DRYDOCK = 7,
    B_SHIPYARD = 8,
    B_TOWN_HALL_2 = 10,
    B_TOWN_HALL_3 = 11,
    B_COLLEGE = 13,
    B_UNIVERSITY = 14,
    B_WAREHOUSE_ANNEX = 16,
    B_CUSTOM_HOUSE = 18,
    B_TEXTILE_MILL = 23,
    B_CIGAR_FACTORY = 26,
    B_RUM_FACTORY = 29,
    B_CAPITOL = 30,
    B_FUR_FACTORY = 34,
    B_LUMBER_MILL = 36,
    B_CHURCH = 37,
    B_IRON_WORKS = 41,
};

// Whether the record at DS:record has building b.
u8 record_has_building(u16 record, i16 b) {
    // A negative number is how the links and job tables say "none", so it has to answer no before
    // it can reach the division and the shift.
    if (b < 0) return 0;
    // The result is the bit itself, not 0 or 1: building 10 is bit 2 of byte 1 and yields 4.
    // Callers should test it against 0.
    return static_cast<u8>(ds_read8(static_cast<u16>(record + COLONY_BUILDINGS + b / 8)) &
                           (1u << (b % 8)));
}

// How many of b, next(b), next(next(b)) ... the record has. A family is at most as long as the
// building table: a chain whose links loop (a table never linked, or damaged) ends there instead
// of walking for ever.
i16 record_building_level(u16 record, i16 b) {
    // Counts the buildings held from b upwards. A missing level does not stop the count, unlike in
    // selected_colony_highest_level, which ends at the first gap.
    i16 n = 0;
    for (u16 steps = 0; b >= 0 && steps < BUILDING_TYPES;
         b = building_type_next(static_cast<u16>(b)), ++steps)
        n += record_has_building(record, b) != 0;
    return n;
}

// A production code's kind (0 nothing, 1 a building, 2 a unit type) and index.
i16 decode(i16 code, i16 &index) {
    if (code < 0) {
        index = 0;
        return 0;
    }
    if (code <= LAST_BUILDING) {
        index = code;
        return 1;
    }
    // Units begin right after the last building, so any code reaching this test is at least 42.
    if (code < PRODUCTION_CODES) {
        index = static_cast<i16>(code - UNIT_CODE_OFFSET);
        return 2;
    }
    index = static_cast<i16>(code - FIRST_UNIT_CODE);
    return 0;
}

bool selected_has(i16 b) {
    return record_has_building(selected_colony_record(), b) != 0;
}

// Gives how many entries of the REACH_DX/REACH_DY offset tables lie within the colony's reach at
// this town hall level.
i16 reach_count(i16 level) {
    return ds_read8(static_cast<u16>(REACH_COUNTS + level));
}

} // namespace

// ---- buildings: queries ----

u16 colony_has_building(i16 c, i16 b) {
    return record_has_building(colony_record_offset(static_cast<u16>(c)), b);
}

u16 current_colony_has_building(i16 b) {
    return record_has_building(colony_record_offset(static_cast<u16>(selected_colony_index())), b);
}

i16 colony_building_level(i16 c, i16 b) {
    return record_building_level(colony_record_offset(static_cast<u16>(c)), b);
}

i16 selected_colony_building_level(i16 b) {
    return record_building_level(selected_colony_record(), b);
}

i16 selected_colony_highest_level(i16 b) {
    // The climb needs b itself as its first step. Without it the answer is -1, even if the colony
    // holds a later level of the family.
    if (b < 0 || !selected_has(b)) return -1;
    for (i16 next = building_type_next(static_cast<u16>(b)); next >= 0 && selected_has(next);
         next = building_type_next(static_cast<u16>(next)))
        b = next;
    return b;
}

i16 building_base_level(i16 b) {
    // A negative b comes back unchanged, so "no building" passes through and is not used as a
    // table index.
    if (b < 0) return b;
    while (building_type_previous(static_cast<u16>(b)) >= 0)
        b = building_type_previous(static_cast<u16>(b));
    return b;
}

i16 building_top_level(i16 b) {
    if (b < 0) return b;
    while (building_type_next(static_cast<u16>(b)) >= 0)
        b = building_type_next(static_cast<u16>(b));
    return b;
}

i16 selected_colony_building_family_slot(i16 b) {
    // The family is looked up through its first level, so every level of one family leads to the
    // same screen entry; -1 means that the first level is missing.
    const i16 first = call_building_base_level(b);
    if (!selected_has(first)) return -1;
    return ds_read8(
        static_cast<u16>(BUILDING_SCREEN_ENTRIES + building_type_slot(static_cast<u16>(first))));
}

i16 selected_colony_building_slot(i16 b) {
    if (!selected_has(b)) return -1;
    const u8 p = ds_read8(
        static_cast<u16>(BUILDING_SCREEN_ENTRIES + building_type_slot(static_cast<u16>(b))));
    // Holding the building is not enough: the screen entry must currently show this very building.
    // If the entry shows another one, the answer is -1.
    return ds_read8(static_cast<u16>(BUILDING_SCREEN_BUILDINGS + p)) == static_cast<u8>(b) ? p : -1;
}

i16 selected_colony_town_hall_level() {
    // The level starts at 2 with neither upgrade, and each building held from B_TOWN_HALL_2 up its
    // chain adds one. With one of them the level is 3.
    return static_cast<i16>(2 + call_selected_colony_building_level(B_TOWN_HALL_2));
}

i16 selected_colony_population_limit() {
    const i16 level = call_selected_colony_town_hall_level();
    // The limit table has words for levels 0-3 alone. Level 2 reads the word at 00FCh + 4 = 0100h,
    // while level 4 would run past the table and takes 32 instead.
    if (level < 0 || level > 3) return 32;
    return static_cast<i16>(ds_read16(static_cast<u16>(POPULATION_LIMITS + 2 * level)));
}

i16 building_job(i16 b) {
    // The byte is read as signed so that FFh in the table becomes -1, no job.
    return static_cast<i8>(ds_read8(static_cast<u16>(BUILDING_JOBS + b)));
}

i16 job_building(i16 job) {
    // The table ends at job 18; later jobs are roles outside the buildings. A negative job is not
    // caught here, so callers exclude it first, as job_building_kind does.
    if (job > JOBS_INSIDE_LAST) return -1;
    return static_cast<i8>(ds_read8(static_cast<u16>(JOB_BUILDINGS + job)));
}

i16 job_building_kind(i16 job) {
    if (job < 0 || job > JOBS_INSIDE_LAST) return 0;
    const i16 b = call_job_building(job);
    if (b < 0) return 0;
    // 1 marks a building with no further level, 2 the start of a family with upgrades, and 0 above
    // a job without a building.
    return building_type_next(static_cast<u16>(b)) < 0 ? 1 : 2;
}

i16 selected_colony_building_workers(i16 b) {
    // The stockade family reports units on the tile instead of workers, and the minus sign tells
    // the two apart: three joinable units give -3. The count is the one
    // selected_colony_count_tile_units last stored.
    if (call_building_base_level(b) == B_STOCKADE)
        return static_cast<i16>(-static_cast<i16>(ds_read16(COLONY_TILE_JOINABLE)));
    const i16 job = call_building_job(b);
    return job < 0 ? 0 : call_selected_colony_count_job(job);
}

i16 selected_colony_job_availability(i16 job) {
    const i16 colonist = static_cast<i16>(ds_read16(COLONY_SCREEN_COLONIST));
    const i16 s = call_selected_colony_colonist_specialty(colonist);
    // Jobs up to 18 are done within the colony and need no equipment, so this branch answers -2 or
    // 0 and leaves -1 to the roles further down.
    if (job <= JOBS_INSIDE_LAST) {
        const i16 b = call_job_building(job);
        const bool open = b < 0 || selected_has(b);
        if (job == JOB_TEACHER) {
            // A specialty past the job table teaches as the free colonist: nothing.
            const u16 row = s == SPECIALTY_NONE ? 25 : job_row_of_specialty(s);
            const u16 learning = ds_read16(static_cast<u16>(job_record_at(row) + 4));
            // What may be taught depends on the teacher's own specialty: some cannot be taught at
            // all, others need the college or the university. These tests come on top of the test
            // for the job's own building.
            if (learning == LEARN_CANNOT) return 0;
            if (learning == LEARN_COLLEGE && !selected_has(B_COLLEGE)) return 0;
            if (learning == LEARN_UNIVERSITY && !selected_has(B_UNIVERSITY)) return 0;
        }
        return open ? -2 : 0;
    }
    // A convert can take no outside role except plain colonist.
    if (s == SPECIALTY_CONVERT && job != JOB_COLONIST) return 0;
    // A missionary by specialty may resume the role without a church; everyone else needs one.
    if (job == JOB_MISSIONARY && s != JOB_MISSIONARY && !selected_has(B_CHURCH)) return 0;
    // A Jesuit missionary of a human power stays a missionary: the colony's nation decides
    // (the game tests the colony's index as if it were a power).
    if (job == JOB_COLONIST && s == JOB_MISSIONARY && nation_is_human(selected_colony_nation()))
        return 0;
    const u16 list = static_cast<u16>(cpu.SP - 8); // a scratch pair of words below the stack
    const i16 n = call_job_equipment_cargoes(list, job);
    for (i16 g = 0; g < n; ++g) {
        const u16 good = ds_read16(static_cast<u16>(list + 2 * g));
        const i16 need = good == GOOD_TOOLS ? TOOLS_FOR_EQUIPMENT : GOODS_FOR_EQUIPMENT;
        // One short good is enough to refuse. A dragoon with 50 muskets but 49 horses in stock
        // gets -1.
        if (selected_colony_stock(good) < need) return -1;
    }
    return -2;
}

// ---- buildings: commands ----

u16 selected_colony_set_building(i16 b, i16 on) {
    const u16 at = selected_colony_field(static_cast<u16>(COLONY_BUILDINGS + b / 8));
    const u8 mask = static_cast<u8>(1u << (b % 8));
    if (on) {
        ds_write8(at, static_cast<u8>(ds_read8(at) | mask));
        return mask;
    }
    // Clearing touches one bit and leaves the other levels of the family alone. For building 10
    // the mask is 4 and the returned complement is FBh.
    ds_write8(at, static_cast<u8>(ds_read8(at) & ~mask));
    return static_cast<u8>(~mask);
}

// ---- production codes ----

i16 production_decode(i16 code, u16 index_out) {
    i16 index = 0;
    const i16 kind = decode(code, index);
    if (index_out != 0) ds_write16(index_out, static_cast<u16>(index));
    return kind;
}

i16 production_cost(i16 code, u16 tools_out) {
    i16 hammers = 0;
    i16 tools = 0;
    if (code >= 0 && code <= LAST_BUILDING) {
        const u16 b = static_cast<u16>(code);
        hammers = static_cast<i16>(building_type_hammers(b));
        // The type tables hold tools in tens, so a stored 5 means 50 tools.
        tools = static_cast<i16>(building_type_tools(b) * 10);
    } else if (code >= FIRST_UNIT_CODE && code < PRODUCTION_CODES) {
        const u16 t = static_cast<u16>(code - UNIT_CODE_OFFSET);
        const u8 price_class = unit_type_record_price_class(t);
        // Classes 0 and 1 cost a flat 40 hammers and higher ones 32 per class, so class 2 costs 64
        // and class 3 costs 96.
        hammers = static_cast<i16>(price_class < 2 ? 40 : price_class * 32);
        tools = static_cast<i16>(unit_type_record_tools(t) * 10);
    }
    if (tools_out != 0) ds_write16(tools_out, static_cast<u16>(tools));
    return hammers;
}

far_pointer production_name(i16 code) {
    if (code >= 0 && code <= LAST_BUILDING)
        return call_string_table_entry_far(building_type_name(static_cast<u16>(code)));
    if (code >= FIRST_UNIT_CODE && code < PRODUCTION_CODES)
        return call_string_table_entry_far(
            unit_type_record_name(static_cast<u16>(code - UNIT_CODE_OFFSET)));
    // Code -1, building nothing, ends here, as does any code past the last unit.
    return call_string_table_entry_far(ds_read16(MISC_LABEL_NOTHING));
}

i16 selected_colony_unit_production_code(i16 t) {
    const u16 at = selected_colony_field(COLONY_REQUEST_FLAGS);
    // Besides computing the code, the call clears the record's flag 80h, so it must not be used as
    // a mere conversion. Type 11 gives code 42.
    ds_write8(at, static_cast<u8>(ds_read8(at) & ~COLONY_HAS_ITS_BUILDING));
    return static_cast<u8>(t + UNIT_CODE_OFFSET);
}

i16 selected_colony_can_build(i16 code) {
    i16 index = 0;
    const i16 kind = decode(code, index);
    const u8 nation = selected_colony_nation();
    // A code that names neither a building nor a unit type keeps this value, which makes -1
    // (nothing) a permitted choice.
    bool ok = true;
    if (kind == 1) {
        const u16 r = static_cast<u16>(index);
        const i16 previous = building_type_previous(r);
        // General conditions come first: enough colonists, the previous level present and the
        // building not yet there. The switch below can merely narrow this result, since it runs
        // when they all hold.
        ok = selected_colony_population() >= building_type_colonists(r) &&
             (previous == -1 || selected_has(previous)) && !selected_has(index);
        if (ok) {
            switch (index) {
            case B_DOCKS: {
                const i16 reach = reach_count(call_selected_colony_town_hall_level());
                ok = false;
                // One water tile within reach is enough and ends the search. The inner-tile test
                // stands before the water test so that tiles outside the inner map are not asked
                // about.
                for (i16 t = 0; t < reach && !ok; ++t) {
                    const i16 x = static_cast<i16>(selected_colony_x() +
                                                   static_cast<i8>(ds_read8(REACH_DX + t)));
                    const i16 y = static_cast<i16>(selected_colony_y() +
                                                   static_cast<i8>(ds_read8(REACH_DY + t)));
                    ok = colony_needs.map_is_inner_tile(x, y) && colony_needs.map_is_water(x, y);
                }
                break;
            }
            case B_DRYDOCK:
                ok = (selected_colony_byte(COLONY_REQUEST_FLAGS) & COLONY_COASTAL) != 0;
                break;
            case B_TOWN_HALL_2:
            case B_TOWN_HALL_3:
            // Town hall upgrades and the capitol cannot be newly chosen as production.
            case B_CAPITOL: ok = false; break;
            case B_CUSTOM_HOUSE:
                ok = colony_needs.nation_has_founding_father(nation, 3) != 0;
                break;
            case B_ARSENAL:
            case B_TEXTILE_MILL:
            case B_CIGAR_FACTORY:
            case B_RUM_FACTORY:
            case B_FUR_FACTORY:
            // The arsenal and the factory-level buildings share one condition, founding father 0
            // of the colony's nation.
            case B_IRON_WORKS: ok = colony_needs.nation_has_founding_father(nation, 0) != 0; break;
            case B_WAREHOUSE_ANNEX:
                // Another annex is refused once the storage capacity has reached 300.
                ok = colony_needs.selected_colony_storage_capacity() < STORAGE_ANNEX_LIMIT;
                break;
            default: break;
            }
        }
    } else if (kind == 2) {
        if (index >= UNIT_TYPE_FIRST_SHIP) {
            ok = selected_has(B_SHIPYARD);
        } else if (index == UNIT_TYPE_WAGON_TRAIN) {
            const u8 wagons = ds_read8(static_cast<u16>(NATION_UNIT_TYPE_COUNTS +
                                                        NATION_UNIT_TYPE_STRIDE * nation +
                                                        UNIT_TYPE_WAGON_TRAIN));
            // A nation may have as many wagon trains as colonies: with 3 colonies a third wagon is
            // allowed and a fourth refused.
            ok = wagons < ds_read8(static_cast<u16>(NATION_COLONY_COUNTS + nation));
        } else if (index == UNIT_TYPE_ARTILLERY) {
            ok = selected_has(B_ARMORY);
        } else {
            ok = selected_has(B_LUMBER_MILL);
        }
    }
    // What the colony is already producing stays acceptable even when the conditions above now
    // fail, apart from the exception below.
    if (static_cast<u8>(code) == selected_colony_byte(COLONY_PRODUCTION_CODE)) {
        // The game tests the type of the unit record numbered like the code.
        const bool exception =
            code >= 0 && unit_type(static_cast<u16>(code)) == 1 && selected_has(index);
        if (!exception) return 1;
    }
    return ok ? 1 : 0;
}

i16 selected_colony_count_buildable() {
    i16 n = 0;
    // The count starts at -1, so "nothing" is included and the result is at least 1.
    for (i16 code = -1; code < PRODUCTION_CODES; ++code)
        n += call_selected_colony_can_build(code) != 0;
    return n;
}

i16 selected_colony_nth_buildable(i16 n) {
    for (i16 code = -1; code < PRODUCTION_CODES; ++code) {
        // The countdown moves on permitted codes alone because && skips n-- for the others. With n
        // = 0 the answer is -1, "nothing", which is why a failed search returns -2.
        if (call_selected_colony_can_build(code) != 0 && n-- == 0) return code;
    }
    return -2;
}
