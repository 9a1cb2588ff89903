// Placeholders for what the game flow and the status line need of modules built elsewhere
// (game_flow_needs.h). Delete each group when its provider exists.
#include "game_flow_needs.h"

#include "placeholder.h"

void form_draw_bar(far_pointer form, far_pointer item, u16 show) {
    (void)form;
    (void)item;
    (void)show;
    placeholder_stop("form_draw_bar"); // has no C function yet
}

void ai_nation_turn(u16 nation) {
    (void)nation;
    placeholder_stop("ai_nation_turn"); // has no C function yet
}

void screen_redraw_all() {
    placeholder_stop("screen_redraw_all"); // has no C function yet
}

void status_panel_draw(u16 show) {
    (void)show;
    placeholder_stop("status_panel_draw"); // has no C function yet
}

void human_turn_run() {
    placeholder_stop("human_turn_run"); // has no C function yet
}

u16 opening_menu() {
    placeholder_stop("opening_menu"); // has no C function yet
}

void game_save_slot(u16 slot) {
    (void)slot;
    placeholder_stop("game_save_slot"); // has no C function yet
}

void european_nations_rank() {
    placeholder_stop("european_nations_rank"); // has no C function yet
}

void europe_screen_run(u16 nation, u16 mode) {
    (void)nation;
    (void)mode;
    placeholder_stop("europe_screen_run"); // has no C function yet
}

void natives_process_turn() {
    placeholder_stop("natives_process_turn"); // has no C function yet
}

void mercenaries_offer() {
    placeholder_stop("mercenaries_offer"); // has no C function yet
}

void colony_screen_run(u16 colony) {
    (void)colony;
    placeholder_stop("colony_screen_run"); // has no C function yet
}

void status_append_message_label(u16 label) {
    (void)label;
    placeholder_stop("status_append_message_label"); // has no C function yet
}

u16 first_event_show(u16 event) {
    (void)event;
    placeholder_stop("first_event_show"); // has no C function yet
}
