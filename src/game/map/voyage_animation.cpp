// The voyage animation.
#include "voyage_animation.h"

#include "crt_data.h"
#include "crt_start.h"
#include "game_header.h"
#include "glue_crt_string.h"
#include "glue_draw.h"
#include "glue_error_report.h"
#include "glue_input_helpers.h"
#include "glue_keyboard.h"
#include "glue_message.h"
#include "glue_message_show.h"
#include "glue_message_text.h"
#include "glue_mouse.h"
#include "glue_palette.h"
#include "glue_picture.h"
#include "glue_screen_show.h"
#include "glue_screen_transition.h"
#include "glue_surface.h"
#include "glue_text_build.h"
#include "glue_text_file.h"
#include "glue_timer.h"
#include "glue_voyage_animation.h"
#include "map_needs.h"
#include "message.h"
#include "surface.h"

#include <cstring>

namespace {

// The strings of the voyage pictures in the data segment.
constexpr u16 VOYAGE_NAME_PREFIX = 0x0072; // "LEVN00"
constexpr u16 VOYAGE_NAME_ZERO = 0x0079;   // "0"
constexpr u16 VOYAGE_SECTION = 0x0084;     // "BUILD"
// Game data the texts read.
constexpr u16 DIFFICULTY_NAMES = 0x8394;
constexpr u16 HOME_PORT_NAMES = 0x838C;
constexpr u16 SECTION_LINE = 0x833C;

// Near strings written into a frame on the emulated stack (the game's stack is its data
// segment, so a stack offset is also a data-segment offset).
u16 frame_string(u16 at, const char *text) {
    // The length counts the closing NUL, so the emulated code finds a terminated string.
    mem_write_block(cpu.SS, at, text, static_cast<u32>(std::strlen(text) + 1));
    return at;
}

} // namespace

// Called again and again by the map builders, it shows at most one picture per call and then looks
// at keyboard and mouse. The done flag is only ever set here, never cleared, so once it is 1 later
// calls keep returning 1.
u16 voyage_step() {
    const u32 now = call_clock_ticks();
    const i32 last = static_cast<i32>(ds_read32(VOYAGE_LAST_TICK));
    // A negative last tick makes the first picture due at once. Otherwise 570 ticks must have
    // passed; the subtraction is unsigned, so the difference is well defined even when the counter
    // wraps.
    if (last < 0 ||
        static_cast<i32>(now - static_cast<u32>(last)) >= static_cast<i32>(VOYAGE_FRAME_TICKS)) {
        ds_write32(VOYAGE_LAST_TICK, now);
        const i16 frames = static_cast<i16>(ds_read16(VOYAGE_FRAMES));
        if (frames < static_cast<i16>(VOYAGE_FRAME_COUNT)) {
            // The count is stored before the picture is drawn, so a picture that fails to load is
            // passed over and not tried again.
            ds_write16(VOYAGE_FRAMES, static_cast<u16>(frames + 1));
            call_voyage_show_frame(static_cast<u16>(frames + 1));
        } else {
            // Reached one interval after the last picture: with 9 shown, a due call shows number
            // 10, and only the next due call ends the animation, so picture 10 gets its full time
            // too.
            ds_write16(VOYAGE_DONE, 1);
        }
    }
    if (call_key_available()) {
        const u16 key = call_key_read();
        map_needs.keyboard_flush();
        ds_write16(VOYAGE_DONE, 1);
        // The request byte is only raised here. If it was already set, any key ends the program in
        // the check below.
        if (key == KEY_ALT_X || key == KEY_ALT_Q) ds_write8(VOYAGE_QUIT_REQUEST, 1);
        call_voyage_check_quit();
    }
    // Room for the two words the mouse call writes its position to; only its return value is used.
    stack_frame position(4);
    if (call_mouse_state(position.at(0), position.at(2)) != 0) {
        ds_write16(VOYAGE_DONE, 1);
        call_voyage_check_quit();
    }
    return ds_read16(VOYAGE_DONE);
}

void voyage_check_quit() {
    if (!ds_read8(VOYAGE_QUIT_REQUEST)) return;
    call_program_shutdown();
    // SP is kept from before the three argument words are pushed and put back afterwards, so the
    // stack is balanced if the call returns.
    const u16 sp = cpu.SP;
    cpu_push16(3);
    cpu_push16(0);
    cpu_push16(0);
    cpu_far_call(CRT_CODE_SEGMENT, CRT_EXIT_ENTRY);
    cpu.SP = sp;
}

