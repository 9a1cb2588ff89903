// The church affairs report: the crosses the power has gathered as a row of cross icons laid out
// for the crosses its next recruit needs; with the cheat menu the two numbers as well.
//
// Frame (offsets below BP; 44 bytes): -40 the text buffer (40), -42 x 10, -44 y 25.
#pragma once

#include "machine.h"

constexpr u16 REPORT_CROSSES_FORMAT = 0x11A9; // "(%d of %d)"

void report_religious_advisor(u16 nation);
