// Colonists of the selected colony: jobs, specialties, experience, the joinable units on its
// tile, job changes, and the specialty and job tables.
#include "colonist.h"

#include "colony_needs.h"
#include "colony_record.h"
#include "game_header.h"
#include "names.h"
#include "unit.h"

#include "glue_building.h"
#include "glue_colonist.h"
#include "glue_colony_tiles.h"

namespace {

// Treats the colonists working in the selected colony and the units standing on its tile as one
// numbered list. Numbers below the population are entries in the colony record; the rest count
// through the tile's units whose type has a job. Walks over those units start from a stack head
// kept in the data segment, so selected_colony_count_tile_units must run after the colony or its
// stack changes. Job changes carry people between the two halves, moving equipment through the
// warehouse stock and keeping population, tile workers and liberty divisor in step. The closing
// functions translate specialties and jobs into icons, names, goods and unit types.
constexpr i16 JOINABLE_MAX = 50;
constexpr i16 POPULATION_MAX = 32;
constexpr i16 EQUIPMENT_AMOUNT = 50;
constexpr i16 PIONEER_TOOLS_STEP = 20;
constexpr i16 PIONEER_TOOLS_MAX = 100;
constexpr i16 FATHER_STOCKADE = 9;
constexpr i16 BUILDING_STOCKADE = 0;
constexpr i16 ICON_FIRST_EXPERT = 82;
constexpr i16 ICON_FIRST_NON_EXPERT = 54;
constexpr u8 UNIT_TYPE_CONTINENTAL_CAVALRY = 7;
constexpr u8 UNIT_TYPE_CONTINENTAL_ARMY = 9;

// The goods of a role's equipment, into goods; their number (0-2).
i16 equipment_of(i16 job, i16 goods[2]) {
    switch (job) {
    case JOB_PIONEER: goods[0] = GOOD_TOOLS; return 1;
    case JOB_SOLDIER: goods[0] = GOOD_MUSKETS; return 1;
    case JOB_SCOUT: goods[0] = GOOD_HORSES; return 1;
    case JOB_DRAGOON:
        goods[0] = GOOD_MUSKETS;
        goods[1] = GOOD_HORSES;
        return 2;
    default: return 0;
    }
}

i16 unit_type_job(u8 type) {
    // Read as signed: a negative entry means that the unit type is no colonist, which is how the
    // tile walks skip ships and wagons.
    return static_cast<i8>(ds_read8(static_cast<u16>(UNIT_TYPE_JOBS + type)));
}

i16 first_unit_on_tile() {
    // This head is a stored copy, refreshed by selected_colony_count_tile_units. After a unit is
    // created or deleted it can be stale until the next count.
    return static_cast<i16>(ds_read16(COLONY_TILE_FIRST_UNIT));
}

u16 colonist_byte(u16 table, i16 i) {
    return selected_colony_field(static_cast<u16>(table + i));
}

} // namespace

// ---- queries ----

i16 selected_colony_colonist_job(i16 i) {
    const i16 population = selected_colony_population();
    if (i < population) return ds_read8(colonist_byte(COLONY_COLONIST_JOB, i));
    // Numbers from the population upwards continue on the tile: with 5 colonists inside, i = 6
    // asks for tile colonist 1, the second one.
    const i16 unit = call_selected_colony_tile_colonist(static_cast<i16>(i - population));
    if (unit < 0) return -1;
    return unit_type_job(unit_type(static_cast<u16>(unit)));
}

i16 selected_colony_colonist_specialty(i16 i) {
    const i16 population = selected_colony_population();
    // Same numbering as for the job; the specialty of a tile colonist is kept in its unit record
    // instead of the colony record.
    if (i < population) return ds_read8(colonist_byte(COLONY_COLONIST_SPECIALTY, i));
    const i16 unit = call_selected_colony_tile_colonist(static_cast<i16>(i - population));
    if (unit < 0) return -1;
    return unit_specialty(static_cast<u16>(unit));
}

