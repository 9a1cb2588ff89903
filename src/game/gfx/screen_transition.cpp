// Screen transitions (see screen_transition.h).
#include "screen_transition.h"
#include "game_header.h"
#include "gfx_needs.h"
#include "glue_crt_string.h"
#include "glue_draw.h"
#include "glue_input_helpers.h"
#include "glue_message.h"
#include "glue_message_show.h"
#include "glue_message_text.h"
#include "glue_palette.h"
#include "glue_picture.h"
#include "glue_text_build.h"
#include "glue_text_file.h"
#include "message.h"

#include "glue_screen_show.h"
#include "glue_screen_transition.h"
#include "poll.h"
#include "ports.h"
#include "renderer.h"
#include "surface.h"

#include <cstring>

namespace {

constexpr u8 VGA_RETRACE = 0x08;
constexpr u16 VGA_STATUS_PORT = 0x3DA;
constexpr u16 BIOS_DATA = 0x0040;
constexpr u16 BIOS_MOTOR_COUNT_BYTE = 0x0040; // counted down by the BIOS timer service

// The strings of the voyage pictures in the data segment.
constexpr u16 VOYAGE_NAME_PREFIX = 0x0072; // "LEVN00"
constexpr u16 VOYAGE_NAME_ZERO = 0x0079;   // "0"
constexpr u16 VOYAGE_SECTION = 0x0084;     // "BUILD"
// Game data the texts read.
constexpr u16 DIFFICULTY_NAMES = 0x8394;
constexpr u16 HOME_PORT_NAMES = 0x838C;
constexpr u16 SECTION_LINE = 0x833C;

surface_view pixel_view(u16 segment) {
    surface_view v;
    v.height = 200;
    v.width = 320;
    v.segment = segment;
    v.offset = 0;
    v.pixels = nullptr;
    v.pitch = segment == SURFACE_HOST_SEGMENT ? wide_plane_width() : 320;
    return v;
}

bool in_retrace() {
    return (port_in(VGA_STATUS_PORT) & VGA_RETRACE) != 0;
}

// A 16-bit count that stops at FFFFh instead of wrapping.
u16 saturated_increment(u16 v) {
    return v == 0xFFFF ? v : static_cast<u16>(v + 1);
}

// Near strings written into a frame on the emulated stack (the game's stack is its data
// segment, so a stack offset is also a data-segment offset).
u16 frame_string(u16 at, const char *text) {
    mem_write_block(cpu.SS, at, text, static_cast<u32>(std::strlen(text) + 1));
    return at;
}

} // namespace

u16 dissolve_ratio(u16 count1, u16 count2) {
    const u32 r = count1 == count2 ? 1u : static_cast<u16>(count1 - count2);
    const u32 dividend = static_cast<u32>(count2) * 256;
    u32 q = dividend / r;
    if (dividend % r > r / 2) ++q;
    // The game's division raises the divide-error interrupt when the quotient needs more than
    // 16 bits, which ends the game; equal counts (r = 1) over 255 pixels a frame already do.
    return q > 0xFFFF ? 0xFFFF : static_cast<u16>(q);
}

u16 dissolve_delay(u16 speed, u16 count1, u16 ratio) {
    if (speed == 0) return 0;
    const u16 l = speed <= 8800 ? static_cast<u16>(8800 / speed) : 1;
    if (l >= count1) return 0;
    const u32 m = static_cast<u32>(ratio) * static_cast<u16>(count1 - l);
    if ((m >> 16) < l) {
        const u32 q = m / l;
        return static_cast<u16>((q >> 4) + ((q >> 3) & 1) + 1);
    }
    u32 j = 1;
    while (((m >> j) >> 16) >= l) {
        machine_poll_count();
        ++j;
    }
    machine_poll_count();
    const u32 q = (m >> j) / l;
    if (j <= 3) return static_cast<u16>((q >> (4 - j)) + ((q >> (3 - j)) & 1) + 1);
    if (j == 4) return static_cast<u16>(q + 1);
    return 1;
}

void screen_dissolve_step(u16 delay) {
    cpu.flags.IF = 0;
    while (!in_retrace()) {
    }
    while (in_retrace()) {
    }
    // Every pixel goes to the same off-screen byte: the copy costs its time, nothing changes.
    const surface_view destination = pixel_view(cpu.ES);
    const surface_view source = pixel_view(cpu.DS);
    u16 count = 0;
    u16 g = 1;
    do {
        g = dissolve_next(g);
        renderer_current->copy_pixel(&destination, 0xFFFF, &source, static_cast<u16>(g - 1));
        for (u32 d = 0; d < delay; ++d) machine_poll_count();
        count = saturated_increment(count);
    } while (!in_retrace());
    cpu.flags.IF = 1;
    cpu.CX = count;
}

