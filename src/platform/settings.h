// Settings chosen at start-up and read by the rest of the platform.
#pragma once

#include "machine.h"

// The four host folders; an empty asset or Openvast folder means that source is absent.
struct folder_set_record {
    char game[1024];
    char custom[1100];
    char asset[1100];
    char openvast[1100];
};
extern folder_set_record folder_set;

// 1: the frame follows the window's size; 0: the logical size is fixed at 1600 x 1200.
extern int resizable_mode;
// A fixed game screen size (KESTU_SCREEN), 0 x 0 when not given.
extern i32 screen_size[2];
// Window pixels per game pixel.
extern int window_scale;
// KESTU_SIDES: 1 blur, 2 edges, 3 black, 0 otherwise.
extern u8 sides_mode;
// -1, or KESTU_SEED AND 7FFFh, handed to the game in place of the tick count.
extern i32 fixed_seed;
