// The colony screen's lower panels: the population (x 0-119, y 130-177) with the rebel and tory
// shares and the food, crosses and bells rows; the goods row (x 0-304, y 179-199), sixteen
// cells of 19 pixels with the stock in colours that tell overflow and exports; the port
// (x 121-204, y 130-177) with the carriers in the colony and the selected one's six cargo
// slots. Also the status line's message labels, which the Europe screen shares.
#pragma once

#include "machine.h"

void colony_screen_draw_population(u16 show);
void colony_screen_draw_goods(u16 show);
void colony_screen_outline_goods_cell(u16 goods, u16 colour);
void colony_screen_draw_port(u16 show);
void colony_screen_carrier_slot_position(u16 slot, u16 x_out, u16 y_out, u16 width_out,
                                         u16 height_out);
far_pointer status_append_message_label(u16 label);

constexpr u16 CS_LABEL_EXIT = 0x2F5E;
constexpr u16 CS_LABEL_LOADING = 0x2DE8;
constexpr u16 CS_LABEL_HARBOUR_EMPTY = 0x2DD0;
constexpr u16 CS_MESSAGE_LABELS = 0x93B2;
constexpr u16 CS_STATUS_TEXT = 0x2D54;
