// The palette (see palette.h).
#include "palette.h"

#include "gfx_needs.h"
#include "glue_palette.h"
#include "poll.h"
#include "ports.h"
#include "renderer.h"

namespace {

// Moves 768-byte palettes between files, emulated memory and the renderer's DAC. Writes go out in
// bursts at the start of a retrace with the emulated interrupts off, and PALETTE_BUSY is up around
// them so that the colour cycling step keeps away. palette_measure_speed times trial writes
// against the retrace and stores the burst size that palette_write_range later reads. Fading works
// on a palette in memory and sends each darker version through palette_set.
constexpr u16 OPEN_MODE = 0x25F2; // "rb"
constexpr u16 PALETTE_BYTES = 768;

bool in_retrace() {
    return (port_in(0x3DA) & 8) != 0;
}

// Waits while the retrace shows, then until it shows again, counting the machine poll.
void wait_retrace_start() {
    while (in_retrace()) machine_poll_count();
    while (!in_retrace()) machine_poll_count();
}

u16 read_timer_counter() {
    // Writing 0 to port 43h latches the count of channel 0, so the two bytes read next belong to
    // the same moment.
    port_out(0x43, 0);
    const u8 low = port_in(0x40);
    const u8 high = port_in(0x40);
    return static_cast<u16>(low | (high << 8));
}

// The writing loop of palette_set and palette_write_range: bytes from p, at most per_retrace
// in each retrace, the DAC position already set.
void palette_retrace_write(far_pointer p, u16 bytes, u16 per_retrace) {
    // per_retrace must not be 0, or the loop would never end. With 768 bytes and 300 per retrace
    // the bursts are 300, 300 and 168 bytes.
    while (bytes != 0) {
        wait_retrace_start();
        // The DAC index advances by itself and is not set again between bursts, so nothing else
        // may move it before the last byte is out.
        cpu.flags.IF = 0;
        const u16 n = bytes < per_retrace ? bytes : per_retrace;
        for (u16 i = 0; i < n; ++i) renderer_current->dac_write(far_read8(far_add(p, i)));
        cpu.flags.IF = 1;
        p = far_add(p, n);
        bytes = static_cast<u16>(bytes - n);
    }
}

// Moves SP down for a frame on the emulated stack and back.
} // namespace

// Returns 0 on success and 1 on failure. The file is read into a stack buffer first, so a failed
// read leaves the destination as it was.
u16 palette_load(u16 name, far_pointer destination) {
    stack_frame frame(PALETTE_BYTES);
    const u16 file = gfx_io.file_open(name, OPEN_MODE);
    if (file == 0) return 1;
    u16 result = 1;
    if (gfx_io.file_read(frame.far(), PALETTE_BYTES, 1, file) == 1) {
        mem_copy(far_segment(destination), far_offset(destination), cpu.SS, cpu.SP, PALETTE_BYTES);
        result = 0;
    }
    gfx_io.file_close(file);
    return result;
}

void palette_set(far_pointer palette) {
    ds_write16(PALETTE_BUSY, 1);
    renderer_current->dac_set_write_index(0);
    // All 768 bytes go in a single burst, so this works without the measured burst size.
    palette_retrace_write(palette, PALETTE_BYTES, PALETTE_BYTES);
    ds_write16(PALETTE_BUSY, 0);
}

void palette_write_range(u16 first, u16 count, far_pointer palette) {
    ds_write16(PALETTE_BUSY, 1);
    renderer_current->dac_set_write_index(static_cast<u8>(first));
    // The palette pointer is that of colour 0: first 112 and count 32 send 96 bytes starting at
    // byte 336.
    palette_retrace_write(far_add(palette, static_cast<u16>(3 * first)),
                          static_cast<u16>(3 * count), ds_read16(PALETTE_BYTES_PER_RETRACE));
    ds_write16(PALETTE_BUSY, 0);
}

// Does not wait for a retrace, so that the result holds the writing time alone. Interrupts are on
// afterwards, whatever they were before.
u16 palette_write_timed(u16 first, u16 count, far_pointer palette) {
    cpu.flags.IF = 0;
    const u16 before = read_timer_counter();
    renderer_current->dac_set_write_index(static_cast<u8>(first));
    const far_pointer p = far_add(palette, static_cast<u16>(3 * first));
    for (u16 i = 0; i < static_cast<u16>(3 * count); ++i)
        renderer_current->dac_write(far_read8(far_add(p, i)));
    const u16 after = read_timer_counter();
    cpu.flags.IF = 1;
    return static_cast<u16>(before - after); // the counter counts down
}

