// Where colonies stand: the Build Colony order of the selected unit with its refusals and
// questions, and the advisors' one-time hints for the human player's selected unit, with the
// small tile tests they use (a good first site, next to an own colony, open or forest land).
//
// Read and written: the game header (5380h advice bits 0, 1, 3, 7; 5382h bit 0 independence;
// 5386h bits 4, 6; 5387h bits 3-6: hints already shown), 9298h + n the colonies of nation n,
// 85C8h + 2r the value of land region r, 8DB8h the distance of the last nearest search, 8DBAh
// and 8DBCh the water tile that tile_next_to_water found.
#pragma once

#include "machine.h"

constexpr u16 SITE_REGION_VALUES = 0x85C8;
constexpr u16 SITE_WATER_X = 0x8DBA;
constexpr u16 SITE_WATER_Y = 0x8DBC;
constexpr i16 SITE_COLONIES_IN_GAME = 48;
constexpr u8 SITE_COLONIES_A_NATION = 38;

// GAME.TXT section names (data segment strings).
constexpr u16 SITE_TEXT_TOOMANYCOLONIES = 0x1A4C;
constexpr u16 SITE_TEXT_NOCOLONIESEITHER = 0x1087;
constexpr u16 SITE_TEXT_SEACOLONY = 0x1098;
constexpr u16 SITE_TEXT_TOONEAR = 0x10A2;
constexpr u16 SITE_TEXT_TOOMOUNTAIN = 0x10AA;
constexpr u16 SITE_TEXT_TOONEARBUILD = 0x10B6;
constexpr u16 SITE_TEXT_NOPORT = 0x10C3;
constexpr u16 SITE_TEXT_TUTNOSPACES = 0x10CA;
constexpr u16 SITE_TEXT_TUTNOLUMBER = 0x10D6;
constexpr u16 SITE_TEXT_TUTORIAL1 = 0x10E2;
constexpr u16 SITE_TEXT_TUTORIAL3 = 0x12DA;
constexpr u16 SITE_TEXT_TUTORIAL8 = 0x12E4;
constexpr u16 SITE_TEXT_TUTORIAL9 = 0x12EE;
constexpr u16 SITE_TEXT_TUTORIAL10 = 0x12F8;
constexpr u16 SITE_TEXT_TUTORIAL11 = 0x1303;
constexpr u16 SITE_TEXT_TUTORIAL13 = 0x130E;
constexpr u16 SITE_TEXT_TUTORIAL14 = 0x1319;
constexpr u16 SITE_TEXT_TUTORIAL15 = 0x1324;
constexpr u16 SITE_TEXT_TUTORIAL19 = 0x132F;

void selected_unit_build_colony();
void tutorial_advise_selected_unit();
// 1 after showing the good-site hint for (x, y), else 0.
u16 map_tile_good_colony_site(i16 x, i16 y);
// 1 when the colony nearest to (x, y) is one tile away and nation n's; leaves it selected.
u16 map_tile_next_to_own_colony(i16 x, i16 y, i16 n);
// Open land, or a forest worth clearing late in a colony that has no open land around it.
u16 map_tile_site_terrain_ok(i16 x, i16 y);
// %STRING0 = the name of the unit's type.
void message_set_unit_type_name(i16 unit);
