// Placeholders for what the European powers need of modules built elsewhere
// (europe_needs.h). Delete each group when its provider exists.
#include "europe_needs.h"

#include "placeholder.h"
