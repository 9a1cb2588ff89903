// The words of a staged saved game that the load or the game's next turn takes as an index into
// a table or as a count, checked before the load copies anything into the game. The game writes
// each of them in its table's range (or as its own "none" value); a file that holds another
// value was damaged or edited, and loading it would let the game read or write outside the
// table (a tory power of 770 sets a colour byte 770 bytes past the nation colour table, in the
// middle of the ".SAV" text). Such a file is refused with one line, as the other damaged files.
//
// Checked: the header's powers (current, viewing, human, tory, intervening, forced view),
// difficulty, season, selected unit and trade-route count; the map view's zoom and each power's
// saved view zoom; the players' controllers; the powers' founding father being chosen; each live
// colony's power, population, its colonists' jobs, its tile workers and what it
// builds; each live unit's type, nation, orders, holds, stack links, home, specialty or trade
// route and stop; each live village's tribe, mission and goods; each tribe's level; each live
// trade route's stop count, stop colonies and list counts. The counts of the counted blocks and
// the places on the map are the save file's own checks.
#pragma once

#include "machine.h"

#include <string>
#include <vector>

// Why the staged rest of a saved game (after block 0: blocks 1-41 where starts puts them, then
// the layers and the trailer, which ends with the trade routes) holds a
// word out of its table's range, as a line says it ("its tory power 770 is no power of the
// game", "unit 12's type 41 is out of range"), or empty when every checked word is in range.
// The staged bytes must be whole (their length agreed with their blocks and map size).
// not a game function
std::string save_file_check_records(const std::vector<u8> &data, const std::vector<u32> &starts);
