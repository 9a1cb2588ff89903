// Placeholders for what the DOS, BIOS and port emulation call in modules that are not built
// yet; each goes when its module provides the function.
#include "bios.h"
#include "dos.h"

#include "placeholder.h"

int files_driver_forced() {
    placeholder_stop("files_driver_forced"); // has no C function yet
}

int files_driver_install(const char *name, u16 load_segment) {
    (void)name;
    (void)load_segment;
    placeholder_stop("files_driver_install"); // has no C function yet
}
