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

bool hd_shot_frame(std::vector<u32> &argb, int &width, int &height) {
    (void)argb, (void)width, (void)height;
    // Only a present through the HD renderer composes a frame.
    if (!present_last_was_hd) return false;
    placeholder_stop("hd_shot_frame"); // has no C function yet
}
