// The labour advisor's report: the power's colonists counted by specialty in a grid of 26 cells
// (icon, experts' name, count); a click on a cell opens its detail page (away in Europe, in
// America outside the colonies, in the colonies, and the colonies by name). Specialty 28 (no
// specialty) is shown in the cell of 19 with both counts; 18 and 23 have no cell.
//
// report_labor_advisor's frame (offsets below BP; 288 bytes): -58 cell x (29 words), -138 the
// text buffer, -196 counts (29 words), -254 cell y (29 words), -256 the wait's result, -270 the
// colony then the specialty, -282 the unit then the clicked specialty. The detail page's (206
// bytes): -2 away, -82 the text buffer, -90 the specialty sought, -94 in America, -102 in
// colonies, -204 the per-colony counts (48 words), -206 the colony under a unit.
#pragma once

#include "machine.h"

constexpr u16 REPORT_MOUSE_X = 0x07E8, REPORT_MOUSE_Y = 0x07EA;
constexpr i16 REPORT_SPECIALTIES = 29;

void report_labor_advisor(u16 nation);
void report_labor_specialty_detail(u16 nation, u16 specialty, u16 count);
void report_draw_specialty_icon(u16 specialty, u16 x, u16 y);
// This file's copies of the frame's title and last step: the title across the whole screen.
void report_labor_draw_title_string(u16 n, u16 y, u16 colour);
u16 report_labor_finish_and_wait();