i16 selected_colony_colonist_experience(i16 i) {
    // Experience is stored for colonists inside the colony alone, so units on the tile report 0.
    if (i >= selected_colony_population()) return 0;
    const u8 b = ds_read8(colonist_byte(COLONY_COLONIST_EXPERIENCE, static_cast<i16>(i / 2)));
    // Two colonists share a byte, the even number in the low half and the odd one in the high
    // half. Colonist 5 is the high half of byte 2.
    return (i & 1) ? b >> 4 : b & 0x0F;
}

i16 selected_colony_colonist_experience_level(i16 i) {
    const i16 e = call_selected_colony_colonist_experience(i);
    // Experience 0-3 gives level 0, 4-7 level 1, 8-14 level 2, and the full value 15 level 3.
    if (e == 15) return 3;
    if (e > 7) return 2;
    return e > 3 ? 1 : 0;
}

i16 selected_colony_count_job(i16 job) {
    i16 n = 0;
    // Units on the tile are left out, whatever their role.
    for (i16 i = 0; i < selected_colony_population(); ++i)
        n += ds_read8(colonist_byte(COLONY_COLONIST_JOB, i)) == job;
    return n;
}

i16 selected_colony_count_specialty(i16 s) {
    i16 n = 0;
    for (i16 i = 0; i < selected_colony_population(); ++i)
        n += ds_read8(colonist_byte(COLONY_COLONIST_SPECIALTY, i)) == s;
    return n;
}

i16 selected_colony_count_experts_at_their_job() {
    i16 n = 0;
    for (i16 i = 0; i < selected_colony_population(); ++i) {
        const u8 s = ds_read8(colonist_byte(COLONY_COLONIST_SPECIALTY, i));
        // Specialties from JOB_COLONIST upwards do not count, since they are no trade practised
        // inside the colony.
        n += s < JOB_COLONIST && s == ds_read8(colonist_byte(COLONY_COLONIST_JOB, i));
    }
    return n;
}

i16 selected_colony_nth_colonist_with_job(i16 job, i16 n) {
    for (i16 i = 0; i < selected_colony_population(); ++i) {
        // n counts from 0 and drops on matches alone, because && skips the decrement for other
        // jobs.
        if (ds_read8(colonist_byte(COLONY_COLONIST_JOB, i)) == job && n-- == 0) return i;
    }
    return -1;
}

i16 selected_colony_tile_colonist(i16 n) {
    // The walk is capped at UNIT_WALK_MAX steps so that a looping chain of unit links still ends.
    for (i16 u = first_unit_on_tile(), walked = 0; u >= 0 && walked < UNIT_WALK_MAX;
         u = colony_needs.unit_next_on_tile(u), ++walked) {
        if (unit_type_job(unit_type(static_cast<u16>(u))) >= 0 && n-- == 0) return u;
    }
    return -1;
}

i16 selected_colony_tile_colonist_number(i16 unit) {
    i16 k = 0;
    for (i16 u = first_unit_on_tile(), walked = 0; u >= 0 && walked < UNIT_WALK_MAX;
         u = colony_needs.unit_next_on_tile(u), ++walked) {
        // Units without a job take no number. This has to be the same test as in
        // selected_colony_tile_colonist, since the two functions are each other's inverse.
        if (unit_type_job(unit_type(static_cast<u16>(u))) < 0) continue;
        // With 5 colonists inside, the second tile colonist has k = 1 and gets number 6.
        if (u == unit) return static_cast<i16>(selected_colony_population() + k);
        ++k;
    }
    return -1;
}

i16 selected_colony_count_carriers() {
    i16 n = 0;
    // Carriers are looked up from the map's stack instead of the stored head, so this works
    // without a preceding count of the tile.
    for (i16 u = colony_needs.unit_stack_at(selected_colony_x(), selected_colony_y()), walked = 0;
         u >= 0 && walked < UNIT_WALK_MAX; u = colony_needs.unit_next_on_tile(u), ++walked)
        n += unit_type_record_holds(unit_type(static_cast<u16>(u))) != 0;
    return n;
}

