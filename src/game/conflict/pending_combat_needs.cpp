// Placeholders for what combat needs of modules built elsewhere (combat_needs.h). Delete each
// group when its provider exists.
#include "combat_needs.h"

#include "placeholder.h"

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
