// Placeholders for what the script runner needs from the input, present and hd modules; delete
// each with the change that builds it.
#include "placeholder.h"
#include "script.h"

void present_set_pointer_overlay(int x, int y, int width, int height, const u8 *image) {
    (void)x, (void)y, (void)width, (void)height, (void)image;
    placeholder_stop("present_set_pointer_overlay"); // has no C function yet
}

void present_pointer_state(pointer_state_record &out) {
    (void)out;
    placeholder_stop("present_pointer_state"); // has no C function yet
}

bool present_save_pointer(const char *path) {
    (void)path;
    placeholder_stop("present_save_pointer"); // has no C function yet
}

bool present_read_window(std::vector<u32> &argb, int &width, int &height) {
    (void)argb, (void)width, (void)height;
    placeholder_stop("present_read_window"); // has no C function yet
}

bool present_shot_cursor(shot_cursor_view &out) {
    (void)out;
    placeholder_stop("present_shot_cursor"); // has no C function yet
}

bool present_game_frame(std::vector<u8> &pixels, int &width, int &height) {
    (void)pixels, (void)width, (void)height;
    placeholder_stop("present_game_frame"); // has no C function yet
}
