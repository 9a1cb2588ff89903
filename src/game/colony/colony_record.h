// The colony table: every colony is one 202-byte record at DS:5D46h + 202 c, c = 0-47. The
// game header's colony_count (DS:539Eh) counts the records in use; records 0 to count - 1 are
// live and packed, so a colony's index changes when an earlier colony is deleted. A saved game
// stores the live records byte for byte.
//
// colony_record, 202 bytes:
//   +0   u8       x
//   +1   u8       y                   the colony's map tile
//   +2   char[24] name                NUL-terminated
//   +26  u8       nation              owner, 0-3 the European powers
//   +27  u8       ai_flags            the computer player's colony plan: 04h too many soldiers,
//                                     08h wants soldiers, 10h wants colonists, 20h clear forest,
//                                     40h defenders missing, 80h wants pioneer work; bits 0-1:
//                                     a human colony's custom house sells nothing
//   +28  u8       request_flags       bit 1 liberty unanimous, bit 2 majority, bit 3 government
//                                     inefficient, bit 4 colonists asked for, bit 5 a wagon
//                                     train's home, bit 6 coastal, bit 7 already has the building
//                                     it makes
//   +29  u8       plan_marks          bit 7 the colony plan's small-colony mark
//   +30  u8       threat              the colony plan's threat / 8
//   +31  i8       population          colonists held in the record, 0-32
//   +32  u8[32]   colonist_job        job of colonist i (0-18)
//   +64  u8[32]   colonist_specialty  specialty of colonist i (0-27, 28 none)
//   +96  u8[16]   colonist experience one nibble each, 0-15
//   +112 u8[20]   tile_worker         per reach offset, the colonist working it, FFh none
//   +132 u8[6]    buildings           bit b % 8 of byte b / 8: the colony has building b
//   +138 u8[2]    exports             bit k % 8 of byte k / 8: the custom house sells good k
//   +140 u8       work_timer          the colony plan's counter
//   +141 u8       wanted_cargo        the good the colony plan wants delivered, 255 none
//   +142 u8       defenders_wanted    military units the colony plan wants on the tile
//   +143 u8       plan_count          colony plans run, at most 127
//   +144 u16      goods_made          bit k: good k was made this turn
//   +146 i16      hammers             gathered towards the current production
//   +148 u8       production_code     what the colony builds; 80h and above nothing
//   +149 u8       storage_level       0-2; room per good 100 x level + 100
//   +150 u8       capitol_level       0-2
//   +151 u8       mine_wear
//   +152 i16      reserved_word       0 at founding, read by nothing
//   +154 i16[16]  stock               stock of good k
//   +186 u8[4]    seen_population     the population as power n last saw it (0 never)
//   +190 u8[4]    seen_fort_level     the fort level as power n last saw it
//   +194 i32      liberty_bells
//   +198 i32      liberty_divisor     100 at founding, + 100 per colonist who joins
//
// The selected colony (the colony functions work on one at a time): its index at DS:8DC6h (kept
// as given, also out of range) and a near pointer to its record at DS:8542h.
//
// The accessors are named after the record and the field.
#pragma once

#include "game_header.h"
#include "machine.h"

