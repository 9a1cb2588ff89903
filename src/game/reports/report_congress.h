// The continental congress report: what the liberty bells are gathered for and a bar of bells,
// the rebel and tory shares with their icons, the expeditionary force and the intervention force
// with their numbers, and the founding fathers of the power's congress. From the map screen the
// continental congress screen follows.
//
// Frame (offsets below BP; 110 bytes): -80 the text buffer, -82 father columns, -84 bells
// needed, -86 x 4, -88 expeditionary sum, -90 y, -92 intervention sum, -94 father rows, -98 the
// loop index, -100 rebels, -102 bells shown, -104 father x, -106 father y, -108 tories, -110
// population.
#pragma once

#include "machine.h"

constexpr u16 REPORT_COLONY_SCREEN_RUNNING = 0x0346;
constexpr u16 REPORT_EUROPE_SCREEN_RUNNING = 0x9E38;

void report_continental_congress(u16 nation);
