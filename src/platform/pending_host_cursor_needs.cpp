// Stand-ins for what the host pointer cursor needs of the hd renderer (host_cursor.h). Delete
// them with the change that builds the hd renderer's pointer source.
#include "host_cursor.h"
#include "placeholder.h"

// No hd renderer draws yet: the pointer's source image is the 8-bit one.
int hd_pointer_factor() {
    return 1;
}
void hd_pointer_pixels(u16, u16, int, u32 *) {
    placeholder_stop("hd_pointer_pixels"); // has no C function yet
}
