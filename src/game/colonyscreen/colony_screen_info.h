// The colony screen's info panel (x 211-301, y 130-177) and its tab strip (x 303-319,
// y 132-176): page 0 the production summary, page 1 the units present that carry no goods,
// page 2 what the colony builds with its hammer rows, the tools it needs and the "BUY" and
// "CHANGE" buttons.
#pragma once

#include "machine.h"

void colony_screen_tab_metrics(u16 count, u16 icon, u16 width_out, u16 height_out, u16 total_out);
void colony_screen_draw_info_panel(u16 show);
void colony_screen_draw_info_tabs(u16 show, u16 pressed);
void colony_screen_draw_tab_icons(u16 chosen, u16 count, u16 first_icon);
void colony_screen_draw_units_present();
void colony_screen_draw_production();
void colony_screen_draw_production_summary();
i16 colony_screen_draw_production_title(u16 text, u16 tools_out, u16 hammers_out);

constexpr u16 CS_LABEL_UNITS_HERE = 0x939A;
constexpr u16 CS_LABEL_NEEDS = 0x2E10;
