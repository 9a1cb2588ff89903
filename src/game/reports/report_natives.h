// The native affairs report: the tribes the power has met (and the extinct ones), a block of two
// lines each: a face for the tribe's alarm, its people, its level; its settlements, the power's
// missions among them, its muskets and its horse herds.
//
// Frame (offsets below BP; 110 bytes): -2 the tribe's nation id, -82 the text buffer (80), -84
// the alarm quarter, -86 missions, -88 village index, -90 block x, -92 block y, -94 villages,
// -100 tribe index, -104 text x, -106 muskets, -108 text y, -110 text colour (byte).
#pragma once

#include "machine.h"

void report_indian_advisor(u16 nation);
