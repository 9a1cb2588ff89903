// The map screen's menu bar: a form (form.h) of seven items built from the built-in text file
// MENU.TXT and from menu_command_table, which gives each entry its command id; and the commands
// of the View, Reports and cheat menus that belong to the text boxes and menus. The map screen
// draws the bar, hands it clicks and keys (form_pulldown.h) and carries out the chosen id.
//
// menu_bar_form (DS:0896h, far): the bar's form, null until menu_bar_create builds it; 4000
// bytes of item space, the tiny font.
//
// menu_command_table (constant data): per item the MENU.TXT section, the right-aligned flag
// (the last item only) and up to 25 {id, text} pairs ended by {0, 0}; text "line" takes the
// section's next line, "empty" is a divider (id 0, or 255 and 256 in the orders menu, which
// the map screen hides with their groups). Row r becomes the item with id r + 1.
#pragma once

#include "machine.h"

#include <array>

constexpr u16 MENU_BAR_FORM = 0x0896;     // far pointer
constexpr u16 MENU_BAR_ITEM_SPACE = 4000; // bytes
constexpr u16 MENU_ITEM_CHEAT = 6;
constexpr i16 MENU_OPTION_SOUND_TEST = 105;
constexpr u16 MENU_SOUND_TEST_KEY = 19; // Ctrl+S

// ---- menu_command_table ----
enum class menu_text : u8 { end, line, empty };
struct menu_pair {
    i16 id;
    menu_text text;
};
struct menu_row {
    const char *section;
    u16 right;
    std::array<menu_pair, 26> pairs; // at most 25, then {0, end}
};
extern const std::array<menu_row, 7> menu_command_table;

// ---- game functions ----
void menu_bar_create();
void menu_command_europe();
void menu_command_terrain_info();
void menu_command_create_unit();
void menu_command_set_view();
void menu_command_set_human();
void menu_command_clear_tribe();
void menu_command_force_event();
