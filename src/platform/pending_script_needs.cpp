// Placeholders for what the script runner needs from the input, present and hd modules; delete
// each with the change that builds it.
#include "placeholder.h"
#include "script.h"

bool present_read_window(std::vector<u32> &argb, int &width, int &height) {
    (void)argb, (void)width, (void)height;
    placeholder_stop("present_read_window"); // has no C function yet
}

bool present_game_frame(std::vector<u8> &pixels, int &width, int &height) {
    (void)pixels, (void)width, (void)height;
    placeholder_stop("present_game_frame"); // has no C function yet
}

bool hd_shot_frame(std::vector<u32> &argb, int &width, int &height) {
    (void)argb, (void)width, (void)height;
    placeholder_stop("hd_shot_frame"); // has no C function yet
}
