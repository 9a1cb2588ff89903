// What the map screen's input, selection and menu commands call in modules that are built
// elsewhere. Each group names its provider; pending_map_input_needs.cpp holds the placeholders
// until the provider exists, and the provider's change deletes its group here, its rows in
// catalogue.txt and its placeholders.
#pragma once

#include "machine.h"

// ---- provided by the saved games ----

// ---- provided by the reports and the encyclopaedia ----