u16 screen_dissolve_calibrate() {
    screen_dissolve_step(1);
    const u16 count1 = cpu.CX;
    mem_write16(DISSOLVE_SEGMENT, DISSOLVE_COUNT1, count1);
    screen_dissolve_step(17);
    const u16 ratio = dissolve_ratio(count1, cpu.CX);
    mem_write16(DISSOLVE_SEGMENT, DISSOLVE_RATIO, ratio);
    return ratio;
}

void screen_dissolve_pixels(u16 speed, u16 source_segment, u16 destination_segment) {
    const u16 si = cpu.SI, di = cpu.DI, ds = cpu.DS;
    // Start on a tick of the BIOS timer.
    mem_write8(BIOS_DATA, BIOS_MOTOR_COUNT_BYTE, 1);
    while (mem_read8(BIOS_DATA, BIOS_MOTOR_COUNT_BYTE) == 1) machine_poll_count();
    cpu.DS = source_segment;
    cpu.ES = destination_segment;
    if (mem_read16(DISSOLVE_SEGMENT, DISSOLVE_COUNT1) == 0) call_screen_dissolve_calibrate();
    const u16 k = dissolve_delay(speed, mem_read16(DISSOLVE_SEGMENT, DISSOLVE_COUNT1),
                                 mem_read16(DISSOLVE_SEGMENT, DISSOLVE_RATIO));
    const surface_view destination = pixel_view(destination_segment);
    const surface_view source = pixel_view(source_segment);
    u16 g = 1;
    const u16 passes = k > 1 ? k : 1;
    for (u32 i = 0; i < DISSOLVE_PIXELS; ++i) {
        g = dissolve_next(g);
        renderer_current->copy_pixel(&destination, static_cast<u16>(g - 1), &source,
                                     static_cast<u16>(g - 1));
        for (u16 p = 0; p < passes; ++p) machine_poll_count();
    }
    cpu.BX = k;
    cpu.CX = 0;
    cpu.SI = si;
    cpu.DI = di;
    cpu.DS = ds;
    cpu.ES = destination_segment;
}

void voyage_show_frame(u16 n) {
    // The frame: a name buffer and a 768-byte palette on the emulated stack.
    const u16 saved_sp = cpu.SP;
    cpu.SP = static_cast<u16>(cpu.SP - 768);
    const u16 palette = cpu.SP;
    cpu.SP = static_cast<u16>(cpu.SP - 64);
    const u16 name = cpu.SP;
    cpu.SP = static_cast<u16>(cpu.SP - 16);
    const u16 strings = cpu.SP;

    call_crt_strcpy(name, VOYAGE_NAME_PREFIX);
    if (n <= 9) call_crt_strcat(name, VOYAGE_NAME_ZERO);
    call_text_append_number(far_make(cpu.SS, name), static_cast<i16>(n));
    if (n == 1) call_screen_clear();
    const dos_surface_value screen = dos_surface_read(DATA_SEGMENT, SCREEN_SURFACE);
    if (call_picture_load(name, screen, 0, far_make(cpu.SS, palette)) == 0) {
        call_surface_copy_rectangle(0, 0, 320, 200,
                                    dos_surface_read(DATA_SEGMENT, BACKGROUND_SURFACE), screen);
        const u16 h = static_cast<u16>(game_header_human_nation());
        if (n == 2) {
            call_message_set_table_string(
                0, ds_read16(static_cast<u16>(DIFFICULTY_NAMES + 2 * game_header_difficulty())));
            call_message_set_string(1, far_make(DATA_SEGMENT, player_leader_name_offset(h)));
        } else if (n == 3) {
            call_message_set_table_string(0, ds_read16(static_cast<u16>(HOME_PORT_NAMES + 2 * h)));
        } else if (n == 4) {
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
        const u16 old_4a = ds_read16(MESSAGE_NEXT_NORMAL_COLOR),
                  old_50 = ds_read16(MESSAGE_NEXT_SECOND_COLOR);
        ds_write16(MESSAGE_NEXT_NORMAL_COLOR, 14);
        ds_write16(MESSAGE_NEXT_SECOND_COLOR, 54);
        call_crt_strcpy(name, VOYAGE_SECTION);
        call_text_append_number(far_make(cpu.SS, name), static_cast<i16>(n));
        call_message_show_game_text(name);
        ds_write16(MESSAGE_NEXT_NORMAL_COLOR, old_4a);
        ds_write16(MESSAGE_NEXT_SECOND_COLOR, old_50);
        if (n == 1) call_palette_set(far_make(cpu.SS, palette));
        call_screen_show_bytes(8);
    }
    ds_write16(MESSAGE_PALETTE_REFRESH, 1);
    ds_write16(MESSAGE_VOYAGE_FRAME, 0);
    cpu.SP = saved_sp;
}
