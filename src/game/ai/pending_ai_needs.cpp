// Placeholders for the second part of the computer players (ai_needs.h). Delete each when its
// module exists.
#include "ai_needs.h"

#include "placeholder.h"

u16 ai_colony_plan(u16 colony) {
    (void)colony;
    placeholder_stop("ai_colony_plan"); // has no C function yet
}
