// Placeholders for the callees of the trade routes whose modules are not built yet
// (trade_route_needs.h). Each goes when its provider lands.
#include "placeholder.h"
#include "trade_route_needs.h"

u16 colony_load_cargo(i16, i16, u16, u16) {
    placeholder_stop("colony_load_cargo"); // has no C function yet
}
u16 colony_unload_cargo(i16, i16, u16) {
    placeholder_stop("colony_unload_cargo"); // has no C function yet
}
u16 europe_buy_goods(i16, i16, u16, u16) {
    placeholder_stop("europe_buy_goods"); // has no C function yet
}
u16 europe_sell_goods(i16, i16, u16) {
    placeholder_stop("europe_sell_goods"); // has no C function yet
}
u16 europe_offer_lift_boycott(i16) {
    placeholder_stop("europe_offer_lift_boycott"); // has no C function yet
}
