// The game header and the four player records: the state of a game that is kept per game and
// per European power rather than per unit, colony or village. Both lie at fixed offsets of the
// data segment, the game's x86 code addresses them directly, and a saved game stores them byte
// for byte (the header as block 1, the player records as block 2).
//
// game_header, 142 bytes at DS:5380h:
//   +0   u8       advice_flags            tips given once (bit 4 the colony screen's shortage tip)
//   +1   u8       game_flags              bit 7 several human players at one machine
//   +2   u8       state_flags             bit 0 independence declared, bits 1-2 later states of
//                                         the war, bit 3 war won, bit 4 playing on after the end,
//                                         bit 5 independence forced, bit 6 the tory power has
//                                         attacked, bit 7 tutorial tips
//   +3   u8       game_options            bit 7 native moves, 6 foreign moves, 5 cheat menu,
//                                         4 quick slide, 3 end of turn, 2 autosave, 1 combat
//                                         odds, 0 sea colour cycling off (new game C6h)
//   +4   u8       colony_report_options   a set bit silences a colony report
//   +5   u8       colony_report_options2  bit 0 liberty numbers, bit 1 rebel control
//   +6   u8       sound_and_advice_flags  bits 1-3 the saved sound switches, bits 6-7 tips
//   +7   u8       advice_flags2           further tips given once
//   +8   i16      map_kind                0 generated world, else the map file's America
//   +10  i16      year
//   +12  i16      season                  the half of the year once turns are half-years
//   +14  i16      turn                    turns played
//   +16  i16      map_screen_mode
//   +18  i16      selected_unit           -1 none
//   +20  i16      current_nation          the European power whose turn it is (0-3)
//   +22  i16      viewing_nation          the power whose knowledge of the map is shown
//   +24  i16      human_nation
//   +26  i16      village_count           records used in the village table
//   +28  i16      unit_count              records used in the unit table
//   +30  i16      colony_count            records used in the colony table
//   +32  i16      trade_route_count       records used in the trade-route table
//   +34  i16      reveal_all              nonzero: the whole map is shown
//   +36  i16      view_override           a power whose view is shown instead, -1 none
//   +38  u8       difficulty              0-4
//   +39  u8       king_counter            after the declaration: its year / 100
//   +40  u8       king_value              after the declaration: its year % 100
//   +41  u8[25]   reserved_bytes          FFh each, saved, read by nothing
//   +66  i16      game_running            the turn loop runs while nonzero
//   +68  i16      human_turn_running
//   +70  i16      end_of_turn_word
//   +72  i16[4]   war_declared_turn       per power, the turn of a king's last war on it
//   +80  i16      rebel_share             the human power's rebel share in percent
//   +82  i16      tory_nation             -1 none
//   +84  i16      intervention_nation     -1 none
//   +86  i16      reserved_word
//   +88  i16      reserved_word2
//   +90  i16[4]   crown_force             Regulars, Cavalry, Man-O-War, Artillery
//   +98  i16[4]   intervention_force      Cont. Army, Cont. Cav., Man-O-War, Artillery
//   +106 i16[16]  market_base_volume      per good of the European market
//   +138 u8[4]    first_event_bits        bit t - 1 set once first event t was shown
//
// player_record, 52 bytes, four at DS:540Eh + 52 n (n = 0-3, the European powers):
//   +0   char[24] leader_name             NUL-terminated
//   +24  char[24] country_name            NUL-terminated; the screens show it through the
//                                         names tables, which swap it after independence
//   +48  u8       player_flags            bit 7 first landfall made, bit 6 read by rumours
//   +49  u8       controller              0 human, 1 computer, 2 not playing
//   +50  i16      next_colony_name        the next colony name to propose
//
// The accessors are named after the record and the field; a string field gives its near
// address (the data-segment offset of its first character).
#pragma once

#include "machine.h"

#include <algorithm>
#include <cstring>

