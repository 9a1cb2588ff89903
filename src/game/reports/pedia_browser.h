// The encyclopaedia's browser: the index of one category's entries (or of all seven, category
// 7), sorted by name, in three columns of 24 rows on the wood panel, with "(Next)" on the left of
// the top strip when there are more than 72 entries and "(Done)" on the right. The keys and the
// mouse move a highlight; Enter, space or a release over a name opens its page, after which the
// index comes back at its first column with entry 0 highlighted; Escape or a release off the
// names closes it.
//
// Entry i stands in column i / 24 (x 100k + 5 on the page), row i mod 24 (y 7r + 25); its cell
// is 100 x 7. Labels 108 title, 109 "(Next)", 110 "(Done)"; colours DS:0830h, 0831h, 0835h; the
// mouse record's x DS:07E8h, y DS:07EAh, active DS:07F6h, released DS:07F4h.
#pragma once

#include "machine.h"

constexpr i16 PEDIA_NONE = -1, PEDIA_NEXT = -2, PEDIA_DONE = -3;

u16 pedia_entry_position(u16 entry, u16 x, u16 y);
i16 pedia_entry_at_mouse();
void pedia_draw_index(i16 highlight, u16 show);
void pedia_browse(u16 category);
