/*
 * Shows a picture the first time an event happens, with music to suit. first_event_show checks and
 * sets the event's flag, picks the music and passes the number to woodcut_show, which loads the
 * sheets, draws frame, plate and text, shows them, and then adds the picture. The helpers work in
 * one stack frame addressed through woodcut_frame, and its single name buffer is reused for each
 * file name. A negative event selects the quiet mode, which skips the wait and the restoring of
 * palette and screen.
 */
#include "pedia_woodcut.h"

#include "font.h"
#include "game_header.h"
#include "glue_draw.h"
#include "glue_file_helpers.h"
#include "glue_font.h"
#include "glue_game_flow_needs.h"
#include "glue_input_helpers.h"
#include "glue_memory.h"
#include "glue_palette.h"
#include "glue_pedia_woodcut.h"
#include "glue_screen_show.h"
#include "glue_sound_music.h"
#include "glue_sprite.h"
#include "glue_status_panel.h"
#include "glue_text_file.h"
#include "palette.h"
#include "palette_cycle.h"
#include "screen_needs.h"
#include "sound_music.h"
#include "sprite.h"
#include "surface.h"

#include <cstdio>
#include <cstring>

namespace {

// The buffers adjoin: the name fills the 16 bytes up to the text, and the text the 80 bytes up to
// the palette, so a write past one bound would damage the next buffer.
constexpr u16 BP_PALETTE = 768, BP_TEXT = 848, BP_NAME = 864;
constexpr u16 TEXT_SIZE = 80, NAME_SIZE = 16;
constexpr u16 MOOD_EVENT = 2;
constexpr u8 OPTIONS_NO_CYCLING = 0x01; // game-header option bit 0: colour cycling off
constexpr u16 PLATE_COLOURS[4] = {0xFF, 0x5C, 0x5D, 0x5E};

// Tracks of events 3 to 6: a people met (neither kind), the two empires, the western ocean.
constexpr u16 EVENT_TRACKS[4] = {51, 53, 54, 57};

struct woodcut_frame {
    const stack_frame &frame;
    // Turns an offset below BP into an offset from the frame's start: 768 becomes 872 - 768 = 104.
    u16 local(u16 k) const { return frame.at(static_cast<u16>(WOODCUT_FRAME_SIZE - k)); }
    // Writes a short name into the frame's name buffer; its data-segment offset (SS = DS).
    u16 name(const char *text) const {
        // Cuts the name to 15 bytes plus the NUL. Each call overwrites the previous name and
        // returns the same offset, so a name must be used before the next one is written.
        const std::size_t n = std::min<std::size_t>(std::strlen(text), NAME_SIZE - 1);
        mem_write_block(cpu.SS, local(BP_NAME), text, static_cast<u32>(n));
        mem_write8(cpu.SS, static_cast<u16>(local(BP_NAME) + n), 0);
        return local(BP_NAME);
    }
    far_pointer palette() const { return far_make(cpu.SS, local(BP_PALETTE)); }
    far_pointer text() const { return far_make(cpu.SS, local(BP_TEXT)); }
};

u16 cycling_from_options() {
    return (game_header_game_options() & OPTIONS_NO_CYCLING) ? 0 : 1;
}

// Line n of the WOODCUT section, copied into the frame's text buffer with a bound.
void plate_text_read(const woodcut_frame &f, u16 line) {
    mem_write8(cpu.SS, f.local(BP_TEXT), 0);
    const u16 file = f.name("WOODCUT.TXT");
    // The section's name stands in the text buffer until the line replaces it.
    mem_write_block(cpu.SS, f.local(BP_TEXT), "WOODCUT", 8);
    // A nonzero result means the section was not opened; the buffer is emptied again because it
    // still holds the section's name.
    if (call_text_file_open_section(file, f.local(BP_TEXT)) != 0) {
        mem_write8(cpu.SS, f.local(BP_TEXT), 0);
        return;
    }
    far_pointer last = 0;
    for (u16 i = 0; i <= line; ++i) last = call_text_file_read_line();
    char text[TEXT_SIZE];
    text[0] = '\0';
    // A null pointer leaves the text empty. The line is copied out before the file is closed.
    if (last) mem_read_string(far_segment(last), far_offset(last), text, sizeof text);
    call_text_file_close();
    mem_write_block(cpu.SS, f.local(BP_TEXT), text, static_cast<u32>(std::strlen(text) + 1));
}

// The name plate: left end, k middle pieces for the text's width, right end, centred on 160.
void plate_draw(far_pointer plates, u16 width) {
    const u16 left = sprite_width(plates, 1), middle = sprite_width(plates, 2),
              right = sprite_width(plates, 3);
    u16 k = 0;
    // Rounds up so the middle pieces cover the whole text: width 50 with pieces of 16 gives 65 /
    // 16 = 4. An empty text gives 0 and the two ends meet.
    if (width > 0 && middle > 0) k = static_cast<u16>((width + middle - 1) / middle);
    // With ends of 10 and four pieces of 16 the plate is 84 wide and starts at 160 - 42 = 118.
    const i16 x0 = static_cast<i16>(160 - (static_cast<u16>(left + right + k * middle) >> 1));
    call_sprite_draw(1, static_cast<u16>(x0), SCREEN_SURFACE, WOODCUT_PLATE_Y, plates);
    i16 x = static_cast<i16>(x0 + left);
    for (u16 i = 0; i < k; ++i, x = static_cast<i16>(x + middle))
        call_sprite_draw(2, static_cast<u16>(x), SCREEN_SURFACE, WOODCUT_PLATE_Y, plates);
    call_sprite_draw(3, static_cast<u16>(x), SCREEN_SURFACE, WOODCUT_PLATE_Y, plates);
}

} // namespace

