// The Europe screen's state words in the data segment, shared by every module of the screen
// (europe_screen, europe_draw, europe_ships, europe_trade, europe_training, europe_keys).
//
//   0892h i16 open            1 while europe_screen_run runs; the market trades read it
//   0F9Ah i16 focus           keyboard focus: 0 market, 1 ships in port, 2 docks
//   0F9Eh u8  market_cursor   goods 0-15 under the keyboard cursor
//   0FA2h i16 ships           carriers in port (counted at every whole-screen draw)
//   0FA4h i16 damaged         of those, the damaged ones
//   0FA6h u8  hover_goods     goods described under the resting pointer; FEh none
//   0FA7h u8  hover_flag      1 when the last mouse step rested over the market
//   0FC8h i16 receipt_y       y of the receipt's next line
//   9E1Ch i16 selected_ship   index among the ships in port
//   9E1Eh i16 drag_hold       the hold dragged goods came from
//   9E20h i16 ship_cursor
//   9E22h i16 drag_source     0 a ship's hold, 1 the market
//   9E24h i16 drag_goods; 9E26h i16 drag_amount
//   9E28h i16 port_part       1 the press is on the selected ship's holds, 0 on the ships
//   9E2Ah i16 dock_units;  9E2Ch i16 dock_slot
//   9E2Eh i16 pressed_button  0 recruit, 1 purchase, 2 train
//   9E30h i32 blink_time;  9E34h i32 press_time (written, never read)
//   9E38h i16 running         the loop goes on while it is non-zero
//   9E3Ah i16 press_kind      area of the press (0-5, 11, 15) or drag kind 8, 9, 10
//   9E3Ch i16 last_area       written, never read
//   9E3Eh i16 dragging;  9E40h i16 blink_phase
//   9E42h i16 sea_ship;  9E44h i16 sea_box   a ship dragged out of a box at sea
#pragma once

#include "font.h"
#include "glue_draw.h"
#include "machine.h"
#include "names.h"
#include "nation_record.h"
#include "sprite.h"
#include "surface.h"
#include "unit.h"

constexpr u16 ES_OPEN = 0x0892;
constexpr u16 ES_FOCUS = 0x0F9A;
constexpr u16 ES_MARKET_CURSOR = 0x0F9E;
constexpr u16 ES_SHIPS = 0x0FA2;
constexpr u16 ES_DAMAGED = 0x0FA4;
constexpr u16 ES_HOVER_GOODS = 0x0FA6;
constexpr u16 ES_HOVER_FLAG = 0x0FA7;
constexpr u16 ES_RECEIPT_Y = 0x0FC8;
constexpr u16 ES_SELECTED_SHIP = 0x9E1C;
constexpr u16 ES_DRAG_HOLD = 0x9E1E;
constexpr u16 ES_SHIP_CURSOR = 0x9E20;
constexpr u16 ES_DRAG_SOURCE = 0x9E22;
constexpr u16 ES_DRAG_GOODS = 0x9E24;
constexpr u16 ES_DRAG_AMOUNT = 0x9E26;
constexpr u16 ES_PORT_PART = 0x9E28;
constexpr u16 ES_DOCK_UNITS = 0x9E2A;
constexpr u16 ES_DOCK_SLOT = 0x9E2C;
constexpr u16 ES_PRESSED_BUTTON = 0x9E2E;
constexpr u16 ES_BLINK_TIME = 0x9E30;
constexpr u16 ES_PRESS_TIME = 0x9E34;
constexpr u16 ES_RUNNING = 0x9E38;
constexpr u16 ES_PRESS_KIND = 0x9E3A;
constexpr u16 ES_LAST_AREA = 0x9E3C;
constexpr u16 ES_DRAGGING = 0x9E3E;
constexpr u16 ES_BLINK_PHASE = 0x9E40;
constexpr u16 ES_SEA_SHIP = 0x9E42;
constexpr u16 ES_SEA_BOX = 0x9E44;

// Press kinds besides the areas.
constexpr i16 ES_DRAG_SHIP = 8;
constexpr i16 ES_DRAG_SEA_SHIP = 9;
constexpr i16 ES_DRAG_CARGO = 10;
constexpr i16 ES_AREA_EXIT = 11;
constexpr i16 ES_NOTHING = 15;

// Texts of the data segment (ledger, Europe screen block).
constexpr u16 ES_PICTURE_NAME = 0x0FBA; // "EUROPE"
constexpr u16 ES_SLASH = 0x0FC1;        // "/"
constexpr u16 ES_OPEN_PAREN = 0x0FC3;
constexpr u16 ES_CLOSE_PAREN = 0x0FC5;
constexpr u16 ES_BANG = 0x0FCA;
constexpr u16 ES_SECTION_HOWMUCH4 = 0x0FCE;
constexpr u16 ES_SECTION_TUTORIAL18 = 0x0FDB;
constexpr u16 ES_SECTION_HOWMUCH5 = 0x0FE6;
constexpr u16 ES_SECTION_HOWMUCH3 = 0x0FF3;
constexpr u16 ES_SECTION_SAILAWAY = 0x0FFC;
constexpr u16 ES_SECTION_SHIPCLICK = 0x1005;
constexpr u16 ES_SECTION_SHIPOPTIONS = 0x1015;
constexpr u16 ES_SECTION_SOMEBOYCOTT = 0x1027;
constexpr u16 ES_SECTION_KISSUP = 0x1033;
constexpr u16 ES_SECTION_KISSSORRY = 0x103A;
constexpr u16 ES_DOCK_OPEN = 0x1046;  // "("
constexpr u16 ES_DOCK_CLOSE = 0x1048; // ")"
constexpr u16 ES_SECTION_EUROPEARM = 0x104A;
constexpr u16 ES_SECTION_ARMOPTIONS = 0x1054;
constexpr u16 ES_SECTION_TUTORIAL17 = 0x105F;
constexpr u16 ES_SECTION_KINGRECRUIT = 0x1073;
constexpr u16 ES_TRAIN_COLUMN = 0x107F; // "|   "
constexpr u16 ES_SECTION_PURCHASE = 0x1111;
constexpr u16 ES_BUY_COLUMN = 0x111A; // "|   "
constexpr u16 ES_SECTION_REALLYBUY = 0x111F;
constexpr u16 ES_GAME_FILE = 0x087C; // "GAME"