constexpr u16 GAME_HEADER = 0x5380;
constexpr u16 GAME_HEADER_SIZE = 142;
constexpr u16 GAME_HEADER_ADVICE_FLAGS = 0;
constexpr u16 GAME_HEADER_GAME_FLAGS = 1;
constexpr u16 GAME_HEADER_STATE_FLAGS = 2;
constexpr u16 GAME_HEADER_GAME_OPTIONS = 3;
constexpr u16 GAME_HEADER_COLONY_REPORT_OPTIONS = 4;
constexpr u16 GAME_HEADER_COLONY_REPORT_OPTIONS2 = 5;
constexpr u16 GAME_HEADER_SOUND_AND_ADVICE_FLAGS = 6;
constexpr u16 GAME_HEADER_ADVICE_FLAGS2 = 7;
constexpr u16 GAME_HEADER_MAP_KIND = 8;
constexpr u16 GAME_HEADER_YEAR = 10;
constexpr u16 GAME_HEADER_SEASON = 12;
constexpr u16 GAME_HEADER_TURN = 14;
constexpr u16 GAME_HEADER_MAP_SCREEN_MODE = 16;
constexpr u16 GAME_HEADER_SELECTED_UNIT = 18;
constexpr u16 GAME_HEADER_CURRENT_NATION = 20;
constexpr u16 GAME_HEADER_VIEWING_NATION = 22;
constexpr u16 GAME_HEADER_HUMAN_NATION = 24;
constexpr u16 GAME_HEADER_VILLAGE_COUNT = 26;
constexpr u16 GAME_HEADER_UNIT_COUNT = 28;
constexpr u16 GAME_HEADER_COLONY_COUNT = 30;
constexpr u16 GAME_HEADER_TRADE_ROUTE_COUNT = 32;
constexpr u16 GAME_HEADER_REVEAL_ALL = 34;
constexpr u16 GAME_HEADER_VIEW_OVERRIDE = 36;
constexpr u16 GAME_HEADER_DIFFICULTY = 38;
constexpr u16 GAME_HEADER_KING_COUNTER = 39;
constexpr u16 GAME_HEADER_KING_VALUE = 40;
constexpr u16 GAME_HEADER_RESERVED_BYTES = 41;
constexpr u16 GAME_HEADER_RESERVED_BYTES_COUNT = 25;
constexpr u16 GAME_HEADER_GAME_RUNNING = 66;
constexpr u16 GAME_HEADER_HUMAN_TURN_RUNNING = 68;
constexpr u16 GAME_HEADER_END_OF_TURN_WORD = 70;
constexpr u16 GAME_HEADER_WAR_DECLARED_TURN = 72;
constexpr u16 GAME_HEADER_REBEL_SHARE = 80;
constexpr u16 GAME_HEADER_TORY_NATION = 82;
constexpr u16 GAME_HEADER_INTERVENTION_NATION = 84;
constexpr u16 GAME_HEADER_RESERVED_WORD = 86;
constexpr u16 GAME_HEADER_RESERVED_WORD2 = 88;
constexpr u16 GAME_HEADER_CROWN_FORCE = 90;
constexpr u16 GAME_HEADER_INTERVENTION_FORCE = 98;
constexpr u16 GAME_HEADER_MARKET_BASE_VOLUME = 106;
constexpr u16 GAME_HEADER_FIRST_EVENT_BITS = 138;
static_assert(GAME_HEADER_FIRST_EVENT_BITS + 4 == GAME_HEADER_SIZE);

// game_flags and state_flags bits that many modules test.
constexpr u8 GAME_FLAG_HOT_SEAT = 0x80;
constexpr u8 STATE_FLAG_INDEPENDENCE = 0x01;
constexpr u8 STATE_FLAG_TUTORIAL_TIPS = 0x80;

constexpr u16 PLAYER_RECORDS = 0x540E;
constexpr u16 PLAYER_RECORD_SIZE = 52;
constexpr u16 PLAYER_RECORD_COUNT = 4;
constexpr u16 PLAYER_LEADER_NAME = 0;
constexpr u16 PLAYER_COUNTRY_NAME = 24;
constexpr u16 PLAYER_NAME_SIZE = 24; // both names, NUL included
constexpr u16 PLAYER_FLAGS = 48;
constexpr u16 PLAYER_CONTROLLER = 49;
constexpr u16 PLAYER_NEXT_COLONY_NAME = 50;
static_assert(PLAYER_NEXT_COLONY_NAME + 2 == PLAYER_RECORD_SIZE);
static_assert(PLAYER_RECORDS + PLAYER_RECORD_SIZE * PLAYER_RECORD_COUNT == 0x54DE);

