// The voyage animation.
#include "voyage_animation.h"

#include "crt_data.h"
#include "crt_start.h"
#include "glue_error_report.h"
#include "glue_keyboard.h"
#include "glue_mouse.h"
#include "glue_screen_transition.h"
#include "glue_timer.h"
#include "glue_voyage_animation.h"
#include "map_needs.h"

u16 voyage_step() {
    const u32 now = call_clock_ticks();
    const i32 last = static_cast<i32>(ds_read32(VOYAGE_LAST_TICK));
    if (last < 0 ||
        static_cast<i32>(now - static_cast<u32>(last)) >= static_cast<i32>(VOYAGE_FRAME_TICKS)) {
        ds_write32(VOYAGE_LAST_TICK, now);
        const i16 frames = static_cast<i16>(ds_read16(VOYAGE_FRAMES));
        if (frames < static_cast<i16>(VOYAGE_FRAME_COUNT)) {
            ds_write16(VOYAGE_FRAMES, static_cast<u16>(frames + 1));
            call_voyage_show_frame(static_cast<u16>(frames + 1));
        } else {
            ds_write16(VOYAGE_DONE, 1);
        }
    }
    if (call_key_available()) {
        const u16 key = call_key_read();
        map_needs.keyboard_flush();
        ds_write16(VOYAGE_DONE, 1);
        if (key == KEY_ALT_X || key == KEY_ALT_Q) ds_write8(VOYAGE_QUIT_REQUEST, 1);
        call_voyage_check_quit();
    }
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
    const u16 sp = cpu.SP;
    cpu_push16(3);
    cpu_push16(0);
    cpu_push16(0);
    cpu_far_call(CRT_CODE_SEGMENT, CRT_EXIT_ENTRY);
    cpu.SP = sp;
}
