// The minimap: one pixel per tile for a window of 56 x 39 tiles around the map view's centre
// in the top right corner of the map screen, with the view's extent as a white frame. A pixel
// shows the tile's terrain colour, the colour of the nation whose settlement or unit stands
// there, or black where the viewing nation has not seen the tile.
//
// Data segment: 9CCCh i16 origin x, 9CCAh i16 origin y (the tile at the top-left pixel);
// A576h u8[29] the terrain colour of kinds 0-28 (27 mountains, 28 hills), filled at start-up;
// 0848h u8 per nation the nation colours (the names tables fill them).
// Tile (x, y) is the screen pixel (252 + x - origin x, 9 + y - origin y), in the wide map mode
// moved right by the view pixel width less 240.
#pragma once

#include "machine.h"

constexpr u16 MINIMAP_ORIGIN_X = 0x9CCC;
constexpr u16 MINIMAP_ORIGIN_Y = 0x9CCA;
constexpr u16 MINIMAP_TERRAIN_COLORS = 0xA576;
constexpr u16 MINIMAP_NATION_COLORS = 0x0848;
constexpr i16 MINIMAP_TILES_ACROSS = 56;
constexpr i16 MINIMAP_TILES_DOWN = 39;
constexpr i16 MINIMAP_COLUMN = 252;
constexpr i16 MINIMAP_ROW = 9;

// The minimap's shift to the right in the wide map mode (0 in the classic screen).
i16 minimap_shift(); // not a game function

void minimap_draw(i16 nation);
void minimap_draw_area(i16 x, i16 y, i16 w, i16 h, i16 nation, u16 white);
void minimap_redraw(u16 show, i16 nation);
// Writes the clipped width and height into its w and h argument words.
void minimap_redraw_area(i16 x, i16 y, i16 w, i16 h, u16 show, i16 nation, u16 white);
void minimap_centre_on_view();
void minimap_draw_view_frame();
void minimap_init_colors();
u8 minimap_sprite_color(u16 sprite);
u8 minimap_terrain_color(u16 kind);
u8 minimap_color_of(u16 mode, u16 n);
