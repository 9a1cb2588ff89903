// A colony's colonists: their jobs, specialties and experience, the units on the colony's tile
// that count as its colonists (numbered after the population), job changes that turn colonists
// into units and back, and the specialty and job tables.
//
// Data segment tables (the initial image):
//   DS:030Eh + type  i8  job of a unit type (19-24), negative: it cannot join a colony
//   DS:02F5h + job   i8  unit type of an outside role (jobs 19-24)
//   DS:00F2h + s-19  u8  picture of specialty s, 19-28
#pragma once

#include "machine.h"

constexpr u16 UNIT_TYPE_JOBS = 0x030E;
constexpr u16 JOB_UNIT_TYPES = 0x02F5;
constexpr u16 SPECIALTY_ICONS = 0x00F2;

constexpr i16 JOB_FARMER = 0;
constexpr i16 JOB_FISHERMAN = 8;
constexpr i16 JOB_CARPENTER = 13;
constexpr i16 JOB_STATESMAN = 17;
constexpr i16 JOB_TEACHER = 18;
constexpr i16 JOB_COLONIST = 19;
constexpr i16 JOB_PIONEER = 20;
constexpr i16 JOB_SOLDIER = 21;
constexpr i16 JOB_SCOUT = 22;
constexpr i16 JOB_DRAGOON = 23;
constexpr i16 JOB_MISSIONARY = 24;
constexpr i16 SPECIALTY_CONVERT = 27;
constexpr i16 SPECIALTY_NONE = 28;
constexpr u16 GOOD_HORSES = 8;
constexpr u16 GOOD_TOOLS = 14;
constexpr u16 GOOD_MUSKETS = 15;

// ---- the selected colony's colonists: queries ----
i16 selected_colony_colonist_job(i16 i);
i16 selected_colony_colonist_specialty(i16 i);
i16 selected_colony_colonist_experience(i16 i);
i16 selected_colony_colonist_experience_level(i16 i);
i16 selected_colony_count_job(i16 job);
i16 selected_colony_count_specialty(i16 s);
i16 selected_colony_count_experts_at_their_job();
i16 selected_colony_nth_colonist_with_job(i16 job, i16 n);
// The n-th unit on the tile that can join, -1 none.
i16 selected_colony_tile_colonist(i16 n);
// Unit u's colonist number, -1 when it is no joinable unit of the tile.
i16 selected_colony_tile_colonist_number(i16 u);
i16 selected_colony_count_carriers();
i16 selected_colony_nth_carrier(i16 n);
// 0 inside to inside, 2 a colonist leaves, 3 a unit joins, 1 a unit changes role.
i16 selected_colony_job_change_kind(i16 i, i16 job);
i16 selected_colony_colonist_icon(i16 i);

// ---- the selected colony's colonists: commands ----
void selected_colony_set_colonist_specialty(i16 i, i16 s);
void selected_colony_set_colonist_experience(i16 i, i16 v);
// Refreshes the counts of the units on the colony's tile (DS:8D72h-8D78h).
void selected_colony_count_tile_units();
// Gives colonist i the job; returns its number afterwards (i when the change is refused).
i16 selected_colony_set_colonist_job(i16 i, i16 job);
void selected_colony_remove_colonist(i16 i);

// ---- specialties and jobs (no colony needed) ----
i16 specialty_is_expert(i16 s);
i16 specialty_or_free_colonist(i16 s);
i16 specialty_after_promotion(i16 s);
u16 specialty_icon(u16 s);
u16 job_name(i16 s);
u16 expert_name(i16 s);
// Writes the goods of the role's equipment as words at DS:out; returns how many (0-2).
i16 job_equipment_cargoes(u16 out, i16 job);
i16 job_unit_type(i16 job);
