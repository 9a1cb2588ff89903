// Placeholders for what the European powers need of modules built elsewhere
// (europe_needs.h). Delete each group when its provider exists.
#include "europe_needs.h"

#include "placeholder.h"

i16 europe_create_unit(u16 specialty) {
    (void)specialty;
    placeholder_stop("europe_create_unit"); // has no C function yet
}

void europe_screen_reload() {
    placeholder_stop("europe_screen_reload"); // has no C function yet
}

void europe_screen_redraw() {
    placeholder_stop("europe_screen_redraw"); // has no C function yet
}

i16 europe_count_dock_units() {
    placeholder_stop("europe_count_dock_units"); // has no C function yet
}

void nation_update_rebel_sentiment(u16 nation) {
    (void)nation;
    placeholder_stop("nation_update_rebel_sentiment"); // has no C function yet
}