void palette_read_vga(far_pointer destination) {
    ds_write16(PALETTE_BUSY, 1);
    renderer_current->dac_set_read_index(0);
    // Twelve chunks of 64 bytes; a colour may be split between two of them, as the read index
    // carries on by itself.
    for (u16 chunk = 0; chunk < PALETTE_BYTES; chunk = static_cast<u16>(chunk + 64)) {
        wait_retrace_start();
        cpu.flags.IF = 0;
        for (u16 i = 0; i < 64; ++i)
            far_write8(far_add(destination, static_cast<u16>(chunk + i)),
                       renderer_current->dac_read());
        cpu.flags.IF = 1;
    }
    ds_write16(PALETTE_BUSY, 0);
    cpu.ES = far_segment(destination);
}

void palette_measure_speed() {
    ds_write16(PALETTE_UNUSED_FLAG, 0);
    u16 sum = 0;
    for (int i = 0; i < 32; ++i) {
        // Interrupts stay off until the second reading, since a callback in between would lengthen
        // the measured retrace.
        cpu.flags.IF = 0;
        wait_retrace_start();
        const u16 first = read_timer_counter();
        while (in_retrace()) machine_poll_count();
        const u16 second = read_timer_counter();
        cpu.flags.IF = 1;
        sum = static_cast<u16>(sum + first - second);
    }
    const u16 retrace = static_cast<u16>(sum >> 5);
    ds_write16(PALETTE_RETRACE_COUNTS, retrace);
    stack_frame frame(PALETTE_BYTES);
    const far_pointer buffer = frame.far();
    // The trial writes below send the colours just read, so they leave the picture's colours
    // unchanged.
    call_palette_read_vga(buffer);
    // Searches for the number of colours v whose write fits in a retrace. The step w halves down
    // to 2 and then stays there, and v falls by 2 until a write fits. If each pass fits, v runs
    // 128, 192, 224, 240, 248, 252 and the loop ends.
    u16 v = 128, w = 64;
    bool halve = true, fits = false;
    for (int i = 0; i < 64; ++i) {
        const u16 t = call_palette_write_timed(0, v, buffer);
        fits = t <= ds_read16(PALETTE_RETRACE_COUNTS);
        if (fits) {
            v = static_cast<u16>(v + w > 256 ? 256 : v + w);
        } else {
            v = static_cast<u16>(static_cast<i16>(v - w) < 2 ? 1 : v - w);
        }
        if (halve) w = static_cast<u16>(w / 2);
        if (fits && w < 3) break;
        halve = w >= 3;
    }
    // When no write fitted, 32 colours are used, which keeps the burst size above 0.
    const u16 colours = fits ? static_cast<u16>(14 * v) : 32;
    ds_write16(PALETTE_COLOURS_PER_RETRACE, colours);
    ds_write16(PALETTE_BYTES_PER_RETRACE, static_cast<u16>(3 * colours));
    ds_write16(PALETTE_MEASURED, 1);
}

void palette_scale_down(far_pointer source, far_pointer destination, u16 shift) {
    for (u16 i = 0; i < PALETTE_BYTES; ++i) {
        const u8 v = far_read8(far_add(source, i));
        u8 r = shift < 8 ? static_cast<u8>(v >> shift) : 0;
        // Adds the highest bit shifted out, which rounds to nearest: 63 with shift 3 gives 7 + 1 =
        // 8. A result of 0 becomes 1, so a fade always makes progress.
        if (shift >= 1 && shift <= 8) r = static_cast<u8>(r + ((v >> (shift - 1)) & 1));
        far_write8(far_add(destination, i), r == 0 ? 1 : r);
    }
    cpu.ES = far_segment(destination);
}

// Darkens the caller's palette in place and leaves it all zero. A value of 63 has step 8 and
// reaches 0 on the eighth pass.
void palette_fade_out(u16 ticks, far_pointer palette) {
    ds_write32(GAME_TIMER_TICKS, 0);
    stack_frame frame(PALETTE_BYTES);
    const far_pointer steps = frame.far();
    call_palette_scale_down(palette, steps, 3);
    bool more = true;
    while (more) {
        const u32 t0 = gfx_io.timer_ticks();
        // Set again only if a byte stays above 0 after this pass, so the last pass still writes
        // full black.
        more = false;
        for (u16 i = 0; i < PALETTE_BYTES; ++i) {
            const u8 b = far_read8(far_add(palette, i)), step = far_read8(far_add(steps, i));
            if (b > step) more = true;
            far_write8(far_add(palette, i), b > step ? static_cast<u8>(b - step) : 0);
        }
        call_palette_set(palette);
        while (gfx_io.timer_ticks() < t0 + ticks) machine_poll_now();
    }
}

// A nonzero flag copies colours 112 to 143 aside, zero copies them back. The DAC is not touched.
void palette_area_save(u16 flag) {
    const far_pointer area = far_add(CURRENT_PALETTE, 3 * 112);
    if (flag != 0) {
        mem_copy(0xA000, far_offset(PALETTE_AREA_SAVED), 0xA000, far_offset(area), 96);
    } else {
        mem_copy(0xA000, far_offset(area), 0xA000, far_offset(PALETTE_AREA_SAVED), 96);
    }
}
