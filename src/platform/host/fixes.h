// Corrections of faults in the game's own rules. Each is a named bit that KESTU_FIXES can switch
// off to get the game's behaviour exactly.
#pragma once

enum fix_bit : int {
    FIX_RANDOM = 1,
    FIX_TRIBE = 2,
    FIX_DISTILLERY = 4,
    FIX_DEMOTION = 8,
    FIX_PRIVATEER = 16,
    FIX_PIONEER = 32,
    FIX_PATH = 64,
};

// 1 when any fix of mask is on. The set is read from KESTU_FIXES at the first call and kept for
// the run.
int fix_enabled(int mask);
// Forgets the set, so that the next call reads KESTU_FIXES again (the tests; a run reads it once).
void fixes_forget();

// The set of fixes that a KESTU_FIXES value turns on (null when unset: all). A value with a name
// that is no fix is reported on the standard error stream and taken as all, the default.
int fix_parse(const char *value);