// Returns the mask bit itself, not 1: event 10 is bit 9, so byte 1 is tested with mask 2. The
// remainder keeps the access inside the four bytes, which makes event 33 share the flag of event
// 1.
u16 first_event_seen(u16 event) {
    const u16 bit = static_cast<u16>(event - 1);
    return ds_read8(static_cast<u16>(FIRST_EVENT_BITS + (bit >> 3) % 4)) & (1u << (bit & 7));
}

// Rewrites the whole byte with one bit changed, so the other seven events in it keep their flags.
void first_event_set(u16 event, u16 on) {
    const u16 bit = static_cast<u16>(event - 1);
    const u16 at = static_cast<u16>(FIRST_EVENT_BITS + (bit >> 3) % 4);
    const u8 mask = static_cast<u8>(1u << (bit & 7));
    const u8 v = ds_read8(at);
    ds_write8(at, static_cast<u8>(on ? v | mask : v & ~mask));
}

u16 first_event_show(u16 event) {
    const i16 t = static_cast<i16>(event);
    // Zero and negative events have no flag and are shown on every call.
    if (t > 0) {
        const u16 seen = call_first_event_seen(event);
        if (seen) return seen;
        // Set before the woodcut is tried, so an event whose files are missing also counts as
        // seen.
        call_first_event_set(event, 1);
    }
    // These two change the mood only with event tunes on and background airs off; event 9 changes
    // it without that test.
    if (t == 0 || t == 1) {
        if (ds_read16(MUSIC_EVENT_TUNES) && !ds_read16(MUSIC_BACKGROUND_AIRS))
            call_music_change_mood(MOOD_EVENT);
    } else if (t == 9) {
        call_music_change_mood(MOOD_EVENT);
    } else if (t == 2) {
        call_music_event_mood(MOOD_EVENT);
    } else if (t >= 3 && t <= 6) {
        call_music_play_track(EVENT_TRACKS[t - 3]);
    }
    return call_woodcut_show(t);
}