i16 selected_colony_nth_carrier(i16 n) {
    for (i16 u = colony_needs.unit_stack_at(selected_colony_x(), selected_colony_y()), walked = 0;
         u >= 0 && walked < UNIT_WALK_MAX; u = colony_needs.unit_next_on_tile(u), ++walked) {
        // Numbers carriers from 0 in stack order, with the same test for holds as the count above,
        // so n below that count finds a unit.
        if (unit_type_record_holds(unit_type(static_cast<u16>(u))) != 0 && n-- == 0) return u;
    }
    return -1;
}

i16 selected_colony_job_change_kind(i16 i, i16 job) {
    // The four kinds are 0 a new job inside, 1 a new role for a unit on the tile, 2 a colonist
    // leaving to become a unit, and 3 a unit joining the colony.
    if (i < selected_colony_population()) return job < JOB_COLONIST ? 0 : 2;
    return job < JOB_COLONIST ? 3 : 1;
}

i16 selected_colony_colonist_icon(i16 i) {
    const i16 job = call_selected_colony_colonist_job(i);
    const i16 specialty = call_selected_colony_colonist_specialty(i);
    if (job > JOB_COLONIST) {
        if (job == JOB_SOLDIER || job == JOB_DRAGOON) {
            const i16 unit = call_selected_colony_tile_colonist(
                static_cast<i16>(i - selected_colony_population()));
            if (unit >= 0) {
                const u8 type = unit_type(static_cast<u16>(unit));
                // Continental troops show the icon of their unit type, whatever their specialty;
                // the job alone could not tell them from ordinary soldiers and dragoons.
                if (type == UNIT_TYPE_CONTINENTAL_ARMY || type == UNIT_TYPE_CONTINENTAL_CAVALRY)
                    return unit_type_record_icon(type);
            }
        }
        // A veteran soldier also counts as an expert when mounted, since dragoon specialties are
        // stored as soldier.
        if (specialty == job || (specialty == JOB_SOLDIER && job == JOB_DRAGOON))
            return static_cast<i16>(ICON_FIRST_EXPERT + job);
        return static_cast<i16>(ICON_FIRST_NON_EXPERT + job);
    }
    return static_cast<i16>(
        call_specialty_icon(static_cast<u16>(call_specialty_or_free_colonist(specialty))));
}

// ---- commands ----

void selected_colony_set_colonist_specialty(i16 i, i16 s) {
    if (s == JOB_DRAGOON) s = JOB_SOLDIER; // a veteran dragoon is kept as a veteran soldier
    const i16 population = selected_colony_population();
    if (i < population) {
        ds_write8(colonist_byte(COLONY_COLONIST_SPECIALTY, i), static_cast<u8>(s));
        return;
    }
    const i16 unit = call_selected_colony_tile_colonist(static_cast<i16>(i - population));
    // A number with no unit behind it is ignored.
    if (unit >= 0) unit_set_specialty(static_cast<u16>(unit), static_cast<u8>(s));
}

void selected_colony_set_colonist_experience(i16 i, i16 v) {
    if (i >= selected_colony_population()) return;
    // Values above 14 are stored as 15, the most a half byte holds: 20 becomes 15 and does not
    // wrap to 4.
    const u8 value = static_cast<u8>(v > 14 ? 15 : v & 0x0F);
    const u16 at = colonist_byte(COLONY_COLONIST_EXPERIENCE, static_cast<i16>(i / 2));
    const u8 b = ds_read8(at);
    // The other half of the byte belongs to the neighbouring colonist and has to be preserved.
    ds_write8(at, (i & 1) ? static_cast<u8>((b & 0x0F) | (value << 4))
                          : static_cast<u8>((b & 0xF0) | value));
}

