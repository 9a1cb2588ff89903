// Colour cycling (see palette_cycle.h).
#include "palette_cycle.h"

#include "glue_timer.h"

#include "gfx_needs.h"
#include "glue_palette.h"
#include "palette.h"

namespace {

// Rotates ranges of palette colours in memory and sends them to the DAC from the game timer's
// callback. The table is loaded from a file first, then palette_cycle_reset derives the total, the
// divider and the start clocks from it and sets the on switch. palette_cycle_install hands the
// timer the step's address. Each step moves the ranges whose period has run out and gives way
// while PALETTE_BUSY is set.
constexpr u16 FILE_NAME = 0x25F9; // "CYCLE.DAT"
constexpr u16 OPEN_MODE = 0x25F6; // "rb"
constexpr u16 TABLE_SIZE = 34;
// Where the timer callback is reached: palette_cycle_step's far address.
constexpr far_pointer STEP_ADDRESS = 0x007A0B1A; // 0B1A:007A

u16 cycle_count() {
    const i16 n = static_cast<i16>(ds_read16(CYCLE_TABLE));
    return n < 1 ? 0 : static_cast<u16>(n);
}
u16 entry(int i, int field) {
    return static_cast<u16>(CYCLE_ENTRIES + 4 * i + field);
}

} // namespace

void palette_cycles_load() {
    // Cleared first, so that a missing file leaves no cycles to run.
    ds_write16(CYCLE_TABLE, 0);
    const u16 file = gfx_io.file_open(FILE_NAME, OPEN_MODE);
    if (file == 0) return;
    // The game reads the block without checking it: a count above 8 made the step write clock
    // values over the timer callback's pointer. A short read now counts as no cycles, the count
    // is held to 0..8 and every range to colours 0 to 255.
    const u16 read = gfx_io.file_read(far_make(DATA_SEGMENT, CYCLE_TABLE), TABLE_SIZE, 1, file);
    gfx_io.file_close(file);
    if (read != 1) {
        ds_write16(CYCLE_TABLE, 0);
        return;
    }
    const i16 n = static_cast<i16>(ds_read16(CYCLE_TABLE));
    ds_write16(CYCLE_TABLE, static_cast<u16>(n < 0 ? 0 : (n > CYCLE_MAX ? CYCLE_MAX : n)));
    // Goes through all eight entries whatever the count. A range of 10 colours from 250 is cut to
    // 6.
    for (int i = 0; i < CYCLE_MAX; ++i) {
        const u8 colours = ds_read8(entry(i, 0)), first = ds_read8(entry(i, 2));
        if (first + colours > 256) ds_write8(entry(i, 0), static_cast<u8>(256 - first));
    }
}

u16 palette_cycle_reset(u16 on) {
    const u32 now = gfx_io.clock_ticks();
    // Starting all clocks at the present makes each cycle wait a full period before its first
    // move.
    for (int i = 0; i < CYCLE_MAX; ++i) ds_write32(static_cast<u16>(CYCLE_CLOCKS + 4 * i), now);
    u16 total = 0;
    const u16 count = cycle_count();
    for (u16 i = 0; i < count; ++i) {
        total = static_cast<u16>(total + ds_read8(entry(i, 0)));
        ds_write8(entry(i, 1), 0);
    }
    ds_write16(CYCLE_TOTAL, total);
    // With more than 16 colours in total the step examines the table on every third call,
    // otherwise on each call.
    ds_write16(CYCLE_DIVIDER, count == 0 || total <= 16 ? 0 : 3);
    ds_write16(CYCLE_ON, on);
    return on;
}

void palette_cycle_install() {
    call_timer_set_callback(STEP_ADDRESS);
}

void palette_cycle_step() {
    if (ds_read16(CYCLE_ON) == 0) return;
    const u16 calls = static_cast<u16>(ds_read16(CYCLE_CALLS) + 1);
    ds_write16(CYCLE_CALLS, calls);
    if (calls < ds_read16(CYCLE_DIVIDER)) return;
    // The call count is left standing here, so the next call tries again at once.
    if (ds_read16(PALETTE_BUSY) != 0) return;
    const u32 now = gfx_io.clock_ticks();
    const far_pointer palette = ds_read_far(CYCLE_PALETTE);
    bool changed = false;
    const u16 count = cycle_count();
    for (u16 i = 0; i < count; ++i) {
        const u16 clock = static_cast<u16>(CYCLE_CLOCKS + 4 * i);
        // The signed difference stays right when the clock wraps. With the last step at 100 and
        // period 5, tick 104 gives -1 and is skipped, and 105 gives 0 and moves.
        if (static_cast<i32>(now - (ds_read32(clock) + ds_read8(entry(i, 3)))) < 0) continue;
        // Takes the present time, not the due time, so missed steps are not made up.
        ds_write32(clock, now);
        changed = true;
        const u8 colours = ds_read8(entry(i, 0));
        if (colours <= 1) continue;
        const far_pointer first = far_add(palette, static_cast<u16>(3 * ds_read8(entry(i, 2))));
        const far_pointer last = far_add(first, static_cast<u16>(3 * (colours - 1)));
        // The last colour is put aside, as the shift below overwrites it. The shift runs from the
        // top byte down because the areas overlap: with 4 colours, bytes 8 to 0 go to 11 to 3.
        for (u16 k = 0; k < 3; ++k)
            ds_write8(static_cast<u16>(CYCLE_CARRIED + k), far_read8(far_add(last, k)));
        for (int b = 3 * (colours - 1) - 1; b >= 0; --b)
            far_write8(far_add(first, static_cast<u16>(b + 3)),
                       far_read8(far_add(first, static_cast<u16>(b))));
        for (u16 k = 0; k < 3; ++k)
            far_write8(far_add(first, k), ds_read8(static_cast<u16>(CYCLE_CARRIED + k)));
        const u8 phase = static_cast<u8>(ds_read8(entry(i, 1)) + 1);
        ds_write8(entry(i, 1), phase >= colours ? 0 : phase);
    }
    // One write starts at the first cycle's first colour and covers the total, so the ranges have
    // to follow one another without gaps, in table order: 8 colours at 112, then 8 at 120.
    if (changed) call_palette_write_range(ds_read8(entry(0, 2)), ds_read16(CYCLE_TOTAL), palette);
    ds_write16(CYCLE_CALLS, 0);
}
