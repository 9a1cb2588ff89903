// The continental congress screen (congress.h).
#include "congress.h"

#include "diplomacy_texts.h"
#include "game_header.h"
#include "message.h"
#include "names.h"
#include "palette.h"
#include "palette_cycle.h"
#include "surface.h"

#include "glue_congress.h"
#include "glue_crt_string.h"
#include "glue_draw.h"
#include "glue_input_helpers.h"
#include "glue_nation.h"
#include "glue_palette.h"
#include "glue_picture.h"
#include "glue_screen_show.h"
#include "glue_sprite.h"
#include "glue_text_build.h"

namespace {

// Shows the founding fathers of one power as portraits over a background picture, and can bring in
// one new father by a dissolve. The show routine loads the picture, has the portraits drawn on the
// screen surface, presents them, waits for the player and then restores palette, colour cycling
// and sprite arena. Both routines depend on the nation's founding-father flags, which choose the
// portraits, and on the arena, which drawing empties.
constexpr u16 SHEET_NAME = 8;
constexpr u16 PALETTE_BUFFER = 768;
constexpr u16 SPRITE_ONE_X = 70; // sprite 1's position words in its sheet
constexpr u16 SPRITE_ONE_Y = 72;
constexpr u16 DISSOLVE = 8;
constexpr u8 OPTION_CYCLING_OFF = 0x01; // bit 0 of DS:5383h
constexpr u16 CYCLE_REQUEST = 0x0373;

dos_surface_value surface_at(u16 record) {
    return dos_surface_read(DATA_SEGMENT, record);
}

} // namespace

void continental_congress_draw_fathers(i16 power) {
    message_stack_buffer name(SHEET_NAME);
    for (u16 s = 0; s < FOUNDING_FATHERS; ++s) {
        const u16 f = ds_read8(static_cast<u16>(CONGRESS_PORTRAIT_ORDER + s));
        if (!call_nation_has_founding_father(power, static_cast<i16>(f))) continue;
        call_crt_strcpy(name.at, CONGRESS_TEXT_SHEET);
        // Sheet names carry two digits: father 7 becomes 07, while father 12 needs no padding.
        if (f <= 9) call_crt_strcat(name.at, CONGRESS_TEXT_ZERO);
        call_text_append_number(name.far(), f);
        // One sheet is held at a time. Whatever the arena held before is gone until
        // continental_congress_show reloads it.
        call_sprite_arena_reset();
        const far_pointer sheet = call_sprite_arena_load_sheet(0, name.at);
        if (far_is_null(sheet)) continue;
        call_sprite_draw_scaled(1, far_read16(far_add(sheet, SPRITE_ONE_X)), SCREEN_SURFACE, 100,
                                far_read16(far_add(sheet, SPRITE_ONE_Y)), sheet);
    }
}

void continental_congress_show(i16 power, i16 father) {
    ds_write16(CYCLE_ON, 0);
    {
        message_stack_buffer palette(PALETTE_BUFFER);
        if (call_picture_load(CONGRESS_TEXT_BACKGROUND, surface_at(BACKGROUND_SURFACE), 0,
                              palette.far()) == 0) {
            call_screen_clear();
            call_palette_set(palette.far());
            call_surface_copy_rectangle(0, 0, 320, 200, surface_at(SCREEN_SURFACE),
                                        surface_at(BACKGROUND_SURFACE));
            if (father >= 0) {
                // The flag is cleared for the first image and set again for the second, so the two
                // differ by the new portrait alone. The father ends up held, whatever the flag was
                // before.
                call_nation_set_founding_father(power, father, 0);
                call_continental_congress_draw_fathers(power);
                call_screen_show_rectangle(0, 0, 0, 200, 320, 0);
                call_nation_set_founding_father(power, father, 1);
                call_continental_congress_draw_fathers(power);
                call_screen_show_bytes(DISSOLVE);
            } else {
                call_continental_congress_draw_fathers(power);
                call_screen_show_rectangle(0, 0, 0, 200, 320, 0);
            }
            call_wait_for_key_or_click();
            call_screen_clear();
            call_palette_set(CURRENT_PALETTE);
        }
    }
    // Cycling comes back from the player's option, not from its value on entry, and also when the
    // picture failed to load.
    ds_write16(CYCLE_ON, (game_header_game_options() & OPTION_CYCLING_OFF) ? 0 : 1);
    ds_write8(CYCLE_REQUEST, 0);
    call_sprite_arena_reload();
}