// Rebuilds the tile's figures in one walk: the stack head, the joinable units, all units and those
// without holds. The tile queries and the stockade's worker count rely on these words, so every
// job change that adds, alters or removes a unit ends by calling it.
void selected_colony_count_tile_units() {
    const i16 first = colony_needs.unit_stack_at(selected_colony_x(), selected_colony_y());
    ds_write16(COLONY_TILE_FIRST_UNIT, static_cast<u16>(first));
    i16 joinable = 0;
    i16 all = 0;
    i16 holdless = 0;
    for (i16 u = first, walked = 0; u >= 0 && walked < UNIT_WALK_MAX;
         u = colony_needs.unit_next_on_tile(u), ++walked) {
        joinable += colony_needs.unit_can_join_colony(u) != 0;
        ++all;
        holdless += unit_type_record_holds(unit_type(static_cast<u16>(u))) == 0;
    }
    // The stored number of joinable units stops at 50, while the other two totals are kept in
    // full.
    ds_write16(COLONY_TILE_JOINABLE,
               static_cast<u16>(joinable < JOINABLE_MAX ? joinable : JOINABLE_MAX));
    ds_write16(COLONY_TILE_UNITS, static_cast<u16>(all));
    ds_write16(COLONY_TILE_HOLDLESS, static_cast<u16>(holdless));
    // The screen's unit index must stay below the number of units without holds, so it returns to
    // 0 when that number shrinks to it or below. With no such units the index is left as it is.
    if (holdless != 0 && static_cast<i16>(ds_read16(COLONY_SCREEN_UNIT_INDEX)) >= holdless)
        ds_write16(COLONY_SCREEN_UNIT_INDEX, 0);
}

