// Placeholders for what the European powers need of modules built elsewhere
// (europe_needs.h). Delete each group when its provider exists.
#include "europe_needs.h"

#include "placeholder.h"

void nation_update_rebel_sentiment(u16 nation) {
    (void)nation;
    placeholder_stop("nation_update_rebel_sentiment"); // has no C function yet
}
