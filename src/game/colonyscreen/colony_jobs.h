// Colonists' jobs on the colony screen: the job menu, which tries the colonist in every job
// through the colony model to show what each would make and puts everything back before the
// choice is carried out; and the approval that every job change of the selected colony goes
// through (also a unit joining from the map): the rules' refusals with their messages, the
// question before the last colonist leaves, and the native land claim of a chosen cell, which
// the tribe gives up, sells or loses.
#pragma once

#include "machine.h"

// ---- queries ----
i16 selected_colony_foreign_threat(u16 nation_out, u16 own_out, u16 foreign_out);
i16 selected_colony_job_change_problem(i16 colonist, i16 job);

// ---- commands ----
i16 selected_colony_approve_job_change(i16 colonist, i16 job);
void colony_screen_colonist_job_menu();

// The cell chosen for the coming job change (colony_screen_set_job_tile).
constexpr u16 CS_JOB_TILE_CHOSEN = 0x0BB8;
constexpr u16 CS_JOB_TILE_X = 0x9CCE;
constexpr u16 CS_JOB_TILE_Y = 0x9CD0;
constexpr u16 CS_NATIVE_CLAIMS = 0x8D9E; // i8 per cell, 5 x column + row

// Problem codes of a job change.
constexpr i16 CS_PROBLEM_NONE = 0;
constexpr i16 CS_PROBLEM_ABANDON = 3;
constexpr i16 CS_PROBLEM_FULL = 4;
constexpr i16 CS_PROBLEM_UNIVERSITY_FULL = 7;
constexpr i16 CS_PROBLEM_COLLEGE_FULL = 8;
constexpr i16 CS_PROBLEM_SCHOOL_FULL = 9;
constexpr i16 CS_PROBLEM_NO_DOCKS = 13;
constexpr i16 CS_PROBLEM_NOT_TEACHER = 16;
constexpr i16 CS_PROBLEM_NEED_COLLEGE = 17;
constexpr i16 CS_PROBLEM_NEED_UNIVERSITY = 18;
constexpr i16 CS_PROBLEM_SIEGE = 20;
constexpr i16 CS_PROBLEM_KEEP_STOCKADE = 21;
constexpr i16 CS_PROBLEM_MORE_THAN_THREE = 22;

// Section names (chosen places of the data segment).
constexpr u16 CS_SECTION_LOBOTOMIZE = 0x143F;
constexpr u16 CS_SECTION_ABANDON = 0x144A;
constexpr u16 CS_SECTION_ABANDON2 = 0x1452;
constexpr u16 CS_SECTION_FULL = 0x145B;
constexpr u16 CS_SECTION_NODOCKS = 0x1460;
constexpr u16 CS_SECTION_SIEGE = 0x1468;
constexpr u16 CS_SECTION_KEEPSTOCKADE = 0x146E;
constexpr u16 CS_SECTION_NOTEACHER = 0x147B;
constexpr u16 CS_SECTION_COLLEGE2 = 0x1995;
constexpr u16 CS_SECTION_SCHOOL1 = 0x199E;
constexpr u16 CS_SECTION_NEEDCOLLEGE = 0x19A6;
constexpr u16 CS_SECTION_UNIV3 = 0x19B2;
constexpr u16 CS_SECTION_MORETHANTHREE = 0x19B8;
constexpr u16 CS_SECTION_NEEDUNIVERSITY = 0x19C6;
constexpr u16 CS_SECTION_INDIANLAND = 0x19D5;
constexpr u16 CS_SECTION_INDIANBRIBE = 0x19E0;
constexpr u16 CS_SECTION_TUTORIAL7 = 0x19EC;
