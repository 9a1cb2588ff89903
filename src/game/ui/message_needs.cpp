// The default entries of message_needs (message_needs.h): what the text boxes need of other
// modules.
#include "message_needs.h"

#include "glue_game_flow_needs.h"
#include "glue_map_objects.h"
#include "glue_sound_music.h"
#include "screen_needs.h"
#include "screen_show.h"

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
