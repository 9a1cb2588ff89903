// The game timer, its clock readers and its waits.
#include "timer.h"

#include "crt_data.h"
#include "crt_needs.h"
#include "dispatch.h"
#include "glue_keyboard.h"
#include "glue_timer.h"
#include "poll.h"
#include "ports.h"

namespace {

// Interrupt 8 is taken over at a higher rate, and the handler divides it down again for the sound
// driver, the game clock, a callback and the old BIOS routine. timer_install saves the old vector
// before hooking the new one and points the clock source at the game clock; timer_uninstall puts
// both back, so clock_ticks follows the counter in use. The handler and the other routines meet in
// words of the data segment. The stack and display helpers at the end stand apart from the timer.
constexpr u16 BIOS_DATA = 0x0040;
constexpr u16 BIOS_TICKS = 0x006C;
constexpr u16 BIOS_KEY_FLAGS = 0x0017;
constexpr u16 BIOS_EQUIPMENT = 0x0010;
constexpr u16 HANDLER_STACK = 0x0582;
constexpr u16 CALLBACK_STACK = 0x0482;

void dos(u16 ax) {
    cpu.AX = ax;
    crt_int21();
}

u16 w(u16 off) {
    return ds_read16(off);
}

// The chained BIOS tick: the old interrupt 8 routine runs as a nested interrupt and returns
// with its own IRET; the handler's frame stays for the glue's return.
void chain_to_saved_vector() {
    // Bit 5 of the BIOS keyboard flags is Num Lock; it is switched off before each chained tick.
    mem_write8(BIOS_DATA, BIOS_KEY_FLAGS,
               static_cast<u8>(mem_read8(BIOS_DATA, BIOS_KEY_FLAGS) & ~0x20));
    cpu.flags.IF = 0;
    const u16 off = mem_read16(TIMER_CODE_SEGMENT, 0);
    const u16 seg = mem_read16(TIMER_CODE_SEGMENT, 2);
    // IRET takes IP, CS and flags off the stack, so they are pushed in the opposite order. The
    // flags go on after IF is cleared, so the return leaves interrupts off.
    cpu_push16(cpu_flags());
    cpu_push16(0xFFFF);
    cpu_push16(0x0008);
    cpu_far_call(seg, off);
}

// Pushes the words in turn, the first first.
template <typename... Words> void push_all(Words... values) {
    (cpu_push16(values), ...);
}

} // namespace

void timer_install() {
    ds_write16(TIMER_SOUND_DRIVER, 0);
    // Both countdowns start at 1, so the first handled interrupt already ticks the game clock
    // instead of waiting for a full round of five.
    ds_write8(TIMER_TICK_COUNTDOWN, 1);
    ds_write8(TIMER_CHAIN_COUNTDOWN, 1);
    ds_write8(TIMER_STARTED, 1);
    ds_write32(TIMER_GAME_CLOCK, 0);
    ds_write32(TIMER_INTERRUPTS, 0);
    ds_write16(TIMER_CALLBACK_RUNNING, 0);
    ds_write16(TIMER_SOUND_SERVICE, 0);
    // DOS function 35h returns the old vector in ES:BX. It has to be stored before function 25h
    // replaces it, since chaining and uninstalling read it from these two words.
    dos(0x3508);
    mem_write16(TIMER_CODE_SEGMENT, 0, cpu.BX);
    mem_write16(TIMER_CODE_SEGMENT, 2, cpu.ES);
    const u16 ds = cpu.DS;
    cpu.DS = TIMER_CODE_SEGMENT;
    cpu.DX = TIMER_HANDLER_OFFSET;
    dos(0x2508);
    cpu.DS = ds;
    call_timer_set_divisor(TIMER_DIVISOR);
    ds_write_far(TIMER_CLOCK_SOURCE, far_make(DATA_SEGMENT, TIMER_GAME_CLOCK));
    ds_write16(TIMER_INSTALLED, 0xFFFF);
}

