// Placeholders for what the advisors' reports need of modules built elsewhere
// (advisor_needs.h). Delete each group when its provider exists.
#include "advisor_needs.h"

#include "placeholder.h"

void tribe_select(i16 tribe) {
    (void)tribe;
    placeholder_stop("tribe_select"); // has no C function yet
}

u16 tribe_alarm(i16 tribe, i16 nation) {
    (void)tribe;
    (void)nation;
    placeholder_stop("tribe_alarm"); // has no C function yet
}

i16 nation_liberty_bells_needed(i16 nation) {
    (void)nation;
    placeholder_stop("nation_liberty_bells_needed"); // has no C function yet
}

void continental_congress_show(i16 nation, i16 mode) {
    (void)nation;
    (void)mode;
    placeholder_stop("continental_congress_show"); // has no C function yet
}
