// Placeholders for what the map screen's input, selection and menu commands need of modules
// built elsewhere (map_input_needs.h). Delete each group when its provider exists.
#include "map_input_needs.h"

#include "placeholder.h"
