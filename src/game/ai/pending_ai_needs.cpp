// Placeholders for the second part of the computer players (ai_needs.h). Delete each when its
// module exists.
#include "ai_needs.h"

#include "placeholder.h"

void ai_nation_buy_in_europe(u16 power) {
    (void)power;
    placeholder_stop("ai_nation_buy_in_europe"); // has no C function yet
}

u16 ai_purchase_allowed(u16 k) {
    (void)k;
    placeholder_stop("ai_purchase_allowed"); // has no C function yet
}

u16 ai_plan_settlers() {
    placeholder_stop("ai_plan_settlers"); // has no C function yet
}

u16 ai_plan_transport() {
    placeholder_stop("ai_plan_transport"); // has no C function yet
}

u16 ai_plan_specialists() {
    placeholder_stop("ai_plan_specialists"); // has no C function yet
}

u16 ai_plan_pioneer_road() {
    placeholder_stop("ai_plan_pioneer_road"); // has no C function yet
}
