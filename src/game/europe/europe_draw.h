// The Europe screen's drawing and the counts the rest of the screen works with: the picture,
// the title line, the market row, the port with the selected ship's holds, the boxes of ships
// at sea, the docks and the three buttons; the lists of ships and dock units in Europe.
#pragma once

#include "machine.h"

void europe_load_picture();
void europe_screen_draw();
void europe_screen_reload();
void europe_screen_redraw();
void europe_screen_blink();
void europe_screen_show_title(u16 show);
void europe_screen_draw_market(u16 show);
void europe_screen_draw_docks(u16 show);
void europe_screen_draw_ships_at_sea(u16 show);
void europe_screen_draw_outbound_ships(u16 show);
void europe_screen_draw_inbound_ships(u16 show);
void europe_screen_draw_ship(i16 unit, i16 base_x, i16 limit, i16 gap, u16 counter, i16 colour);
void europe_screen_draw_dock_units(u16 show);
void europe_screen_draw_dock_unit(i16 unit, i16 base_x, u16 counter, i16 colour);
void europe_screen_draw_buttons(u16 show);
u16 europe_screen_draw_button(u16 label, u16 x, u16 y, u16 flags);
u16 europe_screen_button_size(u16 label, u16 text_width, u16 button_width, u16 button_height);
u16 europe_ship_slot_position(i16 n, i16 base_x, i16 limit, i16 gap, u16 kind_out, u16 x_out,
                              u16 y_out, u16 width_out, u16 height_out);
void europe_cargo_slot_position(i16 s, u16 x_out, u16 y_out, u16 width_out, u16 height_out);
u16 europe_dock_unit_slot_position(i16 n, i16 base_x, u16 row_out, u16 x_out, u16 y_out,
                                   u16 width_out, u16 height_out);
i16 europe_count_units();
i16 europe_count_ships(u16 damaged_out);
i16 europe_count_dock_units();
i16 europe_nth_ship(i16 k);
i16 europe_nth_dock_unit(i16 k);
void europe_screen_draw_ships_on_tiles(i16 a, i16 b, i16 base_x, u16 counter);
