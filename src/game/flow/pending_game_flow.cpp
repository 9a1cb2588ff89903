// Placeholder until the game flow is built; delete this file with that change.
#include "game_flow.h"

#include "placeholder.h"

u16 program_main() {
    placeholder_stop("program_main"); // has no C function yet
}
