// The status panel: the column of text and icons below the minimap (x 240 to 319) with the
// season and year, the treasury and tax, and what stands on the tile under the map cursor: the
// selected unit with its moves and orders, who holds the land, its terrain and features, a
// colony or village, and the units there. Drawn in the tiny font from x 242, y 51; a line is
// the font's height + 1.
//
// Read: the cursor (8540h, 853Eh), the game header (year, season, mode, selected unit, the
// nations to move and viewing, reveal-all 53A2h, the debug word 53A4h, the cheat menu 5383h bit
// 5, the end-of-turn word 53C6h), the debug detail 0894h bit 0, the labels 93A0h (gold), 93B0h
// (tax), 96F4h-96FAh (Moves, At, With, the goods label), the names tables (seasons, nation
// adjectives 97F0h, orders 9804h, resources, goods, OTHER_NAMES 2DB0h, MISC labels 2DBAh), the
// colours 0830h (text) and 0836h (highlight), the sell prices 84BCh + 16n + g (the order of a
// colony's goods and of a cargo's icons). Written: 9E56h, the end-of-turn notice's row.
#pragma once

#include "machine.h"

constexpr u16 PANEL_GOLD_LABEL = 0x93A0;
constexpr u16 PANEL_TAX_LABEL = 0x93B0;
constexpr u16 PANEL_MOVES_LABEL = 0x96F4;
constexpr u16 PANEL_AT_LABEL = 0x96F6;
constexpr u16 PANEL_WITH_LABEL = 0x96F8;
constexpr u16 PANEL_GOODS_LABEL = 0x96FA;
constexpr u16 PANEL_NATION_ADJECTIVES = 0x97F0;
constexpr u16 PANEL_DEBUG_WORD = 0x53A4;
constexpr u16 PANEL_DEBUG_DETAIL = 0x0894;
constexpr u16 PANEL_HIGHLIGHT = 0x0836;
constexpr u16 PANEL_SELL_PRICES = 0x84BC;
constexpr i16 PANEL_TEXT_X = 242;
constexpr i16 PANEL_TEXT_Y = 51;
constexpr i16 PANEL_LIST_END = 184;
// The line drawers of status_panel_draw_line.
constexpr u16 PANEL_LINE_TERRAIN = 0;
constexpr u16 PANEL_LINE_FEATURE = 1;

// The text in the tiny font at (x, y) in the plain text colour, or all in one colour; AX the x
// after it.
u16 status_panel_text_draw(far_pointer text, u16 x, u16 y);
u16 status_panel_text_draw_colored(far_pointer text, u16 x, u16 y, u16 colour);
// The panel's game part: show puts it on the screen at the end; other_turn (another power moves)
// shows the human power's treasury and nothing below it.
void status_panel_draw_contents(u16 show, u16 other_turn);
// Shows the panel's rows 50 to 199.
void status_panel_show();
// "(" + the drawer's text for value + ")" at the words DS:x, DS:y; y moves down one line.
void status_panel_draw_line(u16 drawer, u16 value, u16 x, u16 y);
void status_panel_draw_terrain_line(i16 terrain, u16 x, u16 y);
void status_panel_draw_feature_line(u16 code, u16 x, u16 y);
// A feature line at the panel's position while the panel is being drawn (no redirection).
void status_panel_redraw_feature_line(u16 code, u16 x, u16 y);
// Appends "At: (x, y)" of the cursor to the string at DS:s.
u16 status_panel_append_position(u16 s);
// A foreign unit's icon with its nation and type at the words DS:x, DS:y; y moves down 18.
void status_panel_draw_unit_line(i16 unit, u16 x, u16 y);
// The map screen's part of the whole-screen redraw: status area, top line, view and panel.
void map_screen_redraw_panels();
// The whole map screen drawn again; in a resizable window it enters the wide map mode and
// follows the window's size.
void screen_redraw_all();
// The panel with its background (and, in the wide map mode, its margins).
void status_panel_draw(u16 show);
// The panel drawn again and shown for the boxes that follow a change of `unit` inside its move
// (its new square, a trade learnt), so that they stand over the unit as it now is. Only for the
// selected unit in move mode, of the viewing power in its own turn, with the map screen shown
// (no colony screen, no Europe) and outside an AI trial; else nothing.
void status_panel_draw_for_unit(i16 unit); // not a game function
// The panel drawn again and shown for the boxes that tell a battle's outcome (a unit taken,
// demoted, damaged, destroyed or promoted, a colony lost), in whoever's turn the battle is
// fought, so that they stand over the game as the battle left it: the selected unit or the
// cursor's square as they now are. Only while a European power looks at the map screen (no
// colony screen, no Europe) and outside an AI trial; else nothing. Like the helper above, it
// leaves the game's state as it was.
void status_panel_draw_for_battle(); // not a game function
void status_panel_draw_background();
// A unit's cargo as goods icons from (x, y), the cheapest first.
void status_panel_draw_cargo(i16 unit, u16 x, u16 y);
