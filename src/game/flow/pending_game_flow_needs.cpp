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

void screen_redraw_all() {
    placeholder_stop("screen_redraw_all"); // has no C function yet
}

void mercenaries_offer() {
    placeholder_stop("mercenaries_offer"); // has no C function yet
}
