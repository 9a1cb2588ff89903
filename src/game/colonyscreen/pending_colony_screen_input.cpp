// Placeholders of the colony screen's input until its module is built.
#include "colony_screen_input.h"
#include "placeholder.h"

void colony_screen_handle_mouse() {
    placeholder_stop("colony_screen_handle_mouse"); // has no C function yet
}

void colony_screen_end_drag() {
    placeholder_stop("colony_screen_end_drag"); // has no C function yet
}

void colony_screen_handle_key(i16) {
    placeholder_stop("colony_screen_handle_key"); // has no C function yet
}