constexpr u16 COLONY_RECORDS = 0x5D46;
constexpr u16 COLONY_RECORD_SIZE = 202;
constexpr u16 COLONY_MAX = 48;
constexpr u16 COLONY_COUNT = 0x539E;            // i16, the game header's colony_count
constexpr u16 NATION_COLONY_COUNTS = 0x9298;    // u8 per European nation, its colonies
constexpr u16 SELECTED_COLONY_INDEX = 0x8DC6;   // i16
constexpr u16 SELECTED_COLONY_POINTER = 0x8542; // u16, near pointer to the record
constexpr u16 COLONY_X = 0;
constexpr u16 COLONY_Y = 1;
constexpr u16 COLONY_NAME = 2;
constexpr u16 COLONY_NAME_SIZE = 24;
constexpr u16 COLONY_NATION = 26;
constexpr u16 COLONY_AI_FLAGS = 27;
constexpr u16 COLONY_REQUEST_FLAGS = 28;
constexpr u16 COLONY_PLAN_MARKS = 29;
constexpr u16 COLONY_THREAT = 30;
constexpr u16 COLONY_POPULATION = 31;
constexpr u16 COLONY_COLONIST_JOB = 32;
constexpr u16 COLONY_COLONIST_SPECIALTY = 64;
constexpr u16 COLONY_COLONIST_EXPERIENCE = 96;
constexpr u16 COLONY_TILE_WORKER = 112;
constexpr u16 COLONY_BUILDINGS = 132;
constexpr u16 COLONY_EXPORTS = 138;
constexpr u16 COLONY_WORK_TIMER = 140;
constexpr u16 COLONY_WANTED_CARGO = 141;
constexpr u16 COLONY_DEFENDERS_WANTED = 142;
constexpr u16 COLONY_PLAN_COUNT = 143;
constexpr u16 COLONY_GOODS_MADE = 144;
constexpr u16 COLONY_HAMMERS = 146;
constexpr u16 COLONY_PRODUCTION_CODE = 148;
constexpr u16 COLONY_STORAGE_LEVEL = 149;
constexpr u16 COLONY_CAPITOL_LEVEL = 150;
constexpr u16 COLONY_MINE_WEAR = 151;
constexpr u16 COLONY_RESERVED_WORD = 152;
constexpr u16 COLONY_STOCK = 154;
constexpr u16 COLONY_SEEN_POPULATION = 186;
constexpr u16 COLONY_SEEN_FORT_LEVEL = 190;
constexpr u16 COLONY_LIBERTY_BELLS = 194;
constexpr u16 COLONY_LIBERTY_DIVISOR = 198;
static_assert(COLONY_LIBERTY_DIVISOR + 4 == COLONY_RECORD_SIZE);
static_assert(COLONY_RECORDS + COLONY_RECORD_SIZE * COLONY_MAX == 0x8326);

constexpr u16 COLONY_COLONISTS_MAX = 32;
constexpr u16 COLONY_TILE_WORKERS = 20;
constexpr u16 COLONY_GOODS = 16;
constexpr u8 COLONY_COASTAL = 0x40; // in request_flags

inline u16 colony_record_offset(u16 c) {
    return static_cast<u16>(COLONY_RECORDS + COLONY_RECORD_SIZE * c);
}
inline u16 colony_field(u16 c, u16 offset) {
    return static_cast<u16>(colony_record_offset(c) + offset);
}

