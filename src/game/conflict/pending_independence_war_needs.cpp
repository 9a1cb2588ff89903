// Placeholders for what the war of independence needs of modules built elsewhere
// (independence_war_needs.h). Delete each group when its provider exists.
#include "independence_war_needs.h"

#include "placeholder.h"

// ---- independence (the declaration's part of the module) ----
void map_view_show_event_tile(i16, i16) {
    placeholder_stop("map_view_show_event_tile"); // has no C function yet
}
