// Placeholders for what combat needs of modules built elsewhere (combat_needs.h). Delete each
// group when its provider exists.
#include "combat_needs.h"

#include "placeholder.h"

i16 village_at(i16 x, i16 y) {
    (void)x;
    (void)y;
    placeholder_stop("village_at"); // has no C function yet
}

void village_delete(i16 village) {
    (void)village;
    placeholder_stop("village_delete"); // has no C function yet
}

void tribe_select(i16 tribe) {
    (void)tribe;
    placeholder_stop("tribe_select"); // has no C function yet
}

u16 tribe_alarm(i16 tribe, i16 nation) {
    (void)tribe;
    (void)nation;
    placeholder_stop("tribe_alarm"); // has no C function yet
}

void tribe_change_alarm(i16 tribe, i16 nation, i16 amount, i16 reason) {
    (void)tribe;
    (void)nation;
    (void)amount;
    (void)reason;
    placeholder_stop("tribe_change_alarm"); // has no C function yet
}

u16 first_event_seen(u16 event) {
    (void)event;
    placeholder_stop("first_event_seen"); // has no C function yet
}

void unit_animate_move(i16 unit, u16 flags, i16 other, i16 x1, i16 y1, i16 x2, i16 y2) {
    (void)unit;
    (void)flags;
    (void)other;
    (void)x1;
    (void)y1;
    (void)x2;
    (void)y2;
    placeholder_stop("unit_animate_move"); // has no C function yet
}
