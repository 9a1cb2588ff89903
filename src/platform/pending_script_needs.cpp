// Placeholders for what the script runner needs from the pointer cursor and hd modules; delete
// each with the change that builds it.
#include "placeholder.h"
#include "present.h"
#include "script.h"

void present_pointer_state(pointer_state_record &out) {
    (void)out;
    placeholder_stop("present_pointer_state"); // has no C function yet
}

bool present_save_pointer(const char *path) {
    (void)path;
    placeholder_stop("present_save_pointer"); // has no C function yet
}
