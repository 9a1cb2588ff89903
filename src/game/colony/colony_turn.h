// A colony's turn: its fort fires, its claims and production are brought up to date, the goods
// of the turn are added and the custom house sells, liberty bells are reckoned with the colony's
// share and government, colonists gain experience, are taught and may learn a trade, the colony
// grows or starves, what it builds is finished, goods above its storage room are lost, and its
// mines wear out. Messages go to the player at the keyboard; the answers collect in the visit
// request DS:A898h, and the colony screen opens at the end of the turn when it is set.
//
// colony_process_turn keeps its DOS-memory locals in the 304-byte frame its caller leaves below
// BP: the text buffer for section names built at run time at BP-94, the tools a production needs
// at BP-12 and the building it makes at BP-110. colony_process_turn_with_frame makes that frame
// itself.
#pragma once

#include "machine.h"

constexpr u16 COLONY_TURN_FRAME = 304;
// One byte per skill: how many of the nation's colonists have it.
constexpr u16 SPECIALTY_COUNTS = 0x9430;

i16 selected_colony_show_turn_message(u16 section);

void colony_process_turn(i16 c);
void colony_process_turn_with_frame(i16 c);
