// Placeholders until the verifier is built; delete this file with that change.
#include "verify.h"

#include "placeholder.h"

i32 verify_nesting = 0;

u32 verify_run(const char *name, entry_thunk x86_side, entry_thunk c_side) {
    (void)x86_side;
    (void)c_side;
    (void)name;
    placeholder_stop("verify_run"); // has no C function yet
}