// The module's own queries and the experience's reset are asked without their call wrappers:
// the result in AX replaces what they left, and they write nothing else.
i16 selected_colony_set_colonist_job(i16 i, i16 job) {
    // Population and kind are taken before any change, because joining and leaving both shift the
    // boundary between colonists and tile units.
    const i16 population = selected_colony_population();
    const i16 kind = selected_colony_job_change_kind(i, job);
    const i16 unit =
        i < population ? -1 : call_selected_colony_tile_colonist(static_cast<i16>(i - population));
    // Refusals change nothing: a unit that is not on the tile, a join to a full colony, and a
    // colonist leaving while the unit table is full (the game would still take the new role's
    // equipment from the stock, or put the joining unit's equipment into it).
    if ((kind == 1 || kind == 3) && unit < 0) return i;
    if (kind == 3 && population >= POPULATION_MAX) return i;
    if (kind == 2 && game_header_unit_count() >= static_cast<i16>(UNIT_MAX)) return i;

    const i16 old = selected_colony_colonist_job(i);
    i16 goods[2];
    for (i16 g = 0, n = equipment_of(old, goods); g < n; ++g) {
        // A pioneer hands back the tools it still carries, other roles a full 50 of each good.
        const i16 back =
            goods[g] == GOOD_TOOLS ? unit_tools(static_cast<u16>(unit)) : EQUIPMENT_AMOUNT;
        selected_colony_set_stock(static_cast<u16>(goods[g]),
                                  static_cast<i16>(selected_colony_stock(goods[g]) + back));
    }
    // Worked out after the old equipment is back in stock, so a pioneer can reuse its own tools.
    // Tools go out in steps of 20: a stock of 90 gives 80, and 130 is rounded to 120 and then
    // capped at 100.
    i16 tools = static_cast<i16>(selected_colony_stock(GOOD_TOOLS) / PIONEER_TOOLS_STEP *
                                 PIONEER_TOOLS_STEP);
    if (tools > PIONEER_TOOLS_MAX) tools = PIONEER_TOOLS_MAX;

    i16 created = -1;
    if (kind == 2) {
        // The unit is made before the colonist is taken out, so that a failed creation loses
        // nobody.
        created = colony_needs.unit_create(call_job_unit_type(job), selected_colony_nation(),
                                           selected_colony_x(), selected_colony_y());
        if (created < 0) return i; // nothing has changed yet
    }
    // A change of job loses the experience gathered so far. For a unit on the tile the call does
    // nothing, as units have none stored.
    if (old != job) selected_colony_set_colonist_experience(i, 0);

    i16 result = i;
    switch (kind) {
    case 0: ds_write8(colonist_byte(COLONY_COLONIST_JOB, i), static_cast<u8>(job)); break;
    case 2: {
        const u16 u = static_cast<u16>(created);
        colony_needs.unit_use_up_moves(created);
        // The specialty must be copied before the removal below, after which number i belongs to
        // the next colonist.
        unit_set_specialty(u, static_cast<u8>(call_selected_colony_colonist_specialty(i)));
        if (job == JOB_PIONEER) unit_set_tools(u, static_cast<u8>(tools));
        call_selected_colony_remove_colonist(i);
        call_selected_colony_count_tile_units();
        // The population has already dropped, so this is the first number on the tile: leaving a
        // colony of 5 returns 4.
        result = selected_colony_population();
        break;
    }
    case 1: {
        const u16 u = static_cast<u16>(unit);
        // The unit keeps its record and its number i; its type changes, its old orders end and its
        // moves are used up.
        unit_set_type(u, static_cast<u8>(call_job_unit_type(job)));
        unit_set_orders(u, UNIT_ORDERS_NONE);
        if (job == JOB_PIONEER) unit_set_tools(u, static_cast<u8>(tools));
        colony_needs.unit_use_up_moves(unit);
        call_selected_colony_count_tile_units();
        break;
    }
    case 3: {
        // Each colonist adds 100 to the divisor, and selected_colony_remove_colonist takes the
        // same 100 off again.
        selected_colony_set_liberty_divisor(selected_colony_liberty_divisor() + 100);
        const i16 n = population;
        // The population must rise first: number n then counts as a colonist inside, so the nested
        // job call takes the plain kind 0 path and the specialty goes into the colony record.
        selected_colony_set_population(static_cast<i16>(n + 1));
        call_selected_colony_set_colonist_job(n, job);
        call_selected_colony_set_colonist_specialty(n, unit_specialty(static_cast<u16>(unit)));
        // Deleted last, since the specialty was still being read from the unit on the line before.
        colony_needs.unit_delete(unit);
        // With founding father 9 a colony that reaches 3 colonists gets its stockade at once,
        // unless the job menu is open.
        if (selected_colony_population() >= 3 && ds_read16(COLONY_JOB_MENU_OPEN) == 0 &&
            colony_needs.nation_has_founding_father(selected_colony_nation(), FATHER_STOCKADE))
            call_selected_colony_set_building(BUILDING_STOCKADE, 1);
        call_selected_colony_count_tile_units();
        result = n;
        break;
    }
    default: break;
    }

    // The new role's goods leave the stock here, tools in the amount given to the pioneer.
    // Shortages are not refused: with 30 muskets in stock a soldier leaves 0, so callers that care
    // ask selected_colony_job_availability beforehand.
    for (i16 g = 0, n = equipment_of(job, goods); g < n; ++g) {
        const i16 taken = goods[g] == GOOD_TOOLS ? tools : EQUIPMENT_AMOUNT;
        i16 left = static_cast<i16>(selected_colony_stock(goods[g]) - taken);
        if (left < 1) left = 0;
        selected_colony_set_stock(static_cast<u16>(goods[g]), left);
    }
    // Raised when the last colonist has left. Nothing here lowers the flag again.
    if (selected_colony_population() == 0) ds_write16(COLONY_EMPTIED, 1);
    return result;
}