constexpr u8 PLAYER_HUMAN = 0;
constexpr u8 PLAYER_COMPUTER = 1;
constexpr u8 PLAYER_NOT_PLAYING = 2;

// Writes a NUL-terminated name of at most size - 1 characters into a fixed field of size bytes;
// a longer text is cut, so a record's neighbour is never overwritten.
inline void record_write_name(u16 seg, u16 off, u16 size, const char *text) {
    const std::size_t n = std::min<std::size_t>(std::strlen(text), size - 1u);
    mem_write_block(seg, off, text, static_cast<u32>(n));
    mem_write8(seg, static_cast<u16>(off + n), 0);
}

inline u16 game_header_field(u16 offset) {
    return static_cast<u16>(GAME_HEADER + offset);
}
inline u16 player_record_offset(u16 n) {
    return static_cast<u16>(PLAYER_RECORDS + PLAYER_RECORD_SIZE * n);
}
inline u16 player_field(u16 n, u16 offset) {
    return static_cast<u16>(player_record_offset(n) + offset);
}

inline u8 game_header_advice_flags() {
    return ds_read8(game_header_field(GAME_HEADER_ADVICE_FLAGS));
}
inline void game_header_set_advice_flags(u8 v) {
    ds_write8(game_header_field(GAME_HEADER_ADVICE_FLAGS), v);
}
inline u8 game_header_game_flags() {
    return ds_read8(game_header_field(GAME_HEADER_GAME_FLAGS));
}
inline void game_header_set_game_flags(u8 v) {
    ds_write8(game_header_field(GAME_HEADER_GAME_FLAGS), v);
}
inline u8 game_header_state_flags() {
    return ds_read8(game_header_field(GAME_HEADER_STATE_FLAGS));
}
inline void game_header_set_state_flags(u8 v) {
    ds_write8(game_header_field(GAME_HEADER_STATE_FLAGS), v);
}
inline u8 game_header_game_options() {
    return ds_read8(game_header_field(GAME_HEADER_GAME_OPTIONS));
}
inline void game_header_set_game_options(u8 v) {
    ds_write8(game_header_field(GAME_HEADER_GAME_OPTIONS), v);
}
inline u8 game_header_colony_report_options() {
    return ds_read8(game_header_field(GAME_HEADER_COLONY_REPORT_OPTIONS));
}
inline void game_header_set_colony_report_options(u8 v) {
    ds_write8(game_header_field(GAME_HEADER_COLONY_REPORT_OPTIONS), v);
}
inline u8 game_header_colony_report_options2() {
    return ds_read8(game_header_field(GAME_HEADER_COLONY_REPORT_OPTIONS2));
}
inline void game_header_set_colony_report_options2(u8 v) {
    ds_write8(game_header_field(GAME_HEADER_COLONY_REPORT_OPTIONS2), v);
}
inline u8 game_header_sound_and_advice_flags() {
    return ds_read8(game_header_field(GAME_HEADER_SOUND_AND_ADVICE_FLAGS));
}
inline void game_header_set_sound_and_advice_flags(u8 v) {
    ds_write8(game_header_field(GAME_HEADER_SOUND_AND_ADVICE_FLAGS), v);
}
inline u8 game_header_advice_flags2() {
    return ds_read8(game_header_field(GAME_HEADER_ADVICE_FLAGS2));
}
inline void game_header_set_advice_flags2(u8 v) {
    ds_write8(game_header_field(GAME_HEADER_ADVICE_FLAGS2), v);
}
inline i16 game_header_map_kind() {
    return static_cast<i16>(ds_read16(game_header_field(GAME_HEADER_MAP_KIND)));
}
inline void game_header_set_map_kind(i16 v) {
    ds_write16(game_header_field(GAME_HEADER_MAP_KIND), static_cast<u16>(v));
}
inline i16 game_header_year() {
    return static_cast<i16>(ds_read16(game_header_field(GAME_HEADER_YEAR)));
}
inline void game_header_set_year(i16 v) {
    ds_write16(game_header_field(GAME_HEADER_YEAR), static_cast<u16>(v));
}
inline i16 game_header_season() {
    return static_cast<i16>(ds_read16(game_header_field(GAME_HEADER_SEASON)));
}
inline void game_header_set_season(i16 v) {
    ds_write16(game_header_field(GAME_HEADER_SEASON), static_cast<u16>(v));
}
inline i16 game_header_turn() {
    return static_cast<i16>(ds_read16(game_header_field(GAME_HEADER_TURN)));
}
inline void game_header_set_turn(i16 v) {
    ds_write16(game_header_field(GAME_HEADER_TURN), static_cast<u16>(v));
}
inline i16 game_header_map_screen_mode() {
    return static_cast<i16>(ds_read16(game_header_field(GAME_HEADER_MAP_SCREEN_MODE)));
}
inline void game_header_set_map_screen_mode(i16 v) {
    ds_write16(game_header_field(GAME_HEADER_MAP_SCREEN_MODE), static_cast<u16>(v));
}
inline i16 game_header_selected_unit() {
    return static_cast<i16>(ds_read16(game_header_field(GAME_HEADER_SELECTED_UNIT)));
}
inline void game_header_set_selected_unit(i16 v) {
    ds_write16(game_header_field(GAME_HEADER_SELECTED_UNIT), static_cast<u16>(v));
}
inline i16 game_header_current_nation() {
    return static_cast<i16>(ds_read16(game_header_field(GAME_HEADER_CURRENT_NATION)));
}
inline void game_header_set_current_nation(i16 v) {
    ds_write16(game_header_field(GAME_HEADER_CURRENT_NATION), static_cast<u16>(v));
}
inline i16 game_header_viewing_nation() {
    return static_cast<i16>(ds_read16(game_header_field(GAME_HEADER_VIEWING_NATION)));
}
inline void game_header_set_viewing_nation(i16 v) {
    ds_write16(game_header_field(GAME_HEADER_VIEWING_NATION), static_cast<u16>(v));
}
inline i16 game_header_human_nation() {
    return static_cast<i16>(ds_read16(game_header_field(GAME_HEADER_HUMAN_NATION)));
}
inline void game_header_set_human_nation(i16 v) {
    ds_write16(game_header_field(GAME_HEADER_HUMAN_NATION), static_cast<u16>(v));
}
inline i16 game_header_village_count() {
    return static_cast<i16>(ds_read16(game_header_field(GAME_HEADER_VILLAGE_COUNT)));
}
inline void game_header_set_village_count(i16 v) {
    ds_write16(game_header_field(GAME_HEADER_VILLAGE_COUNT), static_cast<u16>(v));
}
inline i16 game_header_unit_count() {
    return static_cast<i16>(ds_read16(game_header_field(GAME_HEADER_UNIT_COUNT)));
}
inline void game_header_set_unit_count(i16 v) {
    ds_write16(game_header_field(GAME_HEADER_UNIT_COUNT), static_cast<u16>(v));
}
inline i16 game_header_colony_count() {
    return static_cast<i16>(ds_read16(game_header_field(GAME_HEADER_COLONY_COUNT)));
}
inline void game_header_set_colony_count(i16 v) {
    ds_write16(game_header_field(GAME_HEADER_COLONY_COUNT), static_cast<u16>(v));
}
inline i16 game_header_trade_route_count() {
    return static_cast<i16>(ds_read16(game_header_field(GAME_HEADER_TRADE_ROUTE_COUNT)));
}
inline void game_header_set_trade_route_count(i16 v) {
    ds_write16(game_header_field(GAME_HEADER_TRADE_ROUTE_COUNT), static_cast<u16>(v));
}
inline i16 game_header_reveal_all() {
    return static_cast<i16>(ds_read16(game_header_field(GAME_HEADER_REVEAL_ALL)));
}
inline void game_header_set_reveal_all(i16 v) {
    ds_write16(game_header_field(GAME_HEADER_REVEAL_ALL), static_cast<u16>(v));
}
inline i16 game_header_view_override() {
    return static_cast<i16>(ds_read16(game_header_field(GAME_HEADER_VIEW_OVERRIDE)));
}
inline void game_header_set_view_override(i16 v) {
    ds_write16(game_header_field(GAME_HEADER_VIEW_OVERRIDE), static_cast<u16>(v));
}
inline u8 game_header_difficulty() {
    return ds_read8(game_header_field(GAME_HEADER_DIFFICULTY));
}
inline void game_header_set_difficulty(u8 v) {
    ds_write8(game_header_field(GAME_HEADER_DIFFICULTY), v);
}
inline u8 game_header_king_counter() {
    return ds_read8(game_header_field(GAME_HEADER_KING_COUNTER));
}
inline void game_header_set_king_counter(u8 v) {
    ds_write8(game_header_field(GAME_HEADER_KING_COUNTER), v);
}
inline u8 game_header_king_value() {
    return ds_read8(game_header_field(GAME_HEADER_KING_VALUE));
}
inline void game_header_set_king_value(u8 v) {
    ds_write8(game_header_field(GAME_HEADER_KING_VALUE), v);
}
inline u8 game_header_reserved_bytes(u16 i) {
    return ds_read8(game_header_field(GAME_HEADER_RESERVED_BYTES + i));
}
inline void game_header_set_reserved_bytes(u16 i, u8 v) {
    ds_write8(game_header_field(GAME_HEADER_RESERVED_BYTES + i), v);
}
inline i16 game_header_game_running() {
    return static_cast<i16>(ds_read16(game_header_field(GAME_HEADER_GAME_RUNNING)));
}
inline void game_header_set_game_running(i16 v) {
    ds_write16(game_header_field(GAME_HEADER_GAME_RUNNING), static_cast<u16>(v));
}
inline i16 game_header_human_turn_running() {
    return static_cast<i16>(ds_read16(game_header_field(GAME_HEADER_HUMAN_TURN_RUNNING)));
}
inline void game_header_set_human_turn_running(i16 v) {
    ds_write16(game_header_field(GAME_HEADER_HUMAN_TURN_RUNNING), static_cast<u16>(v));
}
inline i16 game_header_end_of_turn_word() {
    return static_cast<i16>(ds_read16(game_header_field(GAME_HEADER_END_OF_TURN_WORD)));
}
inline void game_header_set_end_of_turn_word(i16 v) {
    ds_write16(game_header_field(GAME_HEADER_END_OF_TURN_WORD), static_cast<u16>(v));
}
inline i16 game_header_war_declared_turn(u16 n) {
    return static_cast<i16>(ds_read16(game_header_field(GAME_HEADER_WAR_DECLARED_TURN + 2 * n)));
}
inline void game_header_set_war_declared_turn(u16 n, i16 v) {
    ds_write16(game_header_field(GAME_HEADER_WAR_DECLARED_TURN + 2 * n), static_cast<u16>(v));
}
inline i16 game_header_rebel_share() {
    return static_cast<i16>(ds_read16(game_header_field(GAME_HEADER_REBEL_SHARE)));
}
inline void game_header_set_rebel_share(i16 v) {
    ds_write16(game_header_field(GAME_HEADER_REBEL_SHARE), static_cast<u16>(v));
}
inline i16 game_header_tory_nation() {
    return static_cast<i16>(ds_read16(game_header_field(GAME_HEADER_TORY_NATION)));
}
inline void game_header_set_tory_nation(i16 v) {
    ds_write16(game_header_field(GAME_HEADER_TORY_NATION), static_cast<u16>(v));
}
inline i16 game_header_intervention_nation() {
    return static_cast<i16>(ds_read16(game_header_field(GAME_HEADER_INTERVENTION_NATION)));
}
inline void game_header_set_intervention_nation(i16 v) {
    ds_write16(game_header_field(GAME_HEADER_INTERVENTION_NATION), static_cast<u16>(v));
}
inline i16 game_header_reserved_word() {
    return static_cast<i16>(ds_read16(game_header_field(GAME_HEADER_RESERVED_WORD)));
}
inline void game_header_set_reserved_word(i16 v) {
    ds_write16(game_header_field(GAME_HEADER_RESERVED_WORD), static_cast<u16>(v));
}
inline i16 game_header_reserved_word2() {
    return static_cast<i16>(ds_read16(game_header_field(GAME_HEADER_RESERVED_WORD2)));
}
inline void game_header_set_reserved_word2(i16 v) {
    ds_write16(game_header_field(GAME_HEADER_RESERVED_WORD2), static_cast<u16>(v));
}
inline i16 game_header_crown_force(u16 kind) {
    return static_cast<i16>(ds_read16(game_header_field(GAME_HEADER_CROWN_FORCE + 2 * kind)));
}
inline void game_header_set_crown_force(u16 kind, i16 v) {
    ds_write16(game_header_field(GAME_HEADER_CROWN_FORCE + 2 * kind), static_cast<u16>(v));
}
inline i16 game_header_intervention_force(u16 kind) {
    return static_cast<i16>(
        ds_read16(game_header_field(GAME_HEADER_INTERVENTION_FORCE + 2 * kind)));
}
inline void game_header_set_intervention_force(u16 kind, i16 v) {
    ds_write16(game_header_field(GAME_HEADER_INTERVENTION_FORCE + 2 * kind), static_cast<u16>(v));
}
inline i16 game_header_market_base_volume(u16 good) {
    return static_cast<i16>(
        ds_read16(game_header_field(GAME_HEADER_MARKET_BASE_VOLUME + 2 * good)));
}
inline void game_header_set_market_base_volume(u16 good, i16 v) {
    ds_write16(game_header_field(GAME_HEADER_MARKET_BASE_VOLUME + 2 * good), static_cast<u16>(v));
}
inline u8 game_header_first_event_bits(u16 i) {
    return ds_read8(game_header_field(GAME_HEADER_FIRST_EVENT_BITS + i));
}
inline void game_header_set_first_event_bits(u16 i, u8 v) {
    ds_write8(game_header_field(GAME_HEADER_FIRST_EVENT_BITS + i), v);
}

