// The files driver's installation choice.
#include "files_driver.h"

#include "placeholder.h"

#include <cstdlib>
#include <cstring>

int files_driver_forced() {
    const char *music = std::getenv("KESTU_MUSIC");
    return music && std::strcmp(music, "files") == 0 ? 1 : 0;
}

int files_driver_install(const char *name, u16 load_segment) {
    (void)name;
    (void)load_segment;
    placeholder_stop("files_driver_install"); // has no C function yet
}
