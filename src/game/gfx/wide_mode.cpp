// The wide map mode's picture-load hooks (see wide_mode.h).
#include "wide_mode.h"

#include "placeholder.h"
#include "screen_needs.h"

#include <cstdio>
#include <cstdlib>

namespace {

// The loader's surface argument on the stack: height, width, offset (the host buffer number
// for host surfaces), segment.
constexpr u16 LOADER_SURFACE_SEGMENT = 12;
constexpr int PICTURE_NAME_CHARS = 63;

bool is_separator(char c) {
    return c == '/' || c == ':' || c == '\\';
}

} // namespace

void screen_picture_name_note(u16 name) {
    char text[PICTURE_NAME_CHARS + 1];
    int length = 0, base = 0, dot = -1;
    for (u16 at = name; length < PICTURE_NAME_CHARS; at = static_cast<u16>(at + 1)) {
        char c = static_cast<char>(ds_read8(at));
        if (c == '\0') break;
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (is_separator(c)) {
            base = length + 1;
            dot = -1; // a dot in a folder name is no extension
        } else if (c == '.') {
            dot = length;
        }
        text[length++] = c;
    }
    const int end = dot >= 0 ? dot : length;
    int n = 0;
    for (int i = base; i < end; ++i) screen_picture_name[n++] = text[i];
    screen_picture_name[n] = '\0';
    if (std::getenv("KESTU_SCREEN_NAMES"))
        std::fprintf(stderr, "kestu: screen %s\n", screen_picture_name);
}

void picture_load_hook() {
    // Only a picture bound for a host plane while the mode is on has anything to leave.
    if (!wide_mode_is_on() || cpu_stack16(LOADER_SURFACE_SEGMENT) != SURFACE_HOST_SEGMENT) return;
    placeholder_stop("picture_load_hook"); // has no C function yet
}
