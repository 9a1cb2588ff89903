// The naval advisor's report: the power's ships, one row each with cargo, position and
// destination, in a ruled table of four columns; land units on water tiles (aboard ships at
// sea) get rows of their own. Seven rows a page.
//
// report_naval_advisor's frame (offsets below BP; 106 bytes): -80 the text buffer, -82 a page
// shown, -84 amount, -86 row x, -88 row y, -90 cargo x then position x, -92 slot, -94 position
// y, -96 cargo picture base, -98 cargo type, -100 rows, -102 text x, -104 unit, -106 text y.
// report_naval_title's (88 bytes): -80 the text buffer, -82 x 2, -84 y 25, -86 index, -88 y 27.
#pragma once

#include "machine.h"

void report_naval_advisor(u16 nation);
void report_naval_title(u16 nation);
