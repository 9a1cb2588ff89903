// What the map modules call in other game modules. Every such call goes through the table
// map_needs, so tests can put doubles in its place; its default entries (map_needs.cpp) are the
// providers' call wrappers.
#pragma once

#include "machine.h"

struct map_needs_table {
    // ---- the text boxes ----
    // The DEBUG file's section DANGER with the text (near) and three numbers.
    void (*debug_warning)(u16 text, i16 number0, i16 number1, i16 number2);
    // Drops the keys waiting in the keyboard buffer.
    void (*keyboard_flush)();
    // ---- the game flow ----
    // Saves the game in a slot.
    void (*game_save_slot)(u16 slot);
    // ---- the units ----
    // The first unit of the stack on tile (x, y), or -1.
    u16 (*unit_stack_at)(i16 x, i16 y);
    // Gives every unit of the unit's stack the seen-by bit of the nation.
    void (*unit_stack_set_seen_by)(i16 unit, i16 nation);
    // Moves the unit's stack to tile (x, y).
    void (*unit_stack_move_to)(i16 unit, i16 x, i16 y);
    // Takes a ship off the map with the units of its tile that fit into it.
    void (*ship_lift_with_passengers)(i16 ship);
    // Uses up the unit's moves for this turn.
    void (*unit_use_up_moves)(i16 unit);
    // Whether a unit or settlement of another nation stands next to the tile (the nation found
    // left at DS:8CFAh).
    u16 (*map_open_tile_near_foreigners)(i16 x, i16 y, i16 nation);
    // ---- the colonies ----
    // The colony on tile (x, y), or -1.
    u16 (*colony_at)(i16 x, i16 y);
    // The colony's population and fortification as the nation sees them now.
    void (*colony_update_seen_by_nation)(i16 colony, i16 nation);
    // ---- the European powers ----
    u16 (*nation_has_founding_father)(i16 nation, i16 father);
    // ---- the reports ----
    void (*first_event_show)(u16 event);
    // ---- the map screen ----
    // Redraws the map view.
    void (*map_view_redraw)();
    // Draws a number on a visible tile of the map view.
    void (*map_tile_draw_number)(i16 x, i16 y, i16 number, u16 colour);
};
extern map_needs_table map_needs;
// The entries as the program runs them.
extern const map_needs_table map_needs_default;