void timer_uninstall() {
    if (w(TIMER_INSTALLED) == 0) return;
    const u16 ds = cpu.DS;
    cpu.DX = mem_read16(TIMER_CODE_SEGMENT, 0);
    cpu.DS = mem_read16(TIMER_CODE_SEGMENT, 2);
    dos(0x2508);
    cpu.DS = ds;
    // The timer chip counts a divisor of 0 as 65536, which is the BIOS rate of about 18.2
    // interrupts a second.
    call_timer_set_divisor(0);
    ds_write_far(TIMER_CLOCK_SOURCE, far_make(BIOS_DATA, BIOS_TICKS));
    ds_write16(TIMER_INSTALLED, 0);
    cpu.AX = BIOS_TICKS;
}

u16 timer_set_callback(far_pointer callback) {
    ds_write_far(TIMER_CALLBACK, callback);
    ds_write16(TIMER_CHAIN_PENDING, 0);
    ds_write16(TIMER_MISSED, 0);
    ds_write16(TIMER_CALLBACK_RUNNING, 0);
    // Only a null pointer gives 0 here, and that turns the callback off, because the handler tests
    // this word before it reads the pointer.
    const u16 present = static_cast<u16>(far_offset(callback) | far_segment(callback));
    ds_write16(TIMER_CALLBACK_PRESENT, present);
    cpu.AX = present;
    return present;
}

u16 timer_set_sound_driver(u16 segment) {
    ds_write16(TIMER_SOUND_DRIVER, segment);
    ds_write16(TIMER_SOUND_SERVICE, 0);
    cpu.AX = segment;
    return segment;
}

void timer_set_divisor(u16 divisor) {
    // Command 36h selects channel 0, mode 3, low byte first, so the two writes must keep their
    // order: 1960 is 07A8h and goes out as A8h, then 07h.
    port_out(0x43, 0x36);
    port_out(0x40, lo_byte(divisor));
    port_out(0x40, hi_byte(divisor));
    cpu.AX = static_cast<u16>(hi_byte(divisor) * 0x101);
    cpu.flags.IF = 1;
}

u32 timer_ticks() {
    const u32 v = ds_read32(TIMER_INTERRUPTS);
    cpu.AX = static_cast<u16>(v);
    cpu.DX = static_cast<u16>(v >> 16);
    return v;
}

u32 bios_timer_ticks() {
    cpu.ES = BIOS_DATA;
    cpu.BX = BIOS_TICKS;
    const u32 v = mem_read32(BIOS_DATA, BIOS_TICKS);
    cpu.AX = static_cast<u16>(v);
    cpu.DX = static_cast<u16>(v >> 16);
    return v;
}

u32 clock_ticks() {
    const far_pointer source = ds_read_far(TIMER_CLOCK_SOURCE);
    cpu.ES = far_segment(source);
    cpu.BX = far_offset(source);
    const u32 v = far_read32(source);
    cpu.AX = static_cast<u16>(v);
    cpu.DX = static_cast<u16>(v >> 16);
    return v;
}