// Loads picture n, sets the strings its text needs, shows the text section for n and brings the
// result to the screen. The message settings changed on the way are put back or reset before it
// returns.
void voyage_show_frame(u16 n) {
    // The frame: a name buffer and a 768-byte palette on the emulated stack.
    const u16 saved_sp = cpu.SP;
    cpu.SP = static_cast<u16>(cpu.SP - 768);
    const u16 palette = cpu.SP;
    cpu.SP = static_cast<u16>(cpu.SP - 64);
    const u16 name = cpu.SP;
    cpu.SP = static_cast<u16>(cpu.SP - 16);
    // The two strings written here for picture 4 take 5 + 9 = 14 of the 16 bytes.
    const u16 strings = cpu.SP;

    call_crt_strcpy(name, VOYAGE_NAME_PREFIX);
    // Pads the number to two digits: 3 gives LEVN0003 and 10 gives LEVN0010.
    if (n <= 9) call_crt_strcat(name, VOYAGE_NAME_ZERO);
    call_text_append_number(far_make(cpu.SS, name), static_cast<i16>(n));
    if (n == 1) call_screen_clear();
    const dos_surface_value screen = dos_surface_read(DATA_SEGMENT, SCREEN_SURFACE);
    // Zero means the picture was loaded. On failure the text and the display are skipped, but the
    // flags and SP below are still restored.
    if (call_picture_load(name, screen, 0, far_make(cpu.SS, palette)) == 0) {
        call_surface_copy_rectangle(0, 0, 320, 200,
                                    dos_surface_read(DATA_SEGMENT, BACKGROUND_SURFACE), screen);
        const u16 h = static_cast<u16>(game_header_human_nation());
        // Only pictures 2, 3 and 4 have strings to fill in; the others go straight to their text.
        if (n == 2) {
            call_message_set_table_string(
                0, ds_read16(static_cast<u16>(DIFFICULTY_NAMES + 2 * game_header_difficulty())));
            call_message_set_string(1, far_make(DATA_SEGMENT, player_leader_name_offset(h)));
        } else if (n == 3) {
            call_message_set_table_string(0, ds_read16(static_cast<u16>(HOME_PORT_NAMES + 2 * h)));
        } else if (n == 4) {
            // The country name is appended, so the picture's file name must be emptied out of the
            // shared buffer first.
            mem_write8(cpu.SS, name, 0);
            call_text_append_country_name(h, 0, name);
            call_message_set_string(0, far_make(cpu.SS, name));
            call_text_file_read_section_line(
                frame_string(strings, "GAME"),
                frame_string(static_cast<u16>(strings + 5), "MYLEADER"), h);
            call_message_set_string(1, far_make(DATA_SEGMENT, SECTION_LINE));
        }
        call_message_next_without_box();
        ds_write8(MESSAGE_NEXT_FLAGS, static_cast<u8>(ds_read8(MESSAGE_NEXT_FLAGS) | 0x20));
        ds_write16(MESSAGE_VOYAGE_FRAME, 1);
        ds_write16(MESSAGE_PALETTE_REFRESH, 0);
        // Both colors are saved because the voyage text changes them only for its own message.
        const u16 old_4a = ds_read16(MESSAGE_NEXT_NORMAL_COLOR),
                  old_50 = ds_read16(MESSAGE_NEXT_SECOND_COLOR);
        ds_write16(MESSAGE_NEXT_NORMAL_COLOR, 14);
        ds_write16(MESSAGE_NEXT_SECOND_COLOR, 54);
        // The buffer is used once more, now for the section name, such as BUILD3 for picture 3.
        call_crt_strcpy(name, VOYAGE_SECTION);
        call_text_append_number(far_make(cpu.SS, name), static_cast<i16>(n));
        call_message_show_game_text(name);
        ds_write16(MESSAGE_NEXT_NORMAL_COLOR, old_4a);
        ds_write16(MESSAGE_NEXT_SECOND_COLOR, old_50);
        // Only the first picture sets the palette; later ones load theirs into the buffer but
        // leave it unused.
        if (n == 1) call_palette_set(far_make(cpu.SS, palette));
        call_screen_show_bytes(8);
    }
    ds_write16(MESSAGE_PALETTE_REFRESH, 1);
    ds_write16(MESSAGE_VOYAGE_FRAME, 0);
    // Releases the palette, name and string buffers in one step, so no pointer into them may be
    // used after this.
    cpu.SP = saved_sp;
}
