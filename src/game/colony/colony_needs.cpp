// The colony model's calls into other modules, through the table of colony_needs.h.
#include "colony_needs.h"

colony_needs_table colony_needs = colony_needs_default;
