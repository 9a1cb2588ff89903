// How a native unit chooses its steps: the planner scores the unit's eight neighbouring tiles
// and its own, picks the best and prepares what the step means (a move, a visit to a colony, an
// attack, or staying to fortify and take up muskets and horses in its village); the move
// carries the step out through the units' common move.
//
// The unit's fields used here: +8 orders (0, 5 fortify, 6 fortified), +9/+10 the go-to target,
// +11 the last direction (0-7, 8 stayed), +4 bit 3 on a visit, +18 the visit stamp (the turn it
// set out on its last visit). The planner's debug display (DS:0894h bit 1) draws every
// candidate's score on the map and waits for a key.
#pragma once

#include "machine.h"

constexpr u16 NATIVE_STAY = 8;
constexpr u16 NATIVE_UNIT_GONE = 0xFFFF; // the planner deleted a unit without a home village
constexpr u16 NATIVE_DEBUG_OPTIONS = 0x0894;
constexpr u16 NATIVE_DEBUG_MOVES = 0x0002;
constexpr u8 UNIT_STATUS_VISIT = 0x08;

// Candidate flags, kept for each candidate and the best one.
constexpr u16 CANDIDATE_FOREIGN_LAND = 0x01;
constexpr u16 CANDIDATE_OCCUPIED = 0x02;
constexpr u16 CANDIDATE_ANGRY_LAND = 0x04;
constexpr u16 CANDIDATE_ATTACK = 0x08;
constexpr u16 CANDIDATE_LOADED_WAGON = 0x10;
constexpr u16 CANDIDATE_HOSTILE = 0x40;
constexpr u16 CANDIDATE_VISIT = 0x80;

u16 native_unit_choose_direction(i16 unit);
void native_unit_move(i16 unit);
