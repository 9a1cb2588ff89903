// Placeholders for what the map screen's input, selection and menu commands need of modules
// built elsewhere (map_input_needs.h). Delete each group when its provider exists.
#include "map_input_needs.h"

#include "placeholder.h"

void orders_menu_reset() {
    placeholder_stop("orders_menu_reset"); // has no C function yet
}

void unit_order_abilities(i16 unit, u16 colonist, u16 pioneer) {
    (void)unit;
    (void)colonist;
    (void)pioneer;
    placeholder_stop("unit_order_abilities"); // has no C function yet
}

void tutorial_advise_selected_unit() {
    placeholder_stop("tutorial_advise_selected_unit"); // has no C function yet
}

void selected_unit_wait() {
    placeholder_stop("selected_unit_wait"); // has no C function yet
}

void selected_unit_fortify() {
    placeholder_stop("selected_unit_fortify"); // has no C function yet
}

void selected_unit_sentry() {
    placeholder_stop("selected_unit_sentry"); // has no C function yet
}

void selected_unit_build_colony() {
    placeholder_stop("selected_unit_build_colony"); // has no C function yet
}

void selected_unit_plow() {
    placeholder_stop("selected_unit_plow"); // has no C function yet
}

void selected_unit_build_road() {
    placeholder_stop("selected_unit_build_road"); // has no C function yet
}

void selected_unit_load_cargo() {
    placeholder_stop("selected_unit_load_cargo"); // has no C function yet
}

void selected_unit_unload_cargo() {
    placeholder_stop("selected_unit_unload_cargo"); // has no C function yet
}

void selected_unit_go_to() {
    placeholder_stop("selected_unit_go_to"); // has no C function yet
}

void selected_unit_trade_route() {
    placeholder_stop("selected_unit_trade_route"); // has no C function yet
}

void selected_unit_sail_to_europe() {
    placeholder_stop("selected_unit_sail_to_europe"); // has no C function yet
}

void selected_unit_no_orders() {
    placeholder_stop("selected_unit_no_orders"); // has no C function yet
}

void selected_unit_dump_cargo() {
    placeholder_stop("selected_unit_dump_cargo"); // has no C function yet
}

void selected_unit_disband() {
    placeholder_stop("selected_unit_disband"); // has no C function yet
}

void menu_declare_independence() {
    placeholder_stop("menu_declare_independence"); // has no C function yet
}