inline u8 colony_x(u16 c) {
    return ds_read8(colony_field(c, COLONY_X));
}
inline void colony_set_x(u16 c, u8 v) {
    ds_write8(colony_field(c, COLONY_X), v);
}
inline u8 colony_y(u16 c) {
    return ds_read8(colony_field(c, COLONY_Y));
}
inline void colony_set_y(u16 c, u8 v) {
    ds_write8(colony_field(c, COLONY_Y), v);
}
inline u16 colony_name_offset(u16 c) {
    return colony_field(c, COLONY_NAME);
}
inline void colony_set_name(u16 c, const char *name) {
    record_write_name(DATA_SEGMENT, colony_name_offset(c), COLONY_NAME_SIZE, name);
}
inline u8 colony_nation(u16 c) {
    return ds_read8(colony_field(c, COLONY_NATION));
}
inline void colony_set_nation(u16 c, u8 v) {
    ds_write8(colony_field(c, COLONY_NATION), v);
}
inline u8 colony_ai_flags(u16 c) {
    return ds_read8(colony_field(c, COLONY_AI_FLAGS));
}
inline void colony_set_ai_flags(u16 c, u8 v) {
    ds_write8(colony_field(c, COLONY_AI_FLAGS), v);
}
inline u8 colony_request_flags(u16 c) {
    return ds_read8(colony_field(c, COLONY_REQUEST_FLAGS));
}
inline void colony_set_request_flags(u16 c, u8 v) {
    ds_write8(colony_field(c, COLONY_REQUEST_FLAGS), v);
}
inline u8 colony_plan_marks(u16 c) {
    return ds_read8(colony_field(c, COLONY_PLAN_MARKS));
}
inline void colony_set_plan_marks(u16 c, u8 v) {
    ds_write8(colony_field(c, COLONY_PLAN_MARKS), v);
}
inline u8 colony_threat(u16 c) {
    return ds_read8(colony_field(c, COLONY_THREAT));
}
inline void colony_set_threat(u16 c, u8 v) {
    ds_write8(colony_field(c, COLONY_THREAT), v);
}
inline i8 colony_population(u16 c) {
    return static_cast<i8>(ds_read8(colony_field(c, COLONY_POPULATION)));
}
inline void colony_set_population(u16 c, i8 v) {
    ds_write8(colony_field(c, COLONY_POPULATION), static_cast<u8>(v));
}
inline u8 colony_colonist_job(u16 c, u16 i) {
    return ds_read8(colony_field(c, COLONY_COLONIST_JOB + i));
}
inline void colony_set_colonist_job(u16 c, u16 i, u8 v) {
    ds_write8(colony_field(c, COLONY_COLONIST_JOB + i), v);
}
inline u8 colony_colonist_specialty(u16 c, u16 i) {
    return ds_read8(colony_field(c, COLONY_COLONIST_SPECIALTY + i));
}
inline void colony_set_colonist_specialty(u16 c, u16 i, u8 v) {
    ds_write8(colony_field(c, COLONY_COLONIST_SPECIALTY + i), v);
}
// Experience of colonist i, one nibble: byte +96 + i / 2, the low nibble for an even i.
inline u8 colony_colonist_experience(u16 c, u16 i) {
    const u8 b = ds_read8(colony_field(c, COLONY_COLONIST_EXPERIENCE + i / 2));
    return (i & 1) ? static_cast<u8>(b >> 4) : static_cast<u8>(b & 0x0F);
}
inline void colony_set_colonist_experience(u16 c, u16 i, u8 v) {
    const u16 at = colony_field(c, COLONY_COLONIST_EXPERIENCE + i / 2);
    const u8 b = ds_read8(at);
    ds_write8(at, (i & 1) ? static_cast<u8>((b & 0x0F) | (v << 4))
                          : static_cast<u8>((b & 0xF0) | (v & 0x0F)));
}
inline u8 colony_tile_worker(u16 c, u16 k) {
    return ds_read8(colony_field(c, COLONY_TILE_WORKER + k));
}
inline void colony_set_tile_worker(u16 c, u16 k, u8 v) {
    ds_write8(colony_field(c, COLONY_TILE_WORKER + k), v);
}
inline u8 colony_buildings(u16 c, u16 i) {
    return ds_read8(colony_field(c, COLONY_BUILDINGS + i));
}
inline void colony_set_buildings(u16 c, u16 i, u8 v) {
    ds_write8(colony_field(c, COLONY_BUILDINGS + i), v);
}
inline u8 colony_exports(u16 c, u16 i) {
    return ds_read8(colony_field(c, COLONY_EXPORTS + i));
}
inline void colony_set_exports(u16 c, u16 i, u8 v) {
    ds_write8(colony_field(c, COLONY_EXPORTS + i), v);
}
inline u8 colony_work_timer(u16 c) {
    return ds_read8(colony_field(c, COLONY_WORK_TIMER));
}
inline void colony_set_work_timer(u16 c, u8 v) {
    ds_write8(colony_field(c, COLONY_WORK_TIMER), v);
}
inline u8 colony_wanted_cargo(u16 c) {
    return ds_read8(colony_field(c, COLONY_WANTED_CARGO));
}
inline void colony_set_wanted_cargo(u16 c, u8 v) {
    ds_write8(colony_field(c, COLONY_WANTED_CARGO), v);
}
inline u8 colony_defenders_wanted(u16 c) {
    return ds_read8(colony_field(c, COLONY_DEFENDERS_WANTED));
}
inline void colony_set_defenders_wanted(u16 c, u8 v) {
    ds_write8(colony_field(c, COLONY_DEFENDERS_WANTED), v);
}
inline u8 colony_plan_count(u16 c) {
    return ds_read8(colony_field(c, COLONY_PLAN_COUNT));
}
inline void colony_set_plan_count(u16 c, u8 v) {
    ds_write8(colony_field(c, COLONY_PLAN_COUNT), v);
}
inline u16 colony_goods_made(u16 c) {
    return ds_read16(colony_field(c, COLONY_GOODS_MADE));
}
inline void colony_set_goods_made(u16 c, u16 v) {
    ds_write16(colony_field(c, COLONY_GOODS_MADE), v);
}
inline i16 colony_hammers(u16 c) {
    return static_cast<i16>(ds_read16(colony_field(c, COLONY_HAMMERS)));
}
inline void colony_set_hammers(u16 c, i16 v) {
    ds_write16(colony_field(c, COLONY_HAMMERS), static_cast<u16>(v));
}
inline u8 colony_production_code(u16 c) {
    return ds_read8(colony_field(c, COLONY_PRODUCTION_CODE));
}
inline void colony_set_production_code(u16 c, u8 v) {
    ds_write8(colony_field(c, COLONY_PRODUCTION_CODE), v);
}
inline u8 colony_storage_level(u16 c) {
    return ds_read8(colony_field(c, COLONY_STORAGE_LEVEL));
}
inline void colony_set_storage_level(u16 c, u8 v) {
    ds_write8(colony_field(c, COLONY_STORAGE_LEVEL), v);
}
inline u8 colony_capitol_level(u16 c) {
    return ds_read8(colony_field(c, COLONY_CAPITOL_LEVEL));
}
inline void colony_set_capitol_level(u16 c, u8 v) {
    ds_write8(colony_field(c, COLONY_CAPITOL_LEVEL), v);
}
inline u8 colony_mine_wear(u16 c) {
    return ds_read8(colony_field(c, COLONY_MINE_WEAR));
}
inline void colony_set_mine_wear(u16 c, u8 v) {
    ds_write8(colony_field(c, COLONY_MINE_WEAR), v);
}
inline i16 colony_reserved_word(u16 c) {
    return static_cast<i16>(ds_read16(colony_field(c, COLONY_RESERVED_WORD)));
}
inline void colony_set_reserved_word(u16 c, i16 v) {
    ds_write16(colony_field(c, COLONY_RESERVED_WORD), static_cast<u16>(v));
}
inline i16 colony_stock(u16 c, u16 good) {
    return static_cast<i16>(ds_read16(colony_field(c, COLONY_STOCK + 2 * good)));
}
inline void colony_set_stock(u16 c, u16 good, i16 v) {
    ds_write16(colony_field(c, COLONY_STOCK + 2 * good), static_cast<u16>(v));
}
inline u8 colony_seen_population(u16 c, u16 n) {
    return ds_read8(colony_field(c, COLONY_SEEN_POPULATION + n));
}
inline void colony_set_seen_population(u16 c, u16 n, u8 v) {
    ds_write8(colony_field(c, COLONY_SEEN_POPULATION + n), v);
}
inline u8 colony_seen_fort_level(u16 c, u16 n) {
    return ds_read8(colony_field(c, COLONY_SEEN_FORT_LEVEL + n));
}
inline void colony_set_seen_fort_level(u16 c, u16 n, u8 v) {
    ds_write8(colony_field(c, COLONY_SEEN_FORT_LEVEL + n), v);
}
inline i32 colony_liberty_bells(u16 c) {
    return static_cast<i32>(ds_read32(colony_field(c, COLONY_LIBERTY_BELLS)));
}
inline void colony_set_liberty_bells(u16 c, i32 v) {
    ds_write32(colony_field(c, COLONY_LIBERTY_BELLS), static_cast<u32>(v));
}
inline i32 colony_liberty_divisor(u16 c) {
    return static_cast<i32>(ds_read32(colony_field(c, COLONY_LIBERTY_DIVISOR)));
}
inline void colony_set_liberty_divisor(u16 c, i32 v) {
    ds_write32(colony_field(c, COLONY_LIBERTY_DIVISOR), static_cast<u32>(v));
}

