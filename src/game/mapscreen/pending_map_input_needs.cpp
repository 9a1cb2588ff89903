// Placeholders for what the map screen's input, selection and menu commands need of modules
// built elsewhere (map_input_needs.h). Delete each group when its provider exists.
#include "map_input_needs.h"

#include "placeholder.h"

void unit_follow_trade_route(i16 unit, i16 retarget) {
    (void)unit;
    (void)retarget;
    placeholder_stop("unit_follow_trade_route"); // has no C function yet
}

void trade_route_edit() {
    placeholder_stop("trade_route_edit"); // has no C function yet
}

void trade_route_create() {
    placeholder_stop("trade_route_create"); // has no C function yet
}

void trade_route_delete_dialog() {
    placeholder_stop("trade_route_delete_dialog"); // has no C function yet
}

i16 unit_choose_destination(i16 unit, i16 preselected, i16 skip_own_colony, i16 offer_removal) {
    (void)unit;
    (void)preselected;
    (void)skip_own_colony;
    (void)offer_removal;
    placeholder_stop("unit_choose_destination"); // has no C function yet
}

i16 trade_route_choose(u16 kind, i16 preselected, u16 section) {
    (void)kind;
    (void)preselected;
    (void)section;
    placeholder_stop("trade_route_choose"); // has no C function yet
}

i16 trade_route_choose_stop(i16 preselected) {
    (void)preselected;
    placeholder_stop("trade_route_choose_stop"); // has no C function yet
}

void trade_route_select(i16 route) {
    (void)route;
    placeholder_stop("trade_route_select"); // has no C function yet
}

u16 unit_load_colony_goods(i16 unit) {
    (void)unit;
    placeholder_stop("unit_load_colony_goods"); // has no C function yet
}

u16 unit_unload_all_cargo(i16 unit, u16 flag) {
    (void)unit;
    (void)flag;
    placeholder_stop("unit_unload_all_cargo"); // has no C function yet
}

void menu_declare_independence() {
    placeholder_stop("menu_declare_independence"); // has no C function yet
}
