// The path finder's near level: a best-first search over the 16 x 16 tiles around a target,
// which gives the first step from a start within 7 tiles of it and the path's cost, and the
// work area that every path search shares (so searches never nest).
//
// path_search_area (data segment):
//   DS:A14Ch  i16        target y of the local search (a cell row for the coarse functions)
//   DS:A14Eh  i16        target x (or a cell column)
//   DS:A162h  u8[270]    coarse distances, index column x 18 + row (0 unvisited)
//   DS:A270h  u8[256]    local cost grid: tile (x, y) at (x - tx + 8) x 16 + (y - ty + 8);
//                        the target holds 1, 0 = no cost yet; costs wrap at 256
//   DS:A370h  i16        the local search's limit, then the cost found for the start
//   DS:A372h  u8[256]    queue of x coordinates (or cell columns)
//   DS:A472h  u8[256]    queue of y coordinates (or cell rows)
//   DS:A572h  i16        the start's cell column of the last coarse search
//   DS:A574h  i16        the start's cell row
//   DS:2D16h  u16        queue tail (next free entry; wraps at 256)
//   DS:2D18h  u16        queue head (next entry to take)
//   DS:2D1Ah  i16        target x of the last search that built the cost grid
//   DS:2D1Ch  i16        target y of that search
//   DS:1DD2h  i16        type of the searching unit (13-18 ships)
//   DS:1DD4h  i16        step mode: nonzero, every step of the expansion costs 1
//   DS:1DD6h  i16        searching nation, -1 none
//   DS:1DF2h  i16        nonzero forces the local search's debug display
//   DS:1DF4h  i16        nonzero forces the coarse search's debug display
//   DS:1DCAh  8 bytes    the screen's surface record for the debug line (200 x 320 at A000h)
//   DS:1DF6h  text       the local debug line's format
#pragma once

#include "game_header.h"
#include "machine.h"
#include "unit.h"

constexpr u16 PATH_TARGET_Y = 0xA14C;
constexpr u16 PATH_TARGET_X = 0xA14E;
constexpr u16 PATH_COARSE_DISTANCES = 0xA162;
constexpr u16 PATH_COST_GRID = 0xA270;
constexpr u16 PATH_FOUND_COST = 0xA370;
constexpr u16 PATH_QUEUE_X = 0xA372;
constexpr u16 PATH_QUEUE_Y = 0xA472;
constexpr u16 PATH_START_CELL_X = 0xA572;
constexpr u16 PATH_START_CELL_Y = 0xA574;
constexpr u16 PATH_QUEUE_TAIL = 0x2D16;
constexpr u16 PATH_QUEUE_HEAD = 0x2D18;
constexpr u16 PATH_GRID_TARGET_X = 0x2D1A;
constexpr u16 PATH_GRID_TARGET_Y = 0x2D1C;
constexpr u16 PATH_UNIT_TYPE = 0x1DD2;
constexpr u16 PATH_STEP_MODE = 0x1DD4;
constexpr u16 PATH_NATION = 0x1DD6;
constexpr u16 PATH_FORCE_LOCAL_DEBUG = 0x1DF2;
constexpr u16 PATH_FORCE_COARSE_DEBUG = 0x1DF4;
constexpr u16 PATH_SCREEN_SURFACE = 0x1DCA;
constexpr u16 PATH_TEXT_LOCAL_DEBUG = 0x1DF6;

constexpr u16 PATH_GRID_SIDE = 16;
constexpr i16 PATH_REACH = 7;
constexpr u16 PATH_LAST_QUEUE_TAKE = 224;

// Debug switches and the game header's words the displays read.
constexpr u16 DEBUG_DETAILS = 0x0894;
constexpr u8 DEBUG_CLOSE_MOVES = 0x10;
constexpr u8 DEBUG_FAR_MOVES = 0x20;
constexpr u8 DEBUG_ALL_MOVES = 0x40;
constexpr u16 MAP_VIEW_CENTRE_X = 0x017C;
constexpr u16 MAP_VIEW_CENTRE_Y = 0x017E;
constexpr u16 MAP_ZOOM = 0x0184;

inline i16 path_target_x() {
    return static_cast<i16>(ds_read16(PATH_TARGET_X));
}
inline i16 path_target_y() {
    return static_cast<i16>(ds_read16(PATH_TARGET_Y));
}
inline void path_set_target(i16 x, i16 y) {
    ds_write16(PATH_TARGET_X, static_cast<u16>(x));
    ds_write16(PATH_TARGET_Y, static_cast<u16>(y));
}
inline i16 path_nation() {
    return static_cast<i16>(ds_read16(PATH_NATION));
}
inline bool path_type_is_ship(u16 type) {
    return type >= UNIT_FIRST_SHIP && type <= UNIT_LAST_SHIP;
}

// Whether a search's debug display runs: forced by its word, or its detail switched on while
// the whole map is shown or the nation is the one viewed.
inline bool path_debug_wanted(u8 detail, u16 force, i16 nation) {
    if (ds_read16(force)) return true;
    if (!(ds_read8(DEBUG_DETAILS) & detail)) return false;
    return game_header_reveal_all() != 0 || nation == game_header_viewing_nation();
}

u16 path_local_search(i16 x, i16 y, i16 limit);
u16 path_local_distance(i16 x1, i16 y1, i16 x2, i16 limit, u16 sea, i16 y2);
u16 direction_from_delta(i16 dx, i16 dy);
u16 path_tile_passable(i16 x, i16 y, u16 ship, i16 start_x, i16 start_y, u16 type_out);
u16 path_tile_not_hostile(i16 x, i16 y, u16 cost, u16 nation_out);
void path_debug_draw_number(u16 text);
u16 path_debug_wait_key(u16 again);