void timer_interrupt() {
    const u16 saved_ax = cpu.AX, saved_ds = cpu.DS;
    cpu_push16(saved_ax);
    cpu_push16(saved_ds);
    cpu.AX = cpu.DS = DATA_SEGMENT;
    const u32 count = ds_read32(TIMER_INTERRUPTS);
    ds_write32(TIMER_INTERRUPTS, count + 1);
    auto leave = [&]() {
        cpu.DS = cpu_pop16();
        cpu.AX = cpu_pop16();
    };
    // The count before the increment decides: after installation 0 leaves at once, 1 is handled, 2
    // leaves, 3 is handled.
    if ((count & 1) == 0) {
        leave();
        return;
    }
    // The interrupted stack may have little room, so the work runs on a stack in the data segment.
    // There is one slot for the old SP and SS, and a nested handled interrupt overwrites it.
    ds_write16(TIMER_SAVED_STACK, cpu.SP);
    ds_write16(TIMER_SAVED_STACK + 2, cpu.SS);
    cpu.SS = DATA_SEGMENT;
    cpu.SP = HANDLER_STACK;
    auto back_to_interrupted = [&]() {
        cpu.SP = w(TIMER_SAVED_STACK);
        cpu.SS = w(TIMER_SAVED_STACK + 2);
        leave();
    };

    if (w(TIMER_SOUND_SERVICE) != 0) {
        push_all(cpu.BX, cpu.CX, cpu.DX, cpu.SI, cpu.DI, cpu.BP, cpu.DS, cpu.ES);
        crt_needs.sound_driver_service();
        cpu.ES = cpu_pop16();
        cpu.DS = cpu_pop16();
        cpu.BP = cpu_pop16();
        cpu.DI = cpu_pop16();
        cpu.SI = cpu_pop16();
        cpu.DX = cpu_pop16();
        cpu.CX = cpu_pop16();
        cpu.BX = cpu_pop16();
    }

    bool chain = false;
    const u8 tick = static_cast<u8>(ds_read8(TIMER_TICK_COUNTDOWN) - 1);
    ds_write8(TIMER_TICK_COUNTDOWN, tick);
    if (tick != 0) {
        // A chain that the callback branch put off goes out here, at a handled interrupt that does
        // not tick the clock.
        if (w(TIMER_CHAIN_PENDING) != 0) {
            ds_write16(TIMER_CHAIN_PENDING, 0);
            ds_write8(TIMER_CHAIN_COUNTDOWN, 3);
            chain = true;
        }
    } else {
        ds_write8(TIMER_TICK_COUNTDOWN, 5);
        if (w(TIMER_SOUND_DRIVER) != 0) {
            push_all(cpu.BX, cpu.CX, cpu.DX, cpu.SI, cpu.DI, cpu.ES, cpu.DS, cpu.BP);
            const u16 answer = crt_needs.sound_driver_tick();
            cpu.BP = cpu_pop16();
            cpu.DS = cpu_pop16();
            cpu.ES = cpu_pop16();
            cpu.DI = cpu_pop16();
            cpu.SI = cpu_pop16();
            cpu.DX = cpu_pop16();
            cpu.CX = cpu_pop16();
            cpu.BX = cpu_pop16();
            // An answer of 0 leaves the service as it is. Values up to 7FFFh turn it on for every
            // handled interrupt, and values with bit 15 set turn it off.
            if (answer != 0) ds_write16(TIMER_SOUND_SERVICE, answer < 0x8000 ? 0xFFFF : 0);
        }
        ds_write32(TIMER_GAME_CLOCK, ds_read32(TIMER_GAME_CLOCK) + 1);
        if (w(TIMER_CALLBACK_PRESENT) != 0 && w(TIMER_CALLBACK_RUNNING) == 0) {
            const u8 c = static_cast<u8>(ds_read8(TIMER_CHAIN_COUNTDOWN) - 1);
            ds_write8(TIMER_CHAIN_COUNTDOWN, c);
            // The callback branch returns without chaining, so a due BIOS tick is only marked. The
            // countdown stays at 0 until the marked chain sets it back to 3.
            if (c == 0) ds_write16(TIMER_CHAIN_PENDING, 0xFFFF);
            ds_write16(TIMER_CALLBACK_RUNNING, 1);
            // Interrupts are on during the callback, and a nested handler call reuses
            // TIMER_SAVED_STACK, so the way back needs its own copy. The callback's stack also
            // starts 100h bytes below the handler's, which keeps nested calls off it as long as
            // they use less than that.
            ds_write32(TIMER_CALLBACK_STACK, ds_read32(TIMER_SAVED_STACK));
            cpu.AX = DATA_SEGMENT;
            cpu.SS = DATA_SEGMENT;
            cpu.SP = CALLBACK_STACK;
            cpu.flags.DF = 0;
            cpu.flags.IF = 1;
            push_all(cpu.BX, cpu.CX, cpu.DX, cpu.ES);
            const far_pointer callback = ds_read_far(TIMER_CALLBACK);
            cpu_push16(TIMER_CODE_SEGMENT);
            cpu_push16(0x0109);
            cpu_far_call(far_segment(callback), far_offset(callback));
            // The callback may return with another DS, and the stack words read below are found
            // through it.
            cpu.DS = DATA_SEGMENT;
            cpu.ES = cpu_pop16();
            cpu.DX = cpu_pop16();
            cpu.CX = cpu_pop16();
            cpu.BX = cpu_pop16();
            cpu.SP = w(TIMER_CALLBACK_STACK);
            cpu.SS = w(TIMER_CALLBACK_STACK + 2);
            ds_write16(TIMER_CALLBACK_RUNNING, 0);
            leave();
            return;
        }
        // The previous callback is still running, so this one is counted as missed and not started
        // a second time.
        if (w(TIMER_CALLBACK_PRESENT) != 0) ds_write16(TIMER_MISSED, w(TIMER_MISSED) + 1);
        const u8 c = static_cast<u8>(ds_read8(TIMER_CHAIN_COUNTDOWN) - 1);
        ds_write8(TIMER_CHAIN_COUNTDOWN, c);
        if (c == 0) {
            ds_write8(TIMER_CHAIN_COUNTDOWN, 3);
            chain = true;
        }
    }
    if (chain) {
        const u16 sp = w(TIMER_SAVED_STACK), ss = w(TIMER_SAVED_STACK + 2);
        cpu.SP = sp;
        cpu.SS = ss;
        // The old routine has to see the interrupted program's stack and registers, so all of them
        // are restored before the chain.
        leave();
        chain_to_saved_vector();
        return;
    }
    back_to_interrupted();
}

