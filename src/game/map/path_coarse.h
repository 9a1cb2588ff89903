// The path finder's far level and the go-to decision: a breadth-first search over the coarse
// grid's cells picks the next cell toward a distant target, the local search heads for a tile
// of it, and when both fail the unit's neighbours are rated directly.
//
// Uses the work area of path_local.h (the coarse distances, the queues, the start cell words
// DS:A572h/A574h) and the grids of path_regions.h.
//
// Data segment:
//   DS:1E10h  text  the coarse debug line's format
//   DS:1E42h  texts "Two", "Three", "Four", "Five", "Six", "Seven": the go-to's trace words
#pragma once

#include "machine.h"

constexpr u16 PATH_TEXT_COARSE_DEBUG = 0x1E10;
constexpr u16 PATH_TEXT_TRACE_TWO = 0x1E42;
constexpr u16 PATH_TEXT_TRACE_THREE = 0x1E46;
constexpr u16 PATH_TEXT_TRACE_FOUR = 0x1E4C;
constexpr u16 PATH_TEXT_TRACE_FIVE = 0x1E51;
constexpr u16 PATH_TEXT_TRACE_SIX = 0x1E56;
constexpr u16 PATH_TEXT_TRACE_SEVEN = 0x1E5A;

constexpr u8 UNIT_ORDERS_AI_GOTO = 11;
constexpr u8 UNIT_PLAN_STAY = '9';
constexpr i16 FATHER_SHIP_MOVES = 5;

u16 unit_goto_direction(i16 unit);
u16 path_coarse_search(i16 x, i16 y, i16 target_x, i16 target_y);
u16 path_coarse_cell_near_tile(i16 x, i16 y, u16 sea);
u16 path_coarse_cell_find_tile(i16 x, i16 y, u16 x_out, u16 kind, u16 y_out);
u16 path_pick_open_neighbour(i16 unit, i16 x, i16 y, i16 nation, u16 ship, u16 human, i16 goto_x,
                             i16 goto_y);
