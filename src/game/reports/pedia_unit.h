// The encyclopaedia's unit page: the unit drawn as the map draws it (every kind of colonist for
// the colonists; the plain and the expert version of the colonist trades; the sound and the
// damaged gun), a line naming what the pictures show, a line of figures and the section UNITt
// of PEDIA.TXT. The pictures come from a display-only unit appended to the unit table for the
// time of the drawing and deleted before the page returns; with a full table (300 units) no
// display unit is made and no picture drawn.
//
// Data: the human nation DS:5398h, the unit table, unit type records DS:5230h + 14t, job
// records, labels 65 "Veteran", 106 "and", 179 "Combat", 180 "Attack", 181 "Cargo Holds",
// 182 "Moves", 201 "Damaged"; "UNIT" DS:1ED3h; the plain colour DS:0830h.
#pragma once

#include "machine.h"

constexpr u16 PEDIA_UNIT_PREFIX = 0x1ED3;
constexpr i16 PEDIA_UNIT_TABLE_FULL = 300;

void pedia_show_unit(u16 type);
