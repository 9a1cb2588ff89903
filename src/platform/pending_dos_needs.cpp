// Placeholders for what the DOS, BIOS and port emulation call in modules that are not built
// yet; each goes when its module provides the function.
#include "bios.h"
#include "dos.h"

#include "placeholder.h"

std::FILE *host_fopen(const char *name, const char *mode) {
    (void)name;
    (void)mode;
    placeholder_stop("host_fopen"); // has no C function yet
}

int host_game_path(const char *name, char *out_path) {
    (void)name;
    (void)out_path;
    placeholder_stop("host_game_path"); // has no C function yet
}

bool machine_clock_is_virtual() {
    placeholder_stop("machine_clock_is_virtual"); // has no C function yet
}

void machine_clock_advance(double ms) {
    (void)ms;
    placeholder_stop("machine_clock_advance"); // has no C function yet
}

void input_pump_events() {
    placeholder_stop("input_pump_events"); // has no C function yet
}

u32 input_wait(u32 ms) {
    (void)ms;
    placeholder_stop("input_wait"); // has no C function yet
}

int input_quit_requested() {
    placeholder_stop("input_quit_requested"); // has no C function yet
}

int files_driver_forced() {
    placeholder_stop("files_driver_forced"); // has no C function yet
}

int files_driver_install(const char *name, u16 load_segment) {
    (void)name;
    (void)load_segment;
    placeholder_stop("files_driver_install"); // has no C function yet
}

void renderer_clear_frame() {
    placeholder_stop("renderer_clear_frame"); // has no C function yet
}
