// Placeholders for what the scores and the statistics need of modules built elsewhere
// (reports_needs.h). Delete each group when its provider exists.
#include "reports_needs.h"

#include "placeholder.h"

i16 unit_combat_strength(i16 unit, u16 attacking) {
    (void)unit;
    (void)attacking;
    placeholder_stop("unit_combat_strength"); // has no C function yet
}