// The mouse record.
constexpr u16 ES_MOUSE_RIGHT = 0x07E4;
constexpr u16 ES_MOUSE_X = 0x07E8;
constexpr u16 ES_MOUSE_Y = 0x07EA;
constexpr u16 ES_MOUSE_PRESSED = 0x07EC;
constexpr u16 ES_MOUSE_BUTTONS = 0x07EE;
constexpr u16 ES_MOUSE_RELEASED = 0x07F4;
constexpr u16 ES_MOUSE_ACTIVE = 0x07F6;

// Other words.
constexpr u16 ES_DEMO_BYTE = 0x0828;
constexpr u16 ES_GAME_CONTINUES = 0x53C2;
constexpr u16 ES_NEXT_ADVISOR = 0x1F5E;
constexpr u16 ES_PEDIA_OFFER = 0x1F66;
constexpr u16 ES_PEDIA_ASKED = 0x1F68;
constexpr u16 ES_TRANSFER_AMOUNT = 0x8DC4;
constexpr u16 ES_NUMBER_TYPED = 0x9CC8;
constexpr u16 ES_PLAYER_RECORDS = 0x540E; // 52 bytes each; +24 country name, +49 controller
constexpr u16 ES_DIFFICULTY = 0x53A6;

// Sprites of the icon sheet.
constexpr u16 ES_ICON_GOODS = 23;
constexpr u16 ES_ICON_PART_LOAD = 16; // added below a full hold
constexpr u16 ES_ICON_BOYCOTT = 56;
constexpr u16 ES_ICON_CLOSED_HOLD = 123;

inline i16 es_word(u16 at) {
    return static_cast<i16>(ds_read16(at));
}
inline void es_set(u16 at, i16 v) {
    ds_write16(at, static_cast<u16>(v));
}
inline bool es_button_held() {
    return ds_read16(ES_MOUSE_BUTTONS) != 0;
}
inline bool es_pressed() {
    return ds_read16(ES_MOUSE_PRESSED) != 0;
}
inline bool es_released() {
    return ds_read16(ES_MOUSE_RELEASED) != 0;
}
inline bool es_active() {
    return ds_read16(ES_MOUSE_ACTIVE) != 0;
}
inline bool es_right() {
    return ds_read16(ES_MOUSE_RIGHT) != 0;
}
inline i16 es_mouse_x() {
    return static_cast<i16>(ds_read16(ES_MOUSE_X));
}
inline i16 es_mouse_y() {
    return static_cast<i16>(ds_read16(ES_MOUSE_Y));
}

// The selected power and its record.
inline i16 es_power() {
    return static_cast<i16>(ds_read16(SELECTED_NATION_INDEX));
}
inline u16 es_record() {
    return ds_read16(SELECTED_NATION_POINTER);
}
// The power's Europe tile (x = y): its port and docks, and the boxes at sea.
inline i16 es_tile(i16 offset) {
    return static_cast<i16>(es_power() + offset);
}
constexpr i16 ES_PORT_TILE = -20;

inline u16 es_label(u16 table, u16 k) {
    return ds_read16(static_cast<u16>(table + 2 * k));
}
inline u16 es_misc(u16 k) {
    return es_label(NAMES_LABELS_MISC, k);
}
inline u16 es_goods_name(u16 g) {
    return es_label(NAMES_GOODS, g);
}
inline u16 es_type_row(u16 type) {
    return static_cast<u16>(0x5230 + 14 * type);
}
inline u16 es_unit_type(i16 u) {
    return ds_read8(static_cast<u16>(UNIT_RECORDS + UNIT_RECORD_SIZE * u + UNIT_TYPE));
}
inline u16 es_unit_at(i16 u, u16 field) {
    return static_cast<u16>(UNIT_RECORDS + UNIT_RECORD_SIZE * u + field);
}
inline u16 es_type_name(u16 type) {
    return ds_read16(es_type_row(type));
}
inline u8 es_type_holds(u16 type) {
    return ds_read8(static_cast<u16>(es_type_row(type) + 7));
}
inline bool es_is_ship_type(u16 type) {
    return type >= 13 && type <= 18;
}
inline bool es_damaged(i16 u) {
    return (ds_read8(es_unit_at(u, UNIT_STATUS)) & UNIT_STATUS_DAMAGED) != 0;
}

inline dos_surface_value es_screen() {
    return dos_surface_read(DATA_SEGMENT, SCREEN_SURFACE);
}
inline far_pointer es_icons() {
    return ds_read_far(ICONS_SHEET);
}
inline u16 es_tiny_height() {
    return far_read8(ds_read_far(TINY_FONT));
}
inline void es_outline(i16 x1, i16 y1, i16 x2, i16 y2, u8 colour) {
    call_draw_rectangle_outline(static_cast<u16>(x1), static_cast<u16>(y1), static_cast<u16>(x2),
                                colour, static_cast<u16>(y2), es_screen());
}
