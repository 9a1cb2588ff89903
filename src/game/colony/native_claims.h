// Native land claims around the selected colony: which tribe claims each cell of its grid (the
// tables DS:8D9Eh and DS:8D84h), and claimed land the colony could work marked as the tribe's.
#pragma once

#include "machine.h"

void selected_colony_compute_native_claims();
