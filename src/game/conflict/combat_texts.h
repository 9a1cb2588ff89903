// The section names and other texts of the battles, losses, raids and treasure, near texts of
// the data segment (rows of the data-segment ledger, owner combat), and the modifier block that
// every battle fills (combat_modifiers, DS:8D00h-8D09h and DS:A156h/A158h).
#pragma once

#include "game_header.h"
#include "machine.h"

// ---- combat_modifiers ----
//   DS:8D00h u8  attacker_flags       low flags: 01h attacking, 02h veteran, 04h cargo, 80h ambush
//   DS:8D01h u8  attacker_high_flags  01h tired (2/3), 08h guns in the open, 10h nation 2 against
//                                     natives, 40h privateer father, 80h bombard
//   DS:8D02h u8  defender_flags       02h veteran, 04h cargo, 08h village, 10h advanced tribe,
//                                     20h capital, 40h colony, 80h terrain
//   DS:8D03h u8  defender_high_flags  02h colonist defends, 04h colony muskets, 08h guns in the
//                                     open, 20h fortified, 40h privateer father
//   DS:8D04h i16 ambush_bonus         the terrain bonus in quarters that goes to the attacker
//   DS:8D06h i16 attacker_base        DS:8D08h i16 defender_base
//   DS:A156h u8  attacker_extra_flags 02h tory strife, 04h rebel strife, 08h tired (1/3)
//   DS:A158h u8  defender_extra_flags 01h guns against a raid
//   DS:1B04h i16 last_combat_village  DS:1B06h i16 last_combat_colony (FFFFh until one is met)
constexpr u16 COMBAT_FLAGS = 0x8D00; // + 2 side: the low flags, + 1 the high flags
constexpr u16 COMBAT_ATTACKER_FLAGS = 0x8D00;
constexpr u16 COMBAT_ATTACKER_HIGH = 0x8D01;
constexpr u16 COMBAT_DEFENDER_FLAGS = 0x8D02;
constexpr u16 COMBAT_DEFENDER_HIGH = 0x8D03;
constexpr u16 COMBAT_AMBUSH_BONUS = 0x8D04;
constexpr u16 COMBAT_BASE = 0x8D06;        // + 2 side
constexpr u16 COMBAT_EXTRA_FLAGS = 0xA156; // + 2 side
constexpr u16 COMBAT_ATTACKER_EXTRA = 0xA156;
constexpr u16 COMBAT_DEFENDER_EXTRA = 0xA158;
constexpr u16 COMBAT_LAST_VILLAGE = 0x1B04;
constexpr u16 COMBAT_LAST_COLONY = 0x1B06;

inline void combat_flag_set(u16 offset, u8 bits) {
    ds_write8(offset, static_cast<u8>(ds_read8(offset) | bits));
}

