// The names tables: the game's rules and names, read once at start from NAMES.TXT, LABELS.TXT
// and PEDIA.TXT into fixed tables of the data segment (names_load), and the building families
// and Europe purchase rows that follow from two constant tables (buildings_init). Every name is
// a string-table index (text_file.h); the string table is made here with room for 6700 bytes.
//
// terrain_type_record (29 x 16 bytes at DS:2F74h; 0-7 open land, 8-15 forests, 16-23 copies
// of 8-15, 24-28 arctic, ocean, sea lane, mountains, hills):
//   +0 u16 name           +2 u8 moves to enter     +3 u8 defence bonus (x 25%)
//   +4 u8 work to improve +5 u8 worth               +6 u8 best cash value (computed)
//   +7 u8 food  +8 sugar  +9 tobacco  +10 cotton  +11 furs  +12 lumber  +13 ore  +14 silver
//   +15 u8 fish: the nine yields, by the job that works them (farmer ... fisherman)
// unit_type_record (23 x 14 bytes at DS:5230h, unit.h; row 23 is the colony's guns):
//   +0 u16 name   +2 u8 icon   +3 u8 (not set here)   +4 u8 moves in thirds
//   +5 u8 combat strength   +6 u8 attack   +7 u8 holds   +8 u8 room aboard (99: a carrier)
//   +9 u8 price class   +10 u8 tools (x 10)   +11 u8 guns   +12 u8 hull
//   +13 u8 the computer players' uses, bit 7 to bit 0: invading, settling, exploring,
//          attacking, defending, escorting, carrying, at sea
// building_type_record (42 x 12 bytes at DS:8F82h):
//   +0 u16 name   +2 u8 FFh   +3 i8 previous of its family   +4 i8 next of its family
//   +5 u8 size class   +6 u8 screen slot   +7 u8 tools (x 10)   +8 u8 colonists needed
//   +9 u8 upkeep   +10 u16 hammers
// job_record (28 x 8 bytes at DS:8EA2h; a colonist's specialty is a job index):
//   +0 u16 worker's name   +2 u16 experts' name   +4 u8 how hard to learn (4: cannot be
//   taught)   +5 u8 0   +6 i16 an expert's price in Europe (-1: not for sale)
// founding_father_record (25 x 6 bytes at DS:9652h):
//   +0 u16 name   +2 u8 field (0-4)   +3 +4 +5 u8 weights before 1600, 1600-1699, from 1700
// goods_market_table (16 x 9 signed bytes at DS:96FCh), in file order: lowest and highest
//   starting price, floor, ceiling, spread, rise and fall thresholds, drift, trade shift
// europe_purchase_table (6 x 6 bytes at DS:978Ch): +0 u8 0, +1 u8 unit type, +2 u8 count,
//   +3 u8 FFh, +4 u16 price
//
// The other tables (n a power 0-3, t a tribe 0-7), each a run of string-table indices unless
// a byte is named:
//   9800h seasons (2)             2DB0h forest, river, major river, minor river, unexplored
//   930Ch resources (14: the last, the hills' ore deposit, named after the three files)
//   97B2h resource worth (13 bytes: the ore deposit's byte 97BFh stays 0)
//   8D42h country names (4)       0848h nation colours (4 bytes; 084Ch the tribes' 8)
//   8D0Ah nationality             97F0h abbreviations            838Ch home ports
//   9566h + 3n leanings (3 signed bytes: warlike, spreading, settlers; -1 the opposite)
//   97F8h mission names           8394h difficulty titles (5)
//   9602h + 4c emigrant class name, 9604h + 4c its passage price (8 rows)
//   9804h order names (13)        54DEh order letters (13 bytes)
//   932Ah village actions (10)    9340h values (4)  9348h attitudes (5)  9352h adverbs (5)
//   9632h + 6l village level rows {level, settlement, settlements} (5)
//   8D12h + 6t tribe rows {tribe, people, treasure}
//   96E8h founding fathers' fields (6)       97C0h goods names (20)
//   0830h-0835h, 0837h-0839h text colours (0836h is not set here)
//   labels: 96F4h INFO (4), 2DBAh MISC (221), 93DEh ROUTE (9), 9398h CMISC (3),
//           939Eh CTITLE (10), 93B2h CMESSAGE (19), 93D8h EUROLABEL (3)
//   0846h concept count (0-30), 935Ch concept names (room for 30; the CMISC labels follow)
//   8D62h the size class of each of the 15 screen slots (buildings_init)
//   each power's arrival point: nation record +50 x, +51 y (nation_record.h)
//   each power's leader and land names: player record +0 and +24 (game_header.h)
#pragma once

