// Placeholders for what the advisors' reports need of modules built elsewhere
// (advisor_needs.h). Delete each group when its provider exists.
#include "advisor_needs.h"

#include "placeholder.h"
