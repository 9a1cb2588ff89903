// A colony's buildings (42 bits of its record), their families and levels, the town hall and
// the population limit, the jobs of buildings, and the production codes: what a colony builds
// (0-41 a building, 42-48 the unit types 11-17), its cost and name, and which codes a colony may
// take up.
//
// Data segment tables (the initial image):
//   DS:02CAh + b     i8   job of building b, -1 none
//   DS:02F4h + job   i8   first building of the job's family (jobs 0-18), -1 none
//   DS:00FCh + 2 l   i16  population limit by town hall level 0-3 (32 above)
#pragma once

#include "machine.h"

constexpr u16 BUILDING_JOBS = 0x02CA;
constexpr u16 JOB_BUILDINGS = 0x02F4;
constexpr u16 POPULATION_LIMITS = 0x00FC;
constexpr u16 BUILDING_SCREEN_ENTRIES = 0x8E92;   // u8 per slot
constexpr u16 BUILDING_SCREEN_BUILDINGS = 0x8E82; // u8 per entry
constexpr u16 BUILDING_COUNT = 42;
constexpr i16 PRODUCTION_CODES = 49;

// ---- buildings: queries ----
u16 colony_has_building(i16 c, i16 b);
u16 current_colony_has_building(i16 b);
i16 colony_building_level(i16 c, i16 b);
i16 selected_colony_building_level(i16 b);
i16 selected_colony_highest_level(i16 b);
i16 building_base_level(i16 b);
i16 building_top_level(i16 b);
i16 selected_colony_building_family_slot(i16 b);
i16 selected_colony_building_slot(i16 b);
i16 selected_colony_town_hall_level();
i16 selected_colony_population_limit();
i16 building_job(i16 b);
i16 job_building(i16 job);
i16 job_building_kind(i16 job);
i16 selected_colony_building_workers(i16 b);
// -2 the colonist at DS:8D7Ch may take the job, -1 only its equipment is missing, 0 not.
i16 selected_colony_job_availability(i16 job);

// ---- buildings: commands ----
// Sets or clears bit b; returns the mask, or its complement when clearing.
u16 selected_colony_set_building(i16 b, i16 on);

// ---- production codes ----
// 0 nothing, 1 a building, 2 a unit type; the index goes to DS:index_out when it is not 0.
i16 production_decode(i16 code, u16 index_out);
// The hammers; the tools go to DS:tools_out when it is not 0.
i16 production_cost(i16 code, u16 tools_out);
far_pointer production_name(i16 code);
i16 selected_colony_unit_production_code(i16 t);
i16 selected_colony_can_build(i16 code);
i16 selected_colony_count_buildable();
i16 selected_colony_nth_buildable(i16 n);
