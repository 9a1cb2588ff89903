// Program chaining, the game's side.
#include "chaining.h"

#include "crt_data.h"
#include "crt_start.h"
#include "dispatch.h"
#include "game_flow.h"
#include "glue_chaining.h"
#include "glue_crt_exec.h"
#include "glue_crt_printf.h"
#include "glue_crt_string.h"
#include "glue_draw.h"
#include "glue_mouse.h"
#include "glue_picture.h"
#include "glue_screen_show.h"
#include "glue_sound_music.h"
#include "glue_timer.h"
#include "surface.h"

void program_run_opening() {
    call_program_run_chain_command(CHAIN_TEXT_OPENING, CHAIN_TEXT_OPENING_SWITCH,
                                   CHAIN_TEXT_LOCAL_LETTER, CHAIN_TEXT_DEMO_LETTER,
                                   CHAIN_TEXT_FOLDER_SWITCH);
}

void program_run_closing() {
    call_program_run_chain_command(CHAIN_TEXT_CLOSING, CHAIN_TEXT_CLOSING_SWITCH,
                                   CHAIN_TEXT_LOCAL_LETTER, 0, CHAIN_TEXT_FOLDER_SWITCH);
}

void program_run_chain_command(u16 program, u16 switches, u16 local_letter, u16 demo_letter,
                               u16 folder_switch) {
    stack_frame frame(CHAIN_LINE_SIZE);
    const u16 line = frame.at();
    call_crt_strcpy(line, program);
    call_crt_strcat(line, switches);
    if (ds_read16(FLOW_LOCAL_SOUND_DRIVER) != 0) call_crt_strcat(line, local_letter);
    if (demo_letter != 0 && ds_read8(FLOW_DEMO_MODE) != 0) call_crt_strcat(line, demo_letter);
    if (ds_read16(FLOW_GAME_FOLDER_SET) != 0) {
        call_crt_strcat(line, folder_switch);
        // The folder holds at most 59 characters and a NUL (its room in the data segment), so
        // the line stays well inside its buffer.
        call_crt_strcat(line, FLOW_GAME_FOLDER);
    }
    call_program_chain(line);
}

namespace {

// The length of the near string at offset, counted up to limit (limit when it is longer).
u16 chain_word_length(u16 offset, u16 limit) {
    u16 n = 0;
    while (n < limit && ds_read8(static_cast<u16>(offset + n)) != 0) ++n;
    return n;
}

} // namespace

void program_chain(u16 line) {
    // Locals: the ten word buffers, the argument vector (ten pointers and the null pointer).
    constexpr u16 vector_offset = CHAIN_WORDS * CHAIN_WORD_SIZE;
    stack_frame frame(vector_offset + 2 * (CHAIN_WORDS + 1));
    const u16 vector = frame.at(vector_offset);
    u16 count = 0;
    u16 current = line;
    while (ds_read8(current) != 0) {
        const u16 blank = call_crt_strchr(current, ' ');
        if (blank != 0) ds_write8(blank, 0);
        if (count < CHAIN_WORDS) {
            const u16 buffer = frame.at(static_cast<u16>(count * CHAIN_WORD_SIZE));
            if (chain_word_length(current, CHAIN_WORD_SIZE) < CHAIN_WORD_SIZE) {
                call_crt_strcpy(buffer, current);
            } else {
                // A word that does not fit its buffer is cut to 79 characters; nothing is ever
                // written past the buffer.
                for (u16 i = 0; i + 1 < CHAIN_WORD_SIZE; ++i)
                    ds_write8(static_cast<u16>(buffer + i),
                              ds_read8(static_cast<u16>(current + i)));
                ds_write8(static_cast<u16>(buffer + CHAIN_WORD_SIZE - 1), 0);
            }
            ds_write16(static_cast<u16>(vector + 2 * count), buffer);
            ++count;
        }
        if (blank != 0) {
            ds_write8(blank, ' ');
            current = blank;
        } else {
            current = static_cast<u16>(current + chain_word_length(current, 0xFFFF));
        }
        while (ds_read8(current) == ' ') current = static_cast<u16>(current + 1);
    }
    ds_write16(static_cast<u16>(vector + 2 * count), 0);
    if (count == 0) return;

    const bool driver = call_sound_driver_linked() != 0;
    if (driver) {
        ds_write16(CHAIN_EVENT_TUNES, 0);
        call_sound_driver_command(1);
    }
    ds_write16(CHAIN_COLOUR_CYCLING, 0);
    call_screen_fade_out();
    call_surface_fill(0, dos_surface_read(DATA_SEGMENT, SCREEN_SURFACE));
    call_screen_show_rectangle(0, 0, 0, 200, 320, 0);
    if (driver) {
        for (u16 polls = 0; polls < CHAIN_DRIVER_WAIT_POLLS; ++polls)
            if (call_sound_driver_command(8) == 0) break;
        call_sound_driver_shutdown();
    }
    call_timer_uninstall();
    call_mouse_initialize(0, 0x13);
    call_crt_execv(ds_read16(vector), vector);
    call_crt_printf(CHAIN_TEXT_FAILED);
    cpu_push16(CHAIN_FAILED_EXIT);
    cpu_push16(0);
    cpu_push16(0);
    cpu_far_call(CRT_CODE_SEGMENT, CRT_EXIT_ENTRY);
}
