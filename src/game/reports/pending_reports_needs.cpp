// Placeholders for what the scores and the statistics need of modules built elsewhere
// (reports_needs.h). Delete each group when its provider exists.
#include "reports_needs.h"

#include "placeholder.h"

void village_select(i16 village) {
    (void)village;
    placeholder_stop("village_select"); // has no C function yet
}