// ---- the selection and its derived state -------------------------------------------------------
constexpr u16 SELECTED_COLONY_PLAYER_OWNED = 0xA897; // u8: the viewed power's, played by a human
constexpr u16 COLONY_EMPTIED = 0x0348;               // i16: the population dropped to 0
constexpr u16 COLONY_REACH_VALID = 0x034C;           // u8: the reach table is computed
constexpr u16 COLONY_PLACING = 0x034D;               // u8: best-tile placement is trying tiles
constexpr u16 COLONY_JOB_MENU_OPEN = 0x035C;         // i16: the colony screen's job menu runs
constexpr u16 COLONY_CARRIER_COUNT = 0x033C;         // i16, and 4 bytes at 033Eh cleared with it
constexpr u16 COLONY_TILE_FIRST_UNIT = 0x8D78;       // i16
constexpr u16 COLONY_TILE_JOINABLE = 0x8D72;         // i16, at most 50
constexpr u16 COLONY_TILE_UNITS = 0x8D74;            // i16
constexpr u16 COLONY_TILE_HOLDLESS = 0x8D76;         // i16
constexpr u16 COLONY_SCREEN_UNIT_INDEX = 0x8D7A;     // i16
constexpr u16 COLONY_SCREEN_COLONIST = 0x8D7C;       // i16
constexpr u16 COLONY_REACH_TABLE = 0x8DF0;           // u8[25], cell (x, y) at + 5x + y
constexpr u16 COLONY_CLAIMS = 0x8D9E;                // i8[25], cell (x, y) at + 5x + y
constexpr u16 COLONY_CLAIMS_COPY = 0x8D84;           // i8[25], the same values
constexpr u16 NEAREST_DISTANCE = 0x8DB8;             // i16, of the last nearest search
constexpr u16 WATER_TILE_X = 0x8DBA;                 // i16, found by tile_next_to_water
constexpr u16 WATER_TILE_Y = 0x8DBC;                 // i16
constexpr u16 COLONY_GUN_RECORD = 0x5372;            // the colony's guns in combat
constexpr u16 NATION_UNIT_TYPE_COUNTS = 0x924C;      // u8, + 19 n + type

