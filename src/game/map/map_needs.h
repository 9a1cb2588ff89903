// What the map modules call in game modules that are built elsewhere. Every such call goes
// through the table map_needs, so tests can put doubles in its place; the entries of modules not
// built yet are placeholders (pending_map_needs.cpp), and each becomes the module's call wrapper
// in the change that builds it.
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
};
extern map_needs_table map_needs;
// The entries as the program runs them.
extern const map_needs_table map_needs_default;

// The placeholders of the entries whose modules are not built yet.
void map_needs_pending_debug_warning(u16 text, i16 number0, i16 number1,
                                     i16 number2); // not a game function
void map_needs_pending_game_save_slot(u16 slot);   // not a game function
void map_needs_pending_keyboard_flush();           // not a game function