void wait_for_next_tick(u16 zero, u16 flag) {
    (void)zero;
    if (flag == 0) return;
    machine_poll_now();
    // The clock's count moves only in the timer interrupt.
    machine_poll_while([] { return call_clock_ticks() == ds_read32(TIMER_LAST_MOUSE_POLL); });
}

void wait_vertical_retrace() {
    cpu.DX = 0x03DA;
    cpu_set_ah(8);
    // Bit 3 of port 3DAh is set during vertical retrace. A retrace under way is waited out first,
    // so the return comes at the start of a new one.
    while (port_in(0x03DA) & 0x08) {
    }
    while (!(port_in(0x03DA) & 0x08)) {
    }
}

u16 wait_for_key() {
    for (;;) {
        machine_poll_count();
        crt_needs.music_update();
        if (call_key_available() != 0) {
            const u16 key = call_key_read();
            if (key != 0) {
                cpu.AX = key;
                return key;
            }
        }
    }
}

u16 stack_clear_unused() {
    cpu.DX = 0;
    const u16 limit = crt_stack_limit();
    const u16 top = static_cast<u16>(cpu.SP - 2);
    if (limit < top) {
        const u16 n = static_cast<u16>(top - limit);
        const u16 saved_si = cpu.SI;
        // Zeroing from the stack limit up to just below SP prepares stack_measure_unused, which
        // counts the zero bytes left there. With limit 1000h and SP 1802h, top is 1800h and n is
        // 800h.
        mem_fill(cpu.SS, limit, 0, n);
        mem_write16(cpu.SS, top, saved_si);
        cpu.DI = top;
        cpu.CX = 0;
        cpu.AX = cpu.DX = n;
        return n;
    }
    cpu.AX = 0;
    return 0;
}

u16 stack_measure_unused() {
    cpu.BX = 0;
    const u16 limit = crt_stack_limit();
    const u16 top = static_cast<u16>(cpu.SP - 2);
    if (limit >= top) {
        cpu.AX = 0;
        return 0;
    }
    u16 n = 0;
    while (static_cast<u16>(limit + n) < top && mem_read8(cpu.SS, static_cast<u16>(limit + n)) == 0)
        ++n;
    cpu.AX = cpu.BX = n;
    return n;
}

void bios_set_display_adapter(u16 mode) {
    cpu.CX = mode;
    cpu.ES = BIOS_DATA;
    cpu.BX = BIOS_EQUIPMENT;
    // Bits 4 and 5 of the equipment byte give the display: 30h monochrome, 20h 80-column colour.
    // The other bits are kept, so 7Dh becomes 6Dh for mode 3.
    const u8 bits = mode == 7 ? 0x30 : 0x20;
    const u8 old = mem_read8(BIOS_DATA, BIOS_EQUIPMENT);
    mem_write8(BIOS_DATA, BIOS_EQUIPMENT, static_cast<u8>((old & ~0x30) | bits));
    cpu_set_al(bits);
}
