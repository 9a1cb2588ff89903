// Screen transitions (see screen_transition.h).
#include "screen_transition.h"
#include "gfx_needs.h"
#include "glue_crt_string.h"
#include "glue_draw.h"
#include "glue_palette.h"
#include "glue_picture.h"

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

surface_view pixel_view(u16 segment) {
    surface_view v;
    v.height = 200;
    v.width = 320;
    v.segment = segment;
    v.offset = 0;
    v.pixels = nullptr;
    // The host surface has rows as long as the wide plane; other segments use the 320-byte rows of
    // mode 13h.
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

} // namespace

u16 dissolve_ratio(u16 count1, u16 count2) {
    // Equal counts would divide by zero, so the divisor becomes 1. For counts 10 and 3 the
    // division is 768 / 7 = 109 with remainder 5, which is above 3 and rounds up to 110.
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
    // The pixels wanted per frame, at least 1, so the divisions below never meet a zero: speed 44
    // gives 200.
    const u16 l = speed <= 8800 ? static_cast<u16>(8800 / speed) : 1;
    // The wanted pace is no slower than the one measured with a delay of 1, so no extra delay is
    // needed.
    if (l >= count1) return 0;
    // ratio / 16 is the time of one pixel at delay 1, counted in delay passes. With count1 = 1000,
    // l = 200 and ratio = 32, m is 25600, m / l is 128, and 128 / 16 + 1 gives a delay of 9.
    const u32 m = static_cast<u32>(ratio) * static_cast<u16>(count1 - l);
    if ((m >> 16) < l) {
        const u32 q = m / l;
        return static_cast<u16>((q >> 4) + ((q >> 3) & 1) + 1);
    }
    // The quotient would not fit 16 bits, so m is halved until it does; the j halvings are then
    // taken off the final shift by 4.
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
    // Interrupts stay off while counting, so that their handlers do not take time from the
    // measured frame.
    cpu.flags.IF = 0;
    // Waits for a retrace to begin and then to end, so that the count starts at the beginning of a
    // displayed frame and not somewhere inside it.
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
    // The 16 extra passes per pixel against the first run let dissolve_ratio separate the delay's
    // cost from the copy's.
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
    // The calibration reads its source and destination from DS and ES, so both are set before it
    // may run.
    cpu.DS = source_segment;
    cpu.ES = destination_segment;
    // A finished calibration has counted at least one pixel, so 0 can only mean that none has run
    // yet.
    if (mem_read16(DISSOLVE_SEGMENT, DISSOLVE_COUNT1) == 0) call_screen_dissolve_calibrate();
    const u16 k = dissolve_delay(speed, mem_read16(DISSOLVE_SEGMENT, DISSOLVE_COUNT1),
                                 mem_read16(DISSOLVE_SEGMENT, DISSOLVE_RATIO));
    const surface_view destination = pixel_view(destination_segment);
    const surface_view source = pixel_view(source_segment);
    // The first step from 1 gives B400h, so offset 46079 is copied first; the order comes back to
    // 1 at the end, which copies offset 0 last.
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
