// Text building: each text_append_* member appends one piece (a word, a number, a name from
// the string table, a place) at the end of a NUL-terminated string in DOS memory and returns
// that string. "{" and "}" mark highlighted text. No length is tested: the callers' buffers
// (the message slots) are large enough for their texts.
//
// Name indices (string-table indices, filled by the names tables, names.h):
//   8D42h + 2p  country of power p          838Ch + 2n  home port of nation n
//   2F74h + 16t terrain record t, +0 name   2DB0h       the word after a forested terrain
//   2E0Ah       a negative terrain type      2E02h       the word before country 3's name
//   2E32h       the place off the map        8EA2h + 8s  job record s, +0 worker's name
//   2E3Ch, 2DC2h two special unit names
// Records of other modules read here: a nation's gold, a unit's type and specialty, a colony's
// name and the selected colony's index, the map's width and height.
#pragma once

#include "colony_record.h"
#include "machine.h"
#include "map_layers.h"
#include "names.h"
#include "nation_record.h"
#include "unit.h"

constexpr u16 NAMES_NEGATIVE_TERRAIN = 0x2E0A;
constexpr u16 NAMES_COUNTRY3_PREFIX = 0x2E02;
constexpr u16 NAMES_OFF_MAP = 0x2E32;
constexpr u16 NAMES_SPECIAL_UNIT_A = 0x2E3C;
constexpr u16 NAMES_SPECIAL_UNIT_B = 0x2DC2;

u16 text_append_close_parenthesis(u16 s);
u16 text_append_open_parenthesis(u16 s);
u16 text_append_colon(u16 s);
u16 text_append_comma(u16 s);
u16 text_append_full_stop(u16 s);
u16 text_append_highlight_on(u16 s);
u16 text_append_highlight_off(u16 s);
u16 text_append_minus(u16 s);
u16 text_append_plus(u16 s);
u16 text_append_percent(u16 s);
u16 text_append_times(u16 s);
u16 text_append_space(u16 s);
u16 text_append_spaces(u16 s, u16 n);
far_pointer text_append_number(far_pointer s, u16 v);
far_pointer text_append_long_number(far_pointer s, u32 v);
far_pointer text_append_gold(far_pointer s, u32 v);
far_pointer text_append_binary_byte(far_pointer s, u16 v);
u16 text_append_table_string(u16 s, u16 n);
u16 text_append_highlighted_table_string(u16 s, u16 n);
u16 text_append_terrain_name(u16 s, u16 t);
u16 text_append_country_name(u16 p, u16 capital, u16 s);
u16 text_append_nation_gold(u16 p, u16 s);
u16 text_append_tile_location(u16 s, u16 x, u16 y, u16 nation, u16 flag);
u16 text_append_unit_specialty(u16 s, u16 u, u16 flag);
