// Placeholders for what the scores and the statistics need of modules built elsewhere
// (reports_needs.h). Delete each group when its provider exists.
#include "reports_needs.h"

#include "placeholder.h"