// The stored y is the last row covered, hence the + 1: a height of 200 at y 199 starts at row 0. A
// width of 320 at x 160 starts at column 0.
void woodcut_draw_centred(far_pointer sheet) {
    const far_pointer entry = sprite_entry(sheet, 1);
    const i16 x = static_cast<i16>(far_read16(far_add(entry, 4)));
    const i16 y = static_cast<i16>(far_read16(far_add(entry, 6)));
    const u16 width = sprite_width(sheet, 1), height = sprite_height(sheet, 1);
    call_sprite_draw(1, static_cast<u16>(x - static_cast<i16>(width >> 1)), SCREEN_SURFACE,
                     static_cast<u16>(y - static_cast<i16>(height) + 1), sheet);
}

u16 woodcut_show(i16 event) {
    wide_mode_leave();
    const stack_frame frame(WOODCUT_FRAME_SIZE);
    const woodcut_frame f{frame};
    const bool quiet = event < 0;
    const u16 n = static_cast<u16>(quiet ? -event : event);

    char picture[NAME_SIZE];
    // The remainder keeps the number to two digits: event 3 gives WDCUT03.SS.
    std::snprintf(picture, sizeof picture, "WDCUT%02u.SS", static_cast<unsigned>(n % 100));
    // Both early returns come before the sprite arena or the palette is touched, so there is
    // nothing to restore.
    if (!call_game_file_exists(f.name(picture))) return 1;
    const far_pointer font = call_font_load(f.name("FONT-NP"));
    if (!font) return 1;

    u16 result = 1;
    call_sprite_arena_reset();
    const far_pointer wood = call_sprite_arena_load_sheet(0, f.name("WOODFRAM"));
    const far_pointer plates = wood ? call_sprite_arena_load_sheet(0, f.name("NAMEPLAT")) : 0;
    if (wood && plates) {
        // The fade needs the current colours, so it must run before the picture's sheet writes its
        // own palette into the same buffer.
        if (quiet) {
            call_palette_read_vga(f.palette());
            call_palette_fade_out(1, f.palette());
        }
        // Set only after the frame and plate sheets are loaded, so that the buffer receives the
        // picture's palette.
        ds_write_far(FIRST_EVENT_SHEET_PALETTE, f.palette());
        const far_pointer sheet = call_sprite_arena_load_sheet(0, f.name(picture));
        if (sheet) {
            call_screen_clear();
            if (!quiet) ds_write16(CYCLE_ON, 0);
            call_palette_set(f.palette());
            call_woodcut_draw_centred(wood);

            plate_text_read(f, event == -1 ? 0 : n);
            const u16 width = call_font_text_width(0, f.text(), font);
            plate_draw(plates, width);
            call_font_set_colors(PLATE_COLOURS[0], PLATE_COLOURS[1], PLATE_COLOURS[2],
                                 PLATE_COLOURS[3]);
            call_font_draw_text(static_cast<u16>(160 - (width >> 1)), WOODCUT_TEXT_Y,
                                SCREEN_SURFACE, 0, f.text(), font);

            // Fills the picture's window first, so the frame is shown with an empty opening before
            // the picture is drawn into it.
            call_fill_rectangle(WOODCUT_PICTURE_X, WOODCUT_PICTURE_Y, WOODCUT_PICTURE_WIDTH, 10,
                                WOODCUT_PICTURE_HEIGHT,
                                dos_surface_read(DATA_SEGMENT, SCREEN_SURFACE));
            call_screen_show_rectangle(0, 0, 0, 200, 320, 0);
            call_woodcut_draw_centred(sheet);
            call_screen_show_bytes(8);
            if (!quiet) {
                // Drops keys pressed earlier, which would otherwise end the wait at once.
                call_keys_discard();
                call_wait_for_key_or_click();
                call_screen_clear();
            }
            result = 0;
        }
    }
    // Also reached when a sheet failed to load. Cycling is set again from the player's option, not
    // from a saved value.
    if (!quiet) {
        call_palette_set(CURRENT_PALETTE);
        ds_write16(CYCLE_ON, cycling_from_options());
    }
    // The pointer leads into this function's frame, so it must be cleared before returning or a
    // later sheet load would write over the stack.
    ds_write_far(FIRST_EVENT_SHEET_PALETTE, 0);
    call_memory_free(font);
    call_sprite_arena_reload();
    if (!quiet) call_screen_redraw_all();
    return result;
}
