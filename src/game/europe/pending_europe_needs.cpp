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

void pedia_show_job(u16 job) {
    (void)job;
    placeholder_stop("pedia_show_job"); // has no C function yet
}

void nation_count_specialties(u16 nation) {
    (void)nation;
    placeholder_stop("nation_count_specialties"); // has no C function yet
}

void nation_update_rebel_sentiment(u16 nation) {
    (void)nation;
    placeholder_stop("nation_update_rebel_sentiment"); // has no C function yet
}

void nation_advance_voyages(u16 nation) {
    (void)nation;
    placeholder_stop("nation_advance_voyages"); // has no C function yet
}

u16 voyage_leg_turns(i16 unit, i16 x, i16 y) {
    (void)unit;
    (void)x;
    (void)y;
    placeholder_stop("voyage_leg_turns"); // has no C function yet
}

void colony_process_turn(i16 colony) {
    (void)colony;
    placeholder_stop("colony_process_turn"); // has no C function yet
}

void map_view_redraw_tile(i16 x, i16 y) {
    (void)x;
    (void)y;
    placeholder_stop("map_view_redraw_tile"); // has no C function yet
}

void map_view_draw_area(i16 x, i16 y, i16 width, i16 height, u16 show) {
    (void)x;
    (void)y;
    (void)width;
    (void)height;
    (void)show;
    placeholder_stop("map_view_draw_area"); // has no C function yet
}