inline i16 selected_colony_index() {
    return static_cast<i16>(ds_read16(SELECTED_COLONY_INDEX));
}
// The selected colony's record: the pointer colony_select left (colony 0's when out of range).
inline u16 selected_colony_record() {
    return ds_read16(SELECTED_COLONY_POINTER);
}
inline u16 selected_colony_field(u16 offset) {
    return static_cast<u16>(selected_colony_record() + offset);
}
inline u8 selected_colony_byte(u16 offset) {
    return ds_read8(selected_colony_field(offset));
}
inline void selected_colony_set_byte(u16 offset, u8 v) {
    ds_write8(selected_colony_field(offset), v);
}
inline i16 selected_colony_x() {
    return selected_colony_byte(COLONY_X);
}
inline i16 selected_colony_y() {
    return selected_colony_byte(COLONY_Y);
}
inline u8 selected_colony_nation() {
    return selected_colony_byte(COLONY_NATION);
}
inline i16 selected_colony_population() {
    return static_cast<i8>(selected_colony_byte(COLONY_POPULATION));
}
inline void selected_colony_set_population(i16 v) {
    selected_colony_set_byte(COLONY_POPULATION, static_cast<u8>(v));
}
inline i16 selected_colony_stock(u16 good) {
    return static_cast<i16>(ds_read16(selected_colony_field(COLONY_STOCK + 2 * good)));
}
inline void selected_colony_set_stock(u16 good, i16 v) {
    ds_write16(selected_colony_field(COLONY_STOCK + 2 * good), static_cast<u16>(v));
}
inline i32 selected_colony_liberty_divisor() {
    return static_cast<i32>(ds_read32(selected_colony_field(COLONY_LIBERTY_DIVISOR)));
}
inline void selected_colony_set_liberty_divisor(i32 v) {
    ds_write32(selected_colony_field(COLONY_LIBERTY_DIVISOR), static_cast<u32>(v));
}
inline u8 colony_reach_entry(i16 x, i16 y) {
    return ds_read8(static_cast<u16>(COLONY_REACH_TABLE + 5 * x + y));
}
inline i8 colony_claim_entry(i16 x, i16 y) {
    return static_cast<i8>(ds_read8(static_cast<u16>(COLONY_CLAIMS + 5 * x + y)));
}
// A European power played by a human: 0-3 with its player's controller 0.
inline bool nation_is_human(i16 nation) {
    return nation >= 0 && nation <= 3 && player_controller(static_cast<u16>(nation)) == 0;
}
