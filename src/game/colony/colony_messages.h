// Colony messages, completing production and depleting mines. selected_colony_show_message is
// the one way colony code speaks to the player: an advisor's GAME.TXT message about the selected
// colony, shown only to the player at the keyboard (DS:A897h), that can offer to open the colony
// screen ("Keep playing." / "Go to colony."; result 1 for the second). Completion turns the
// hammers into a building, a storage or capitol level, or a unit; depletion uses up the
// deposits the colony's miners work.
//
// The GAME.TXT section names of the colony's turn, completion, mines and fort fire are strings
// of the data segment (ledger rows of colony_turn).
#pragma once

#include "machine.h"

constexpr u16 COLONY_VISIT_REQUEST = 0xA898;     // u8: the player asked to open the colony screen
constexpr u16 COLONY_SCREEN_OPEN = 0x0890;       // i16, nonzero while the colony screen runs
constexpr u16 COLONY_SCREEN_INFO_TAB = 0x0337;   // u8
constexpr u16 COLONY_SCREEN_PLACE_WORD = 0x0346; // i16
constexpr u16 COLONY_BUILDING_DONE = 0x034A;     // i16: the building just completed, -1 none
constexpr u16 MESSAGE_ADVISOR = 0x1F5E;          // i16: the next box's advisor portrait, -1 none
constexpr u16 MISC_KEEP_PLAYING = 34;
constexpr u16 MISC_GO_TO_COLONY = 35;

constexpr u16 SECTION_REBELMAJORITY = 0x1700;
constexpr u16 SECTION_REBELUNANIMOUS = 0x170E;
constexpr u16 SECTION_TORYMINORITY = 0x171D;
constexpr u16 SECTION_TORYMAJORITY = 0x1A20;
constexpr u16 SECTION_SONSUP = 0x1A2D;
constexpr u16 SECTION_SONSDOWN = 0x1A34;
constexpr u16 SECTION_INEFFICIENT = 0x1747;
constexpr u16 SECTION_EFFICIENT = 0x1753;
constexpr u16 SECTION_TRAINFAIL = 0x175D;
constexpr u16 SECTION_TRAINCRIMINAL = 0x1767;
constexpr u16 SECTION_TRAININDENTURED = 0x1775;
constexpr u16 SECTION_TRAINPROFESSION = 0x1785;
constexpr u16 SECTION_NEWCOLONIST = 0x1795;
constexpr u16 SECTION_FOOD1 = 0x17A1;
constexpr u16 SECTION_FOOD2 = 0x17A7;
constexpr u16 SECTION_VANISH = 0x17AD;
constexpr u16 SECTION_STARVE1 = 0x17B4;
constexpr u16 SECTION_STARVE2 = 0x17BC;
constexpr u16 SECTION_FOODLOW = 0x17C4;
constexpr u16 SECTION_LUMBER = 0x17CC;
constexpr u16 SECTION_COTTON = 0x17D3;
constexpr u16 SECTION_TOBACCO = 0x0640;
constexpr u16 SECTION_CANESUGAR = 0x0648;
constexpr u16 SECTION_FURS = 0x17EC;
constexpr u16 SECTION_ORE = 0x17F1;
constexpr u16 SECTION_TOOLS = 0x17F5;
constexpr u16 SECTION_ALREADYHAVE = 0x17FB;
constexpr u16 SECTION_NEEDTOOLS = 0x1807;
constexpr u16 SECTION_SPOIL1 = 0x1811;
constexpr u16 SECTION_SPOIL2 = 0x1818;
constexpr u16 SECTION_CARGOREADY0 = 0x181F;
constexpr u16 SECTION_TUTORIAL6 = 0x182B;
constexpr u16 SECTION_BUILT = 0x1835;
constexpr u16 SECTION_NOMOREWAREHOUSE = 0x183B;
constexpr u16 SECTION_NOMOREWAGONS = 0x184B;
constexpr u16 SECTION_DEPLETION = 0x1858;
constexpr u16 SECTION_FORTFIRE = 0x1862;
constexpr u16 TEXT_ZERO = 0x186B;      // "0"
constexpr u16 TEXT_FULL_STOP = 0x186D; // "."

i16 selected_colony_show_message(u16 section, i16 offer, i16 tab, i16 x, i16 y, i16 advisor,
                                 i16 sound);
// Shows a section with the visit answers when no visit was asked for yet, and notes the answer in
// the visit request byte; returns the answer. Used by the colony's turn messages.
// not a game function
i16 colony_show_and_note(u16 section, i16 tab, i16 x, i16 y, i16 advisor, i16 sound);

void selected_colony_complete_production();
void selected_colony_deplete_mines();
