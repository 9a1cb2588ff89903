// Placeholders for what the game flow and the status line need of modules built elsewhere
// (game_flow_needs.h). Delete each group when its provider exists.
#include "game_flow_needs.h"

#include "placeholder.h"