void selected_colony_remove_colonist(i16 i) {
    const i16 population = selected_colony_population();
    // Closes the gap by moving each later colonist down one place; for the last colonist there is
    // nothing to move.
    for (i16 j = i; j <= population - 2; ++j) {
        const i16 next = static_cast<i16>(j + 1);
        ds_write8(colonist_byte(COLONY_COLONIST_JOB, j),
                  ds_read8(colonist_byte(COLONY_COLONIST_JOB, next)));
        ds_write8(colonist_byte(COLONY_COLONIST_SPECIALTY, j),
                  ds_read8(colonist_byte(COLONY_COLONIST_SPECIALTY, next)));
        // Experience goes through its getter and setter because two colonists share a byte, so a
        // plain byte copy would mix up neighbours.
        call_selected_colony_set_colonist_experience(
            j, call_selected_colony_colonist_experience(next));
    }
    for (u16 t = 0; t < COLONY_TILE_WORKERS; ++t) {
        const u16 at = selected_colony_field(static_cast<u16>(COLONY_TILE_WORKER + t));
        const i8 worker = static_cast<i8>(ds_read8(at));
        // Tile workers are colonist numbers and must follow the shift. When colonist 2 goes, a
        // tile worked by 2 becomes FFh, unworked, and one worked by 5 now names 4.
        if (worker == i)
            ds_write8(at, 0xFF);
        else if (worker > i)
            ds_write8(at, static_cast<u8>(worker - 1));
    }
    // Lowered only after the shift: the experience getter answers 0 for numbers at or past the
    // population, so lowering it earlier would wipe the last colonist's experience.
    selected_colony_set_population(static_cast<i16>(population - 1));
    selected_colony_set_liberty_divisor(selected_colony_liberty_divisor() - 100);
}

// ---- specialties and jobs ----

i16 specialty_is_expert(i16 s) {
    // Soldiers and other roles with a specialty of their own count as experts; the free colonist,
    // 25, 26, converts and "none" do not.
    return !(s == JOB_COLONIST || s == 25 || s == 26 || s == SPECIALTY_CONVERT ||
             s == SPECIALTY_NONE);
}

i16 specialty_or_free_colonist(i16 s) {
    // "None" and the free colonist are the same person to the icon tables, so they are merged
    // before the lookup.
    return s == SPECIALTY_NONE ? JOB_COLONIST : s;
}

i16 specialty_after_promotion(i16 s) {
    // Promotion climbs 26, 25, none, then soldier; other specialties also lead to soldier. A
    // soldier yields -1 once the independence flag is set and otherwise stays a soldier, and a
    // convert does not advance.
    switch (s) {
    case SPECIALTY_CONVERT: return SPECIALTY_CONVERT;
    case 25: return SPECIALTY_NONE;
    case 26: return 25;
    case JOB_SOLDIER:
        return (game_header_state_flags() & STATE_FLAG_INDEPENDENCE) ? -1 : JOB_SOLDIER;
    default: return JOB_SOLDIER;
    }
}

u16 specialty_icon(u16 s) {
    // Specialties in this range have their icons in a table. The dragoon is excepted and, like the
    // trades below the range, follows the expert icons in order: specialty 5 gives 82 + 5 = 87.
    if (s >= JOB_COLONIST && s <= SPECIALTY_NONE && s != JOB_DRAGOON)
        return ds_read8(static_cast<u16>(SPECIALTY_ICONS + s - JOB_COLONIST));
    return static_cast<u16>(s + ICON_FIRST_EXPERT);
}

// Row 19 names 28 (none) and every specialty past the job table.
u16 job_name(i16 s) {
    return job_worker_name(job_row_of_specialty(s));
}

u16 expert_name(i16 s) {
    return job_experts_name(job_row_of_specialty(s));
}

i16 job_equipment_cargoes(u16 out, i16 job) {
    i16 goods[2];
    const i16 n = equipment_of(job, goods);
    // The caller must provide room for two words at DS:out; a dragoon fills both, muskets first
    // and then horses.
    for (i16 g = 0; g < n; ++g)
        ds_write16(static_cast<u16>(out + 2 * g), static_cast<u16>(goods[g]));
    return n;
}

i16 job_unit_type(i16 job) {
    // Signed, so an FFh entry reads as -1. The job is not range-checked and must lie within the
    // table.
    return static_cast<i8>(ds_read8(static_cast<u16>(JOB_UNIT_TYPES + job)));
}
