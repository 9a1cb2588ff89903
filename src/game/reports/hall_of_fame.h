// The hall of honour and the end of a game. The file HALLFAME.DAT in the game folder keeps the
// five best finished games, exactly 210 bytes: five hall_of_fame_record one after the other,
// highest percentage first, no header. A missing or short file reads as five empty places.
// A page with a new record writes the file when it is dismissed, under the game folder's hold
// (dos_save_hold_take, as a save): it reads the file again, puts the record into the places
// as they stand then (another program may have recorded one while the page was up) and says
// in one line what became of the record. A page without one writes nothing. The write goes
// to a temporary file that replaces the old one only when it is whole, so a failed write keeps
// the old file and says so in one line. A write cut short between its renames (a kill, a crash)
// leaves no HALLFAME.DAT: before the hall is read, the file is put back from the newer whole
// one of HALLFAME.TMP and HALLFAME.BAK, said in one line. A damaged place (a nation not -1 to
// 3, a difficulty not 0 to 4) reads as empty, and a name is cut at its 24th byte.
//
// hall_of_fame_record, 42 bytes, words little-endian and signed:
//   +0  24  leader name, NUL-terminated       +24 nation 0-3, -1 an empty place
//   +26 independence declared (0 or 1)       +28 the war of independence won (0 or 8)
//   +30 year of the end   +32 season         +34 difficulty 0-4
//   +36 score             +38 percentage, the sort key         +40 exploits rank (-1 none)
//
// hall_of_fame_show's frame (below its BP): -2 the file-was-read flag, then the place shown;
// -256 six records (the sixth the place that falls out); -336 text buffer (80 bytes); -338 x;
// -340 the new record's place (-1 none); -342 moving index; -344 y; -346 record index; -348
// the stream; -350 x of a second line; -352 colour; -354 DI; -356 SI.
// game_end_show_score's frame: the record at BP-42, the exploits rank word at BP-44.
#pragma once

#include "machine.h"

constexpr u16 HALL_RECORD_SIZE = 42;
constexpr u16 HALL_PLACES = 5;
constexpr u16 HALL_FILE_SIZE = HALL_RECORD_SIZE * HALL_PLACES; // 210
constexpr u16 HALL_NAME = 0;
constexpr u16 HALL_NAME_SIZE = 24;
constexpr u16 HALL_NATION = 24;
constexpr u16 HALL_INDEPENDENCE = 26;
constexpr u16 HALL_WAR_WON = 28;
constexpr u16 HALL_YEAR = 30;
constexpr u16 HALL_SEASON = 32;
constexpr u16 HALL_DIFFICULTY = 34;
constexpr u16 HALL_SCORE = 36;
constexpr u16 HALL_PERCENT = 38;
constexpr u16 HALL_RANK = 40;
static_assert(HALL_RANK + 2 == HALL_RECORD_SIZE);

constexpr u16 HALL_READ_MODE = 0x11EF;           // "rb"
constexpr u16 HALL_READ_NAME = 0x11F2;           // "HALLFAME.DAT"
constexpr u16 HALL_BACKGROUND = 0x11FF;          // "WOODPANL"
constexpr u16 HALL_INDEPENDENT_SECTION = 0x1208; // "INDEPENDENT" of NAMES.TXT
constexpr u16 HALL_RULE_BEFORE = 0x121A;         // "--- "
constexpr u16 HALL_RULE_AFTER = 0x121F;          // " ---"
constexpr u16 HALL_WRITE_MODE = 0x1224;          // "wb"
constexpr u16 HALL_WRITE_NAME = 0x1227;          // "HALLFAME.DAT"
constexpr u16 HALL_FRAME_SIZE = 356;

// Reads the hall, puts the record (a near pointer, 0 for none) in its place, shows the five
// places and, with a record, records it in the file as it stands then.
void hall_of_fame_show(u16 record);
// The end of a game: the player's record, the score, the score and exploits screens, the hall.
void game_end_show_score();
