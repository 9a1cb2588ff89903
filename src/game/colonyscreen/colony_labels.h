// The colony screen's description labels: what lies under a resting pointer (a goods cell, a
// land cell, a building place) named in a bar of colour 0, 7 pixels high, with the text in the
// tiny font in colour 15. The area handlers draw them; the area's redraw removes them. Texts
// are built in an 80-byte buffer, every append bounded by it.
#pragma once

#include "machine.h"

void colony_screen_describe_goods(u16 goods);
void colony_screen_describe_tile(i16 cell);
void colony_screen_describe_building(i16 building, u16 x, u16 y, u16 size_class);
void colony_screen_draw_description_box(u16 text, u16 x, u16 y, u16 width);

constexpr u16 CS_LABEL_BUFFER = 80;
constexpr u16 CS_LABEL_ROAD = 0x2DF8;
constexpr u16 CS_LABEL_LAKE = 0x2E0A;
constexpr u16 CS_LABEL_TONS = 0x2E2E;
constexpr u16 CS_LABEL_PLOWED = 0x2E60;
constexpr u16 CS_LABEL_TREES = 0x2EAE;
constexpr u16 CS_LABEL_OUT_OF_TOWN = 0x2EB0;
constexpr u16 CS_OTHER_MAJOR_RIVER = 0x2DB4;
constexpr u16 CS_OTHER_MINOR_RIVER = 0x2DB6;
