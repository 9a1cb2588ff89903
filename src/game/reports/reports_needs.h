// What the scores and the statistics call in modules that are built elsewhere. Each group names
// its provider; pending_reports_needs.cpp holds the placeholders until the provider exists, and
// the provider's change deletes its group here, its rows in catalogue.txt and its placeholders.
// (The adjective and the selection of a European power come through game_flow_needs.h.)
#pragma once

#include "machine.h"

// ---- provided by the European powers ----

// ---- provided by combat ----

// ---- provided by the natives ----
