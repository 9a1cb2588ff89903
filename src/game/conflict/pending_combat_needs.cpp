// Placeholders for what combat needs of modules built elsewhere (combat_needs.h). Delete each
// group when its provider exists.
#include "combat_needs.h"

#include "placeholder.h"
