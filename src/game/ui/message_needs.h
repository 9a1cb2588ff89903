// What the text boxes call in other modules, and the host state they ask. Every such call goes
// through the table message_needs, so that tests can put doubles in its place; its default
// entries (message_needs.cpp) call the providers' functions:
//   music_update          the sound front end (a game function with its row)
//   ai_trial_settings     the AI trials (a game function with its row): nonzero while a trial runs
//   unit_draw             the map screen: a unit's picture with its top-left at x, y
//   wide mode             on or off, the window's size, and the drawing redirections
#pragma once

#include "machine.h"

// ---- provided by the wide map mode ----
void wide_redirect_push(u16 x, u16 y, u16 width, u16 height, u16 flag); // not a game function
void wide_redirect_pop();                                               // not a game function

struct message_needs_ops {
    void (*music_update)();
    u16 (*ai_trial_settings)();
    void (*unit_draw)(u16 unit, u16 flags, u16 x, u16 size1, u16 size2, u16 y);
    int (*wide_mode_on)();
    // The window's size in pixels while the wide mode is on.
    void (*wide_window_size)(int *width, int *height);
    void (*wide_redirect_push)(u16 x, u16 y, u16 width, u16 height, u16 flag);
    void (*wide_redirect_pop)();
};
extern message_needs_ops message_needs;
extern const message_needs_ops message_needs_default;
