// Audiences with the king (see king_audience.h).
#include "king_audience.h"

#include "font.h"
#include "game_header.h"
#include "glue_draw.h"
#include "glue_font.h"
#include "glue_input_helpers.h"
#include "glue_king_audience.h"
#include "glue_memory.h"
#include "glue_message_show.h"
#include "glue_palette.h"
#include "glue_picture.h"
#include "glue_screen_show.h"
#include "glue_sound_music.h"
#include "glue_sprite.h"
#include "message.h"
#include "palette.h"
#include "palette_cycle.h"
#include "screen_show.h"
#include "surface.h"

namespace {

// Builds a full-screen picture in the background surface, copies it to the screen and shows one
// text section over it in a font loaded for that box. king_audience_show makes the file names by
// adding a number to a base string, loads the picture with its palette, and draws up to two sprite
// sheets on top through the shared sprite arena. The message font, message colours,
// palette-refresh word and colour cycling are shared with the rest of the game, so they are
// changed before the box and set again at the end, also when the picture fails to load.
constexpr u16 AUDIENCE_STYLE = 242;
constexpr u32 AUDIENCE_COLOURS = 47;
constexpr u8 AUDIENCE_FRAMELESS = 0x18;
constexpr u16 MUSIC_KING = 62;
constexpr u16 SHEET_X = 70;
constexpr u16 SHEET_Y = 72;
constexpr u16 NAME_BUFFER = 16;
constexpr u16 PALETTE_BUFFER = 800;

dos_surface_value surface_at(u16 record) {
    return dos_surface_read(DATA_SEGMENT, record);
}

// Copies the DS string at text to the stack buffer and appends the number; the buffer's offset.
u16 name_with_number(const message_stack_buffer &buffer, u16 text, u16 number) {
    u16 i = 0;
    // At most 13 characters are copied, which leaves room in the 16 bytes for two digits and the
    // closing zero at index 15.
    for (; i < NAME_BUFFER - 3; ++i) {
        const u8 c = ds_read8(static_cast<u16>(text + i));
        if (c == 0) break;
        ds_write8(static_cast<u16>(buffer.at + i), c);
    }
    // 7 gives "7" and 12 gives "12"; hundreds are dropped, so 107 gives "07".
    if (number >= 10)
        ds_write8(static_cast<u16>(buffer.at + i++), static_cast<u8>('0' + number / 10 % 10));
    ds_write8(static_cast<u16>(buffer.at + i++), static_cast<u8>('0' + number % 10));
    ds_write8(static_cast<u16>(buffer.at + i), 0);
    return buffer.at;
}

// Loads a sprite sheet and draws its first figure where the sheet places it.
void king_audience_draw_sheet(u16 name) {
    call_sprite_arena_reset();
    const far_pointer sheet = call_sprite_arena_load_sheet(0, name);
    // Without a sheet the picture lacks this figure, but the audience goes on.
    if (!sheet) return;
    const u16 x = far_read16(far_add(sheet, SHEET_X));
    const u16 y = far_read16(far_add(sheet, SHEET_Y));
    call_sprite_draw_scaled(1, x, BACKGROUND_SURFACE, 100, y, sheet);
}

} // namespace

void screen_restore_saved_copy() {
    call_surface_copy_rectangle(0, 0, 320, 200, surface_at(SCREEN_SURFACE),
                                surface_at(BACKGROUND_SURFACE));
    call_screen_show_rectangle(0, 0, 0, 200, 320, 0);
}

u16 king_audience_show(u16 a, u16 b, u16 section) {
    // Cycling is stopped while the audience's own palette is set; the old word is put back at the
    // end and is also the result.
    const u16 cycling = ds_read16(CYCLE_ON);
    ds_write16(CYCLE_ON, 0);
    ds_write16(MESSAGE_PALETTE_REFRESH, 0);
    far_pointer font = 0;
    {
        message_stack_buffer palette(PALETTE_BUFFER);
        message_stack_buffer name(NAME_BUFFER);
        const u16 loaded = call_picture_load(name_with_number(name, AUDIENCE_TEXT_PICTURE, a),
                                             surface_at(BACKGROUND_SURFACE), 0, palette.far());
        // A nonzero result skips the figures, the music and the box, while the clean-up after the
        // block still runs.
        if (loaded == 0) {
            const i16 power = game_header_human_nation();
            // The figure names lie 7 bytes apart, so power 2 reads its name at offset 14. Another
            // power number has no name there and gets no figure.
            if (power >= 0 && power <= 3)
                king_audience_draw_sheet(name_with_number(
                    name, static_cast<u16>(AUDIENCE_TEXT_FIGURES + AUDIENCE_FIGURE_STRIDE * power),
                    a));
            u16 king = AUDIENCE_TEXT_KINGWIN;
            // a = 1 with b = 1 gives KING1 and the music, a = 1 with another b gives KINGLOSE, and
            // another a gives KINGWIN whatever b is.
            if (a == 1 && b == 1) {
                king = AUDIENCE_TEXT_KING1;
                call_music_play_track(MUSIC_KING);
            } else if (a == 1) {
                king = AUDIENCE_TEXT_KINGLOSE;
            }
            king_audience_draw_sheet(king);
            // Clearing comes before the palette change, so the old screen is not seen in the new
            // colours.
            call_screen_clear();
            call_palette_set(palette.far());
            call_screen_restore_saved_copy();
            font = call_font_load(AUDIENCE_TEXT_FONT);
            // If the font did not load, the box uses the tiny font, and font stays 0 so that
            // nothing is freed later.
            ds_write_far(MESSAGE_FONT, font ? font : ds_read_far(TINY_FONT));
            const u16 style = ds_read16(MESSAGE_NEXT_NORMAL_COLOR);
            const u32 colours = ds_read32(MESSAGE_NEXT_SECOND_COLOR);
            ds_write16(MESSAGE_NEXT_NORMAL_COLOR, AUDIENCE_STYLE);
            ds_write32(MESSAGE_NEXT_SECOND_COLOR, AUDIENCE_COLOURS);
            ds_write8(MESSAGE_NEXT_FLAGS,
                      static_cast<u8>(ds_read8(MESSAGE_NEXT_FLAGS) | AUDIENCE_FRAMELESS));
            call_message_show_game_text(section);
            ds_write16(MESSAGE_NEXT_NORMAL_COLOR, style);
            ds_write32(MESSAGE_NEXT_SECOND_COLOR, colours);
            call_screen_clear();
            call_palette_set(CURRENT_PALETTE);
        }
    }
    // MESSAGE_FONT can still point at the font freed here, so it must be set to the large font
    // before more text is drawn.
    if (font) call_memory_free(font);
    ds_write_far(MESSAGE_FONT, ds_read_far(LARGE_FONT));
    ds_write16(MESSAGE_PALETTE_REFRESH, 1);
    ds_write16(CYCLE_ON, cycling);
    return cycling;
}

// Shows the audience with picture 1 and mood 1, which selects the KING1 figure and its music; a
// human player of power 3 gets a text section of his own.
void ostrell_audience_show() {
    const u16 section =
        game_header_human_nation() == 3 ? AUDIENCE_TEXT_OSTRELL2 : AUDIENCE_TEXT_OSTRELL;
    call_king_audience_show(1, 1, section);
}
