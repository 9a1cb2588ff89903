// The colony screen's run loop and its shared services: colony_screen_run selects the colony,
// draws the screen (a completed building dissolving in), shows the tutorial hints, runs one
// pass of input per clock tick until the player leaves (in demo mode it closes itself after
// 600 ticks, a key or a release saving slot 5), deletes the colony when its last colonist went,
// and redraws the map screen. The state words are listed in colony_screen_state.h.
#pragma once

#include "machine.h"

// ---- queries ----
u16 colony_screen_click_delay_passed();

// ---- commands ----
void colony_screen_run(u16 colony);
void colony_screen_update();
void colony_screen_blink();
void colony_screen_redraw();
void colony_screen_redraw_and_check_shortage();
void colony_screen_reload();
void colony_screen_toggle_numbers();
void colony_screen_redraw_parts(u16 with_tabs);

constexpr u16 CS_SECTION_TUTORIAL4 = 0x0BA7;
constexpr u16 CS_SECTION_TUTORIAL12 = 0x0B28;
constexpr u16 CS_SECTION_TUTORIAL16 = 0x0BBD;
constexpr u16 CS_DEMO_SLOT = 5;
constexpr u32 CS_DEMO_TICKS = 599;
