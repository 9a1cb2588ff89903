// Missions: a missionary founds its power's mission in a village without one, or denounces
// another power's mission and either takes it over or is slain. The missionary is used up.
// The mission byte (village +5): 255 none; else bits 0-3 the power, bit 4 a strong mission.
#pragma once

#include "machine.h"

constexpr u8 MISSION_STRONG = 0x10;
constexpr u8 MISSION_SPECIALTY_JESUIT = 24;

// ---- commands ----
// Founds the power's mission in the selected village and deletes the unit.
void unit_establish_mission(i16 unit, i16 nation, i16 tribe);
// Denounces the selected village's mission of another power; deletes the unit.
void unit_denounce_heresy(i16 unit, i16 nation, i16 tribe);