inline u16 player_leader_name_offset(u16 n) {
    return player_field(n, PLAYER_LEADER_NAME);
}
inline void player_set_leader_name(u16 n, const char *name) {
    record_write_name(DATA_SEGMENT, player_leader_name_offset(n), PLAYER_NAME_SIZE, name);
}
inline u16 player_country_name_offset(u16 n) {
    return player_field(n, PLAYER_COUNTRY_NAME);
}
inline void player_set_country_name(u16 n, const char *name) {
    record_write_name(DATA_SEGMENT, player_country_name_offset(n), PLAYER_NAME_SIZE, name);
}
inline u8 player_flags(u16 n) {
    return ds_read8(player_field(n, PLAYER_FLAGS));
}
inline void player_set_flags(u16 n, u8 v) {
    ds_write8(player_field(n, PLAYER_FLAGS), v);
}
inline u8 player_controller(u16 n) {
    return ds_read8(player_field(n, PLAYER_CONTROLLER));
}
inline void player_set_controller(u16 n, u8 v) {
    ds_write8(player_field(n, PLAYER_CONTROLLER), v);
}
inline i16 player_next_colony_name(u16 n) {
    return static_cast<i16>(ds_read16(player_field(n, PLAYER_NEXT_COLONY_NAME)));
}
inline void player_set_next_colony_name(u16 n, i16 v) {
    ds_write16(player_field(n, PLAYER_NEXT_COLONY_NAME), static_cast<u16>(v));
}

// The near address of power n's country name as the screens show it: after the declaration of
// independence (state_flags bit 0) the tory power is given the human power's name; every other
// power, and every power before the declaration, its own.
u16 player_country_name(u16 n);
