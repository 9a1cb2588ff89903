// The default entries of message_needs, and placeholders for what the text boxes need of
// modules built elsewhere (message_needs.h). Delete each placeholder when its provider exists.
#include "message_needs.h"

#include "glue_game_flow_needs.h"
#include "glue_map_objects.h"
#include "glue_sound_music.h"
#include "placeholder.h"
#include "screen_needs.h"
#include "screen_show.h"

// ---- wide map mode ----
void wide_redirect_push(u16, u16, u16, u16, u16) {
    placeholder_stop("wide_redirect_push"); // has no C function yet
}
void wide_redirect_pop() {
    placeholder_stop("wide_redirect_pop"); // has no C function yet
}

namespace {

void music_update_default() {
    call_music_update();
}
u16 ai_trial_settings_default() {
    return call_ai_trial_settings();
}
void wide_window_size_default(int *width, int *height) {
    *width = wide_plane_width();
    *height = wide_plane_height();
}

} // namespace

const message_needs_ops message_needs_default = {
    music_update_default,     ai_trial_settings_default, call_unit_draw,    wide_mode_is_on,
    wide_window_size_default, wide_redirect_push,        wide_redirect_pop,
};
message_needs_ops message_needs = message_needs_default;
