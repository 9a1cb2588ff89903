// Placeholders for what the advisors' reports need of modules built elsewhere
// (advisor_needs.h). Delete each group when its provider exists.
#include "advisor_needs.h"

#include "placeholder.h"

i16 nation_liberty_bells_needed(i16 nation) {
    (void)nation;
    placeholder_stop("nation_liberty_bells_needed"); // has no C function yet
}

void continental_congress_show(i16 nation, i16 mode) {
    (void)nation;
    (void)mode;
    placeholder_stop("continental_congress_show"); // has no C function yet
}
