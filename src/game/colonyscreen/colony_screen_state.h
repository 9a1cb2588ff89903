// The colony screen's state words in the data segment. Every module of src/game/colonyscreen
// uses them by these names; the start values are the ledger's (data_segment.ledger, colony
// screen block).
//
// Screen flow and timing:
//   0890h i16 open            1 while colony_screen_run runs
//   0346h i16 running         the loop goes on while it is non-zero
//   0348h i16 abandon         1: the colony's last colonist left; deleted at exit
//   034Ah i16 new_building    a building just completed, shown appearing; negative none
//   034Eh i16 exit_mark       -1 at every exit; nothing reads it
//   0B98h i16 view_only       a foreign colony shown until a key or click
//   8D5Ah i32 blink_time      the tick of the next blink
//   8D5Eh i32 click_time      until this tick a held button is still a click
//   8D58h i16 press_seen      1 after a press
//   0334h i16 blink_phase     1 after every redraw; the blink toggles it
//   032Eh i16 focus           0 a land cell, 1 a colonist, 2 the port, 3 the units, 4 the goods
// Pointer, press and drag:
//   8D54h i16 pressed_area    area of the current press, or the drag kind (6 colonist, 7 goods)
//   8D56h i16 press_area      area of the last press or hover pass
//   0344h i16 dragging        1 while something is dragged
//   8D7Ch i16 colonist        the chosen colonist
//   8D7Eh i16 selected_colonist  the highlighted colonist
//   0330h, 0332h i16 tile_x, tile_y  the selected land cell (0-4 each)
//   033Ah u8  goods           the selected goods of the goods row
//   033Ch i16 carrier_count   carriers on the colony's tile
//   033Eh i16 carrier         the selected carrier
//   0340h i16 carrier_pointed the carrier the pointer selected last
//   0D04h i16 carrier_at_press
//   0342h i16 pressed_button  -1 none, 0 "BUY", 1 "CHANGE"
//   0337h u8  tab             0 production summary, 1 units present, 2 production
//   0338h u8  previous_tab; 0339h u8 pressed_tab
//   A88Ah i8  tab_press; A88Bh u8 port_press
//   0336h u8  show_numbers
//   8D7Ah i16 unit_index      the selected unit of the units-present list
// Goods drag: A88Ch u8 source, A88Dh u8 goods, A88Eh u8 amount, A88Fh u8 slot.
// Hover: item byte and flag byte for the buildings (0B9Ah), the goods row (0B9Ch) and the land
// (0B9Eh); the item byte is FEh after the pointer left.
// Building layout: 8D62h u8[15] place_class, 8E82h i8[15] place_building, 8E92h i8[15]
// rank_place. A890h i8 the population row's gap.
#pragma once

#include "glue_draw.h"
#include "machine.h"
#include "sprite.h"
#include "surface.h"

constexpr u16 CS_OPEN = 0x0890;
constexpr u16 CS_RUNNING = 0x0346;
constexpr u16 CS_ABANDON = 0x0348;
constexpr u16 CS_NEW_BUILDING = 0x034A;
constexpr u16 CS_EXIT_MARK = 0x034E;
constexpr u16 CS_VIEW_ONLY = 0x0B98;
constexpr u16 CS_BLINK_TIME = 0x8D5A;
constexpr u16 CS_CLICK_TIME = 0x8D5E;
constexpr u16 CS_PRESS_SEEN = 0x8D58;
constexpr u16 CS_BLINK_PHASE = 0x0334;
constexpr u16 CS_FOCUS = 0x032E;
constexpr u16 CS_PRESSED_AREA = 0x8D54;
constexpr u16 CS_PRESS_AREA = 0x8D56;
constexpr u16 CS_DRAGGING = 0x0344;
constexpr u16 CS_COLONIST = 0x8D7C;
constexpr u16 CS_SELECTED_COLONIST = 0x8D7E;
constexpr u16 CS_TILE_X = 0x0330;
constexpr u16 CS_TILE_Y = 0x0332;
constexpr u16 CS_GOODS = 0x033A;
constexpr u16 CS_CARRIER_COUNT = 0x033C;
constexpr u16 CS_CARRIER = 0x033E;
constexpr u16 CS_CARRIER_POINTED = 0x0340;
constexpr u16 CS_CARRIER_AT_PRESS = 0x0D04;
constexpr u16 CS_PRESSED_BUTTON = 0x0342;
constexpr u16 CS_TAB = 0x0337;
constexpr u16 CS_PREVIOUS_TAB = 0x0338;
constexpr u16 CS_PRESSED_TAB = 0x0339;
constexpr u16 CS_TAB_PRESS = 0xA88A;
constexpr u16 CS_PORT_PRESS = 0xA88B;
constexpr u16 CS_SHOW_NUMBERS = 0x0336;
constexpr u16 CS_UNIT_INDEX = 0x8D7A;
constexpr u16 CS_DRAG_SOURCE = 0xA88C;
constexpr u16 CS_DRAGGED_GOODS = 0xA88D;
constexpr u16 CS_DRAG_AMOUNT = 0xA88E;
constexpr u16 CS_DRAG_SLOT = 0xA88F;
constexpr u16 CS_HOVER_BUILDING = 0x0B9A;
constexpr u16 CS_HOVER_BUILDING_FLAG = 0x0B9B;
constexpr u16 CS_HOVER_GOODS = 0x0B9C;
constexpr u16 CS_HOVER_GOODS_FLAG = 0x0B9D;
constexpr u16 CS_HOVER_LAND = 0x0B9E;
constexpr u16 CS_HOVER_LAND_FLAG = 0x0B9F;
constexpr u8 CS_HOVER_NONE = 0xFE; // a hover byte that names no item
constexpr u16 CS_PLACE_CLASS = 0x8D62;
constexpr u16 CS_PLACE_BUILDING = 0x8E82;
constexpr u16 CS_RANK_PLACE = 0x8E92;
constexpr u16 CS_POPULATION_GAP = 0xA890;
constexpr u16 CS_PLACES = 15;