#include "machine.h"
#include "unit.h"

// ---- terrain_type_record ----------------------------------------------------------------------
constexpr u16 NAMES_TERRAIN_RECORDS = 0x2F74;
constexpr u16 NAMES_TERRAIN_RECORD_SIZE = 16;
constexpr u16 TERRAIN_TYPES = 29;
constexpr u16 TERRAIN_NAME = 0;
constexpr u16 TERRAIN_MOVES = 2;
constexpr u16 TERRAIN_DEFENCE = 3;
constexpr u16 TERRAIN_WORK = 4;
constexpr u16 TERRAIN_WORTH = 5;
constexpr u16 TERRAIN_CASH_VALUE = 6;
constexpr u16 TERRAIN_YIELDS = 7; // nine bytes, by job 0-8
constexpr u16 TERRAIN_YIELD_COUNT = 9;
static_assert(TERRAIN_YIELDS + TERRAIN_YIELD_COUNT == NAMES_TERRAIN_RECORD_SIZE);

inline u16 terrain_type_record_at(u16 t) {
    return static_cast<u16>(NAMES_TERRAIN_RECORDS + NAMES_TERRAIN_RECORD_SIZE * t);
}
inline u16 terrain_type_name(u16 t) {
    return ds_read16(terrain_type_record_at(t) + TERRAIN_NAME);
}
inline u8 terrain_type_moves(u16 t) {
    return ds_read8(static_cast<u16>(terrain_type_record_at(t) + TERRAIN_MOVES));
}
inline u8 terrain_type_defence(u16 t) {
    return ds_read8(static_cast<u16>(terrain_type_record_at(t) + TERRAIN_DEFENCE));
}
inline u8 terrain_type_work(u16 t) {
    return ds_read8(static_cast<u16>(terrain_type_record_at(t) + TERRAIN_WORK));
}
inline u8 terrain_type_worth(u16 t) {
    return ds_read8(static_cast<u16>(terrain_type_record_at(t) + TERRAIN_WORTH));
}
inline u8 terrain_type_cash_value(u16 t) {
    return ds_read8(static_cast<u16>(terrain_type_record_at(t) + TERRAIN_CASH_VALUE));
}
// The yield of job 0 (farmer, food) to 8 (fisherman, fish) on the terrain.
inline u8 terrain_type_yield(u16 t, u16 job) {
    return ds_read8(static_cast<u16>(terrain_type_record_at(t) + TERRAIN_YIELDS + job));
}

// ---- unit_type_record (the table's place and row size are unit.h's) ---------------------------
constexpr u16 UNIT_TYPES_NAMED = 23;
constexpr u16 UNIT_TYPE_NAME = 0;
constexpr u16 UNIT_TYPE_ICON = 2;
constexpr u16 UNIT_TYPE_MOVES = 4;
constexpr u16 UNIT_TYPE_COMBAT = 5;
constexpr u16 UNIT_TYPE_ATTACK = 6;
constexpr u16 UNIT_TYPE_HOLDS = 7;
constexpr u16 UNIT_TYPE_ROOM = 8;
constexpr u16 UNIT_TYPE_PRICE_CLASS = 9;
constexpr u16 UNIT_TYPE_TOOLS = 10;
constexpr u16 UNIT_TYPE_GUNS = 11;
constexpr u16 UNIT_TYPE_HULL = 12;
constexpr u16 UNIT_TYPE_USES = 13;
static_assert(UNIT_TYPE_USES + 1 == UNIT_TYPE_RECORD_SIZE);

inline u16 unit_type_record_at(u16 type) {
    return static_cast<u16>(UNIT_TYPE_RECORDS + UNIT_TYPE_RECORD_SIZE * type);
}
inline u16 unit_type_record_name(u16 type) {
    return ds_read16(unit_type_record_at(type) + UNIT_TYPE_NAME);
}
inline u8 unit_type_record_field(u16 type, u16 field) {
    return ds_read8(static_cast<u16>(unit_type_record_at(type) + field));
}
inline u8 unit_type_record_icon(u16 type) {
    return unit_type_record_field(type, UNIT_TYPE_ICON);
}
inline u8 unit_type_record_moves(u16 type) {
    return unit_type_record_field(type, UNIT_TYPE_MOVES);
}
inline u8 unit_type_record_combat(u16 type) {
    return unit_type_record_field(type, UNIT_TYPE_COMBAT);
}
inline u8 unit_type_record_attack(u16 type) {
    return unit_type_record_field(type, UNIT_TYPE_ATTACK);
}
inline u8 unit_type_record_holds(u16 type) {
    return unit_type_record_field(type, UNIT_TYPE_HOLDS);
}
inline u8 unit_type_record_room(u16 type) {
    return unit_type_record_field(type, UNIT_TYPE_ROOM);
}
inline u8 unit_type_record_price_class(u16 type) {
    return unit_type_record_field(type, UNIT_TYPE_PRICE_CLASS);
}
inline u8 unit_type_record_tools(u16 type) {
    return unit_type_record_field(type, UNIT_TYPE_TOOLS);
}
inline u8 unit_type_record_guns(u16 type) {
    return unit_type_record_field(type, UNIT_TYPE_GUNS);
}
inline u8 unit_type_record_hull(u16 type) {
    return unit_type_record_field(type, UNIT_TYPE_HULL);
}
inline u8 unit_type_record_uses(u16 type) {
    return unit_type_record_field(type, UNIT_TYPE_USES);
}