// ---- the texts ----
constexpr u16 COMBAT_TEXT_HALF = 0x1520;              // "HALF"
constexpr u16 COMBAT_TEXT_EVASIVE = 0x1525;           // "EVASIVE"
constexpr u16 COMBAT_TEXT_BAD_DEFENSE = 0x152D;       // "Bad defense"
constexpr u16 COMBAT_TEXT_COLONISTCAPTURE = 0x1539;   // "COLONISTCAPTURE"
constexpr u16 COMBAT_TEXT_COLONISTCAPTURE2 = 0x1549;  // "COLONISTCAPTURE2"
constexpr u16 COMBAT_TEXT_LOOTCAPTURE = 0x155A;       // "LOOTCAPTURE"
constexpr u16 COMBAT_TEXT_WAGONCAPTURE = 0x1566;      // "WAGONCAPTURE"
constexpr u16 COMBAT_TEXT_DEMOTE = 0x1573;            // "DEMOTE"
constexpr u16 COMBAT_TEXT_ARTILLERY = 0x157A;         // "ARTILLERY"
constexpr u16 COMBAT_TEXT_ARTILLERY2 = 0x1584;        // "ARTILLERY2"
constexpr u16 COMBAT_TEXT_CARGOCAPTURE = 0x158F;      // "CARGOCAPTURE"
constexpr u16 COMBAT_TEXT_SHIPDAMAGE = 0x159C;        // "SHIPDAMAGE"
constexpr u16 COMBAT_TEXT_SHIPSUNK = 0x15A7;          // "SHIPSUNK"
constexpr u16 COMBAT_TEXT_PICKACARGO = 0x15B0;        // "PICKACARGO"
constexpr u16 COMBAT_TEXT_CONTINENTAL = 0x15C0;       // "CONTINENTAL"
constexpr u16 COMBAT_TEXT_VETERAN = 0x15CC;           // "VETERAN"
constexpr u16 COMBAT_TEXT_VALOR = 0x15D4;             // "VALOR"
constexpr u16 COMBAT_TEXT_EUROPEWIN = 0x15DA;         // "EUROPEWIN"
constexpr u16 COMBAT_TEXT_EUROPELOSE = 0x15E4;        // "EUROPELOSE"
constexpr u16 COMBAT_TEXT_HOWTOWIN = 0x15EF;          // "HOWTOWIN"
constexpr u16 COMBAT_TEXT_CAPTURED = 0x15F8;          // "CAPTURED"
constexpr u16 COMBAT_TEXT_CAPTURED2 = 0x1601;         // "CAPTURED2"
constexpr u16 COMBAT_TEXT_CAPTURED3 = 0x160B;         // "CAPTURED3"
constexpr u16 COMBAT_TEXT_INDIANWIN0 = 0x1615;        // "INDIANWIN0"
constexpr u16 COMBAT_TEXT_INDIANLOSE = 0x1620;        // "INDIANLOSE"
constexpr u16 COMBAT_TEXT_INDIANBURNCOLONY = 0x162B;  // "INDIANBURNCOLONY"
constexpr u16 COMBAT_TEXT_INDIANBURNCOLONY2 = 0x163C; // "INDIANBURNCOLONY2"
constexpr u16 COMBAT_TEXT_INDIANWINCOLONY = 0x164E;   // "INDIANWINCOLONY"
constexpr u16 COMBAT_TEXT_INDIANWINCOLONY2 = 0x165E;  // "INDIANWINCOLONY2"
constexpr u16 COMBAT_TEXT_INDIANSLAVES = 0x166F;      // "INDIANSLAVES"
constexpr u16 COMBAT_TEXT_LOOT = 0x167C;              // "LOOT"
constexpr u16 COMBAT_TEXT_LOOT2 = 0x1681;             // "LOOT2"
constexpr u16 COMBAT_TEXT_INDIANBOW = 0x1687;         // "INDIANBOW"
constexpr u16 COMBAT_TEXT_KINGGALLEON = 0x1691;       // "KINGGALLEON"
constexpr u16 COMBAT_TEXT_DIGIT2 = 0x169D;            // "2"
constexpr u16 COMBAT_TEXT_DIGIT3 = 0x169F;            // "3"
constexpr u16 COMBAT_TEXT_LOOTCASH = 0x16A1;          // "LOOTCASH"
constexpr u16 COMBAT_TEXT_CASHTREASURE = 0x16AA;      // "CASHTREASURE"
constexpr u16 COMBAT_TEXT_RAIDWREAK = 0x16B7;         // "RAIDWREAK"
constexpr u16 COMBAT_TEXT_RAIDSTORES = 0x16C1;        // "RAIDSTORES"
constexpr u16 COMBAT_TEXT_RAIDBURN = 0x16CC;          // "RAIDBURN"
constexpr u16 COMBAT_TEXT_RAIDSHIP = 0x16D5;          // "RAIDSHIP"
constexpr u16 COMBAT_TEXT_RAIDGOLD = 0x16DE;          // "RAIDGOLD"
constexpr u16 COMBAT_TEXT_RAIDNOTHING = 0x16E7;       // "RAIDNOTHING"

// ---- the statistics of the powers that the battles change (DS:924Ch ... DS:9424h) ----
inline u16 combat_units_of_type_at(u16 n, u16 type) {
    return static_cast<u16>(0x924C + 19 * n + type);
}
inline u8 combat_units_of_type(u16 n, u16 type) {
    return ds_read8(combat_units_of_type_at(n, type));
}
inline u8 combat_colony_count(u16 n) {
    return ds_read8(static_cast<u16>(0x9298 + n));
}
inline u8 combat_colony_population(u16 n) {
    return ds_read8(static_cast<u16>(0x940C + n));
}
constexpr u16 COMBAT_COLONIST_UNITS = 0x9410;
constexpr u16 COMBAT_SHIP_HOLDS = 0x9414;
constexpr u16 COMBAT_SHIP_COUNT = 0x9418;
constexpr u16 COMBAT_WARSHIP_COUNT = 0x9424;
// Where unit_unload_hold leaves the amount it removed, and whether the last seized cargo was
// taken without the player's choice.
constexpr u16 COMBAT_UNLOADED_AMOUNT = 0x8DC4;
constexpr u16 COMBAT_CARGO_CAPTURE_REPORT = 0xA154;
// The units offered in Europe: 6 rows of 6 bytes, +1 the unit type, +2 a number.
constexpr u16 COMBAT_EUROPE_PURCHASES = 0x978C;

// The European power is played by a person.
inline bool combat_human(i16 nation) {
    return nation >= 0 && nation < 4 && ds_read8(static_cast<u16>(0x540E + 52 * nation + 49)) == 0;
}
// Unit types 13 to 18 are the ships.
inline bool combat_type_is_ship(u8 type) {
    return type >= 13 && type <= 18;
}
inline bool combat_independence_declared() {
    return (game_header_state_flags() & STATE_FLAG_INDEPENDENCE) != 0;
}