// The areas of a press (pressed_area) that the drawing reads.
constexpr i16 CS_AREA_POPULATION = 0;
constexpr i16 CS_AREA_INFO = 4;
constexpr i16 CS_AREA_GOODS = 5;
constexpr i16 CS_AREA_PORT = 8;

// The building class tables (initial data): five bytes and a pad each, by size class.
constexpr u16 CS_CLASS_PLACE_COUNT = 0x0224;
constexpr u16 CS_CLASS_FIRST_PLACE = 0x022A;
constexpr u16 CS_CLASS_PICTURE_WIDTH = 0x0230;
constexpr u16 CS_CLASS_PICTURE_HEIGHT = 0x0236;
constexpr u16 CS_CLASS_WORKER_DX = 0x023C;
constexpr u16 CS_CLASS_WORKER_DY = 0x0242;
constexpr u16 CS_CLASS_WORKER_WIDTH = 0x0248;
constexpr u16 CS_CLASS_OUTPUT_DX = 0x024E;
constexpr u16 CS_CLASS_OUTPUT_DY = 0x0254;
constexpr u16 CS_CLASS_OUTPUT_WIDTH = 0x025A;
constexpr u16 CS_CLASS_EMPTY_LOT = 0x0260;
constexpr u16 CS_BUILDING_PLACES = 0x0266; // {i16 x, i16 y} x 15
constexpr u16 CS_RAW_GOODS = 0x02A2;       // i8 x 16
constexpr u16 CS_PICTURE_NAME = 0x0BA0;    // "COLONY"

// The mouse record's words (kept by mouse_poll).
constexpr u16 CS_MOUSE_PRESSED = 0x07EC;
constexpr u16 CS_MOUSE_BUTTONS = 0x07EE;
constexpr u16 CS_MOUSE_RELEASED = 0x07F4;
constexpr u16 CS_MOUSE_ACTIVE = 0x07F6;

inline i16 cs_word(u16 at) {
    return static_cast<i16>(ds_read16(at));
}
inline void cs_set_word(u16 at, i16 v) {
    ds_write16(at, static_cast<u16>(v));
}
inline bool cs_button_held() {
    return ds_read16(CS_MOUSE_BUTTONS) != 0;
}
inline bool cs_view_only() {
    return ds_read16(CS_VIEW_ONLY) != 0;
}
inline u8 cs_class_byte(u16 table, u16 k) {
    return ds_read8(static_cast<u16>(table + k));
}

// The selected colony (colony_select) and its record's fields.
inline u16 cs_selected() {
    return ds_read16(0x8DC6);
}
inline u16 cs_colony_at(u16 field) {
    return static_cast<u16>(0x5D46 + 202 * cs_selected() + field);
}
inline u8 cs_colony_byte(u16 field) {
    return ds_read8(cs_colony_at(field));
}
inline i16 cs_colony_word(u16 field) {
    return static_cast<i16>(ds_read16(cs_colony_at(field)));
}

// Drawing on the screen surface with the icon sheet.
inline dos_surface_value cs_screen() {
    return dos_surface_read(DATA_SEGMENT, SCREEN_SURFACE);
}
inline far_pointer cs_icons() {
    return ds_read_far(ICONS_SHEET);
}
inline void cs_outline(i16 x1, i16 y1, i16 x2, i16 y2, u8 colour) {
    call_draw_rectangle_outline(static_cast<u16>(x1), static_cast<u16>(y1), static_cast<u16>(x2),
                                colour, static_cast<u16>(y2), cs_screen());
}
