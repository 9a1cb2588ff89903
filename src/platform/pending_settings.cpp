// Defaults until start-up fills the settings; delete this file when start-up defines them.
#include "settings.h"

folder_set_record folder_set;
int resizable_mode = 1;
i32 screen_size[2] = {0, 0};
int window_scale = 3;
u8 sides_mode = 0;
i32 fixed_seed = -1;
