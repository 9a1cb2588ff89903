// What the advisors' reports call in modules that are built elsewhere. Each group names its
// provider; pending_advisor_needs.cpp holds the placeholders until the provider exists, and the
// provider's change deletes its group here, its rows in catalogue.txt and its placeholders.
#pragma once

#include "machine.h"

// ---- provided by the natives ----

// ---- provided by the contacts, combat and independence ----
// The liberty bells the power needs for its next founding father (after the declaration: for
// the foreign aid).
i16 nation_liberty_bells_needed(i16 nation);
// The continental congress screen of the power (mode -1: from the map screen's report).
void continental_congress_show(i16 nation, i16 mode);
