// Placeholders for what independence needs of modules built elsewhere (independence_needs.h).
// Delete each group when its provider exists.
#include "independence_needs.h"

#include "placeholder.h"

// ---- the war of independence ----
void nation_king_expand_ref(i16 nation) {
    (void)nation;
    placeholder_stop("nation_king_expand_ref"); // has no C function yet
}
void war_of_independence_turn(i16 nation) {
    (void)nation;
    placeholder_stop("war_of_independence_turn"); // has no C function yet
}
