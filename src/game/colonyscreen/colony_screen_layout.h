// The colony screen's frame and buildings area: the picture "COLONY" in the background surface,
// rectangles restored from it (the Europe screen shares that service), the whole screen drawn
// in its fixed order, the colonists sorted by job, the building layout of the selected colony
// (one permutation of the places per size class, seeded from the colony so that every visit
// shows the same layout), the fifteen places with their pictures, workers and output, and the
// production panel's bevelled buttons.
//
// Building rows read (building_type_record, 12 bytes at DS:8F82h): +0 name, +5 size class,
// +6 family slot.
#pragma once

#include "machine.h"

// ---- queries ----
i16 selected_colony_building_output(i16 building, u16 kind_out, u16 icon_out, u16 third_out);
void colony_screen_button_size(u16 label, u16 width_out, u16 height_out);

// ---- commands ----
u16 colony_screen_load_picture();
void screen_restore_background(u16 x, u16 y, u16 w, u16 h);
void colony_screen_place_buildings_entry();
void colony_screen_place_buildings();
void colony_screen_draw(u16 show);
void selected_colony_sort_colonists();
void colony_screen_draw_buildings(u16 show);
void colony_screen_draw_building(i16 building, u16 x, u16 y, u16 size_class);
void colony_screen_draw_building_sprite(u16 x, u16 y, u16 size_class);
void colony_screen_draw_building_workers(i16 job, u16 x, u16 y, u16 size_class);
void colony_screen_draw_button(u16 label, u16 x, u16 y, u16 flags);
void colony_screen_draw_change_button();
void colony_screen_draw_production_buttons();

constexpr u16 CS_BUILDING_ROW = 0x8F82;
constexpr u16 CS_BUILDING_ROW_SIZE = 12;
constexpr u16 CS_BUILDING_CLASS = 5;
constexpr u16 CS_BUILDING_SLOT = 6;
constexpr i16 CS_BUILDINGS = 42;
constexpr u16 CS_LABEL_BUY = 0x93A2;
constexpr u16 CS_LABEL_CHANGE = 0x93A4;
