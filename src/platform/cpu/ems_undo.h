// The EMS undo logs the verifier keeps around a comparison: the first time a run writes a mapped
// page back to its logical page, the page's earlier contents are kept, so that the second run
// can start from the same EMS contents and the winner's pages can be put back afterwards.
#pragma once

#include "machine.h"

// One logged logical page: its contents before the run changed it and, for the x86 run, after.
struct ems_undo_record {
    int handle;
    int logical;
    u8 *before; // EMS_PAGE_SIZE bytes
    u8 *after;  // EMS_PAGE_SIZE bytes or null
};

// Before the x86 run: keeps the physical page map and logs into the first log.
void ems_undo_begin();
// Between the runs: keeps the x86 run's page map and its logged pages as they are now, puts the
// logged pages and the page map back as they were before the run (the frame's bytes are the
// caller's to restore with the memory) and logs into the second log.
void ems_undo_between();
// Ends the logs. restore 1: the EMS as the x86 run left it (the C run's pages undone, the x86
// run's pages and page map put back). Either way both logs are emptied and turned off.
void ems_undo_end(int restore);

// Pages logged by a run (0 the x86 run, 1 the C run), oldest first.
int ems_undo_count(int log);
const ems_undo_record *ems_undo_records(int log);

// provided by ems: sets a physical page's mapping without copying anything (handle -1: empty).
void ems_set_physical(int physical, int handle, int logical);