// ---- building_type_record ---------------------------------------------------------------------
constexpr u16 BUILDING_TYPE_RECORDS = 0x8F82;
constexpr u16 BUILDING_TYPE_RECORD_SIZE = 12;
constexpr u16 BUILDING_TYPES = 42;
constexpr u16 BUILDING_NAME = 0;
constexpr u16 BUILDING_FILL = 2;
constexpr u16 BUILDING_PREVIOUS = 3;
constexpr u16 BUILDING_NEXT = 4;
constexpr u16 BUILDING_SIZE = 5;
constexpr u16 BUILDING_SLOT = 6;
constexpr u16 BUILDING_TOOLS = 7;
constexpr u16 BUILDING_COLONISTS = 8;
constexpr u16 BUILDING_UPKEEP = 9;
constexpr u16 BUILDING_HAMMERS = 10;
static_assert(BUILDING_HAMMERS + 2 == BUILDING_TYPE_RECORD_SIZE);
// The size class of each screen slot, written by building_set_levels.
constexpr u16 NAMES_SLOT_SIZES = 0x8D62;
constexpr u16 BUILDING_SLOTS = 15;

inline u16 building_type_record_at(u16 b) {
    return static_cast<u16>(BUILDING_TYPE_RECORDS + BUILDING_TYPE_RECORD_SIZE * b);
}
inline u16 building_type_name(u16 b) {
    return ds_read16(building_type_record_at(b) + BUILDING_NAME);
}
inline u8 building_type_fill(u16 b) {
    return ds_read8(static_cast<u16>(building_type_record_at(b) + BUILDING_FILL));
}
inline i8 building_type_previous(u16 b) {
    return static_cast<i8>(
        ds_read8(static_cast<u16>(building_type_record_at(b) + BUILDING_PREVIOUS)));
}
inline i8 building_type_next(u16 b) {
    return static_cast<i8>(ds_read8(static_cast<u16>(building_type_record_at(b) + BUILDING_NEXT)));
}
inline u8 building_type_size(u16 b) {
    return ds_read8(static_cast<u16>(building_type_record_at(b) + BUILDING_SIZE));
}
inline u8 building_type_slot(u16 b) {
    return ds_read8(static_cast<u16>(building_type_record_at(b) + BUILDING_SLOT));
}
inline u8 building_type_tools(u16 b) {
    return ds_read8(static_cast<u16>(building_type_record_at(b) + BUILDING_TOOLS));
}
inline u8 building_type_colonists(u16 b) {
    return ds_read8(static_cast<u16>(building_type_record_at(b) + BUILDING_COLONISTS));
}
inline u8 building_type_upkeep(u16 b) {
    return ds_read8(static_cast<u16>(building_type_record_at(b) + BUILDING_UPKEEP));
}
inline u16 building_type_hammers(u16 b) {
    return ds_read16(static_cast<u16>(building_type_record_at(b) + BUILDING_HAMMERS));
}

// ---- job_record -------------------------------------------------------------------------------
constexpr u16 NAMES_JOB_RECORDS = 0x8EA2;
constexpr u16 NAMES_JOB_RECORD_SIZE = 8;
constexpr u16 JOBS = 28;
constexpr u16 JOB_WORKER_NAME = 0;
constexpr u16 JOB_EXPERTS_NAME = 2;
constexpr u16 JOB_LEARNING = 4;
constexpr u16 JOB_ZERO = 5;
constexpr u16 JOB_PRICE = 6;
static_assert(JOB_PRICE + 2 == NAMES_JOB_RECORD_SIZE);

inline u16 job_record_at(u16 j) {
    return static_cast<u16>(NAMES_JOB_RECORDS + NAMES_JOB_RECORD_SIZE * j);
}
// The row that names a unit's or a colonist's specialty byte: rows 0-27 their own; 28 (none)
// and every byte past the table (a leftover of an older or damaged saved game) the non-expert's,
// the free colonist's row 19.
constexpr u16 JOB_FREE_COLONIST = 19;
constexpr u16 job_row_of_specialty(i16 s) {
    return s >= 0 && s < static_cast<i16>(JOBS) ? static_cast<u16>(s) : JOB_FREE_COLONIST;
}
inline u16 job_worker_name(u16 j) {
    return ds_read16(job_record_at(j) + JOB_WORKER_NAME);
}
inline u16 job_experts_name(u16 j) {
    return ds_read16(static_cast<u16>(job_record_at(j) + JOB_EXPERTS_NAME));
}
inline u8 job_learning(u16 j) {
    return ds_read8(static_cast<u16>(job_record_at(j) + JOB_LEARNING));
}
inline u8 job_zero(u16 j) {
    return ds_read8(static_cast<u16>(job_record_at(j) + JOB_ZERO));
}
inline i16 job_price(u16 j) {
    return static_cast<i16>(ds_read16(static_cast<u16>(job_record_at(j) + JOB_PRICE)));
}

// ---- founding_father_record, goods_market_table, europe_purchase_table ------------------------
constexpr u16 FOUNDING_FATHER_RECORDS = 0x9652;
constexpr u16 FOUNDING_FATHER_RECORD_SIZE = 6;
constexpr u16 FOUNDING_FATHERS = 25;
constexpr u16 FATHER_NAME = 0;
constexpr u16 FATHER_FIELD = 2;
constexpr u16 FATHER_WEIGHTS = 3; // three bytes, by era
static_assert(FATHER_WEIGHTS + 3 == FOUNDING_FATHER_RECORD_SIZE);

constexpr u16 GOODS_MARKET_TABLE = 0x96FC;
constexpr u16 GOODS_MARKET_ROW_SIZE = 9;
constexpr u16 GOODS_TRADED = 16;
constexpr u16 MARKET_HIGHEST_START_PRICE = 1;

constexpr u16 EUROPE_PURCHASE_TABLE = 0x978C;
constexpr u16 EUROPE_PURCHASE_ROW_SIZE = 6;
constexpr u16 EUROPE_PURCHASE_ROWS = 6;
constexpr u16 PURCHASE_ZERO = 0;
constexpr u16 PURCHASE_UNIT_TYPE = 1;
constexpr u16 PURCHASE_COUNT = 2;
constexpr u16 PURCHASE_FILL = 3;
constexpr u16 PURCHASE_PRICE = 4;
static_assert(PURCHASE_PRICE + 2 == EUROPE_PURCHASE_ROW_SIZE);

inline u16 founding_father_at(u16 f) {
    return static_cast<u16>(FOUNDING_FATHER_RECORDS + FOUNDING_FATHER_RECORD_SIZE * f);
}
inline u16 founding_father_name(u16 f) {
    return ds_read16(founding_father_at(f) + FATHER_NAME);
}
inline u8 founding_father_field(u16 f) {
    return ds_read8(static_cast<u16>(founding_father_at(f) + FATHER_FIELD));
}
// The father's weight in era 0 (before 1600), 1 (1600-1699) or 2 (from 1700).
inline u8 founding_father_weight(u16 f, u16 era) {
    return ds_read8(static_cast<u16>(founding_father_at(f) + FATHER_WEIGHTS + era));
}
inline i8 goods_market_value(u16 g, u16 column) {
    return static_cast<i8>(
        ds_read8(static_cast<u16>(GOODS_MARKET_TABLE + GOODS_MARKET_ROW_SIZE * g + column)));
}
inline u16 europe_purchase_at(u16 i) {
    return static_cast<u16>(EUROPE_PURCHASE_TABLE + EUROPE_PURCHASE_ROW_SIZE * i);
}
inline u8 europe_purchase_unit_type(u16 i) {
    return ds_read8(static_cast<u16>(europe_purchase_at(i) + PURCHASE_UNIT_TYPE));
}
inline u8 europe_purchase_count(u16 i) {
    return ds_read8(static_cast<u16>(europe_purchase_at(i) + PURCHASE_COUNT));
}
inline u16 europe_purchase_price(u16 i) {
    return ds_read16(static_cast<u16>(europe_purchase_at(i) + PURCHASE_PRICE));
}

// ---- the other tables -------------------------------------------------------------------------
constexpr u16 NAMES_SEASONS = 0x9800;
constexpr u16 NAMES_OTHER = 0x2DB0;
constexpr u16 NAMES_FOREST_WORD = NAMES_OTHER; // the first OTHER_NAMES word
constexpr u16 NAMES_RESOURCES = 0x930C;
constexpr u16 NAMES_RESOURCE_WORTH = 0x97B2;
constexpr u16 NAMES_RESOURCE_ROWS = 13;
constexpr u16 NAMES_RESOURCE_ORE_DEPOSIT = 13; // on hills; its name is the section's 14th line
constexpr u16 NAMES_COUNTRY = 0x8D42;
constexpr u16 NAMES_NATION_COLOURS = 0x0848;
constexpr u16 NAMES_TRIBE_COLOURS = 0x084C;
constexpr u16 NAMES_NATIONALITY = 0x8D0A;
constexpr u16 NAMES_NATION_ABBREVIATIONS = 0x97F0;
constexpr u16 NAMES_HOME_PORT = 0x838C;
constexpr u16 NAMES_LEADER_LEANINGS = 0x9566;
constexpr u16 NAMES_MISSION = 0x97F8;
constexpr u16 NAMES_DIFFICULTY = 0x8394;
constexpr u16 NAMES_EMIGRANT_CLASSES = 0x9602;
constexpr u16 NAMES_EMIGRANT_CLASS_SIZE = 4; // +0 name, +2 u16 passage price
constexpr u16 NAMES_ORDER_NAMES = 0x9804;
constexpr u16 NAMES_ORDER_LETTERS = 0x54DE;
constexpr u16 NAMES_ORDERS = 13;
constexpr u16 NAMES_VILLAGE_ACTIONS = 0x932A;
constexpr u16 NAMES_VALUES = 0x9340;
constexpr u16 NAMES_ATTITUDES = 0x9348;
constexpr u16 NAMES_ATTITUDE_ADVERBS = 0x9352;
constexpr u16 NAMES_VILLAGE_LEVELS = 0x9632;
constexpr u16 NAMES_VILLAGE_LEVEL_SIZE = 6; // level, settlement, settlements
constexpr u16 NAMES_TRIBES = 0x8D12;
constexpr u16 NAMES_TRIBE_SIZE = 6; // tribe, people, treasure
constexpr u16 NAMES_FATHER_FIELDS = 0x96E8;
constexpr u16 NAMES_GOODS = 0x97C0;
constexpr u16 NAMES_GOODS_COUNT = 20;
constexpr u16 NAMES_GOODS_ORE = 6;
constexpr u16 NAMES_TEXT_COLOURS = 0x0830;
constexpr u16 NAMES_PANEL_HIGHLIGHT = 0x0836; // not a COLORS entry: the line skips it
constexpr u16 NAMES_LABELS_INFO = 0x96F4;
constexpr u16 NAMES_LABELS_MISC = 0x2DBA;
constexpr u16 NAMES_LABELS_ROUTE = 0x93DE;
constexpr u16 NAMES_LABELS_CMISC = 0x9398;
constexpr u16 NAMES_LABELS_CTITLE = 0x939E;
constexpr u16 NAMES_LABELS_CMESSAGE = 0x93B2;
constexpr u16 NAMES_LABELS_EUROLABEL = 0x93D8;
constexpr u16 NAMES_MISC_COUNT = 221;
constexpr u16 NAMES_CONCEPT_COUNT = 0x0846;
constexpr u16 NAMES_CONCEPTS = 0x935C;
constexpr u16 NAMES_CONCEPTS_MAX = 30;
static_assert(NAMES_CONCEPTS + 2 * NAMES_CONCEPTS_MAX == NAMES_LABELS_CMISC);
constexpr u32 NAMES_STRING_TABLE_SIZE = 6700;

// The string-table index of line k of the labels' MISC section.
inline u16 names_misc_label(u16 k) {
    return ds_read16(static_cast<u16>(NAMES_LABELS_MISC + 2 * k));
}

// The file and section names the loader opens, in the order they lie in the data segment from
// NAMES_SECTION_STRINGS on (each NUL-terminated; the ledger holds them).
constexpr u16 NAMES_SECTION_STRINGS = 0x2190;
extern const char *const names_section_strings[]; // not a game function
extern const int names_section_string_count;      // not a game function
// The data-segment offset of one of those names (a host-side look-up).
u16 names_string_offset(const char *name); // not a game function
// Writes the loader's initial data (those names and the text colours) as the built-in data
// segment holds them.
void names_write_initial(); // not a game function

void names_load();
void names_read_terrain_type(u16 t);
void buildings_init();
void building_set_levels(u16 b, u8 previous, u8 fill, u16 slot, u16 next);
void cargo_set_attributes(u8 zero, u16 type, u16 price, u16 i, u8 fill, u8 count);
