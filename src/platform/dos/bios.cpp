// The BIOS services the game and its sound drivers use: timer tick, keyboard, video, equipment,
// memory, clock, the mouse driver (33h), and the hand-over of 21h and 67h to DOS and EMS.
#include "bios.h"

#include "dispatch.h"
#include "dos.h"
#include "dos_journal.h"
#include "ems.h"
#include "poll.h"
#include "ports.h"
#include "renderer.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>

int33_state_record int33_state;
// Mode 3 is 80-column colour text. Function 00h of interrupt 10h replaces it, always without bit
// 7.
int bios_video_mode = 3;
u8 bios_shift_state = 0;
idle_throttle_record idle_throttle_state;

namespace {

// The bits lie as in the BIOS data area's shift byte, so keyboard_interrupt can store the state
// there unchanged.
constexpr u8 SHIFT_RIGHT = 1, SHIFT_LEFT = 2, SHIFT_CTRL = 4, SHIFT_ALT = 8;

// ASCII by scan code 00h-39h without and with Shift; 0 where the key has no character.
constexpr char unshifted[0x3A] = {
    0,    0x1B, '1', '2', '3', '4', '5', '6', '7', '8', '9',  '0', '-', '=',  0x08,
    0x09, 'q',  'w', 'e', 'r', 't', 'y', 'u', 'i', 'o', 'p',  '[', ']', 0x0D, 0,
    'a',  's',  'd', 'f', 'g', 'h', 'j', 'k', 'l', ';', '\'', '`', 0,   '\\', 'z',
    'x',  'c',  'v', 'b', 'n', 'm', ',', '.', '/', 0,   '*',  0,   ' ',
};
constexpr char shifted[0x3A] = {
    0,    0x1B, '!', '@', '#', '$', '%', '^', '&', '*', '(', ')', '_', '+',  0x08,
    0x09, 'Q',  'W', 'E', 'R', 'T', 'Y', 'U', 'I', 'O', 'P', '{', '}', 0x0D, 0,
    'A',  'S',  'D', 'F', 'G', 'H', 'J', 'K', 'L', ':', '"', '~', 0,   '|',  'Z',
    'X',  'C',  'V', 'B', 'N', 'M', '<', '>', '?', 0,   '*', 0,   ' ',
};
static_assert(sizeof unshifted == 0x3A && sizeof shifted == 0x3A);

// Offset of the oldest waiting key. Head equal to tail means an empty buffer, here and in all the
// functions below.
u16 key_head() {
    return mem_read16(BIOS_DATA_SEGMENT, BIOS_KEY_HEAD);
}
u16 key_tail() {
    return mem_read16(BIOS_DATA_SEGMENT, BIOS_KEY_TAIL);
}
// Entries are two bytes wide; the step past the last one wraps to the start of the ring.
u16 key_next(u16 at) {
    const u16 n = static_cast<u16>(at + 2);
    return n >= BIOS_KEY_BUFFER_END ? BIOS_KEY_BUFFER : n;
}

// Turns the latched scan code into a change of the shift state or, for the press of another key,
// into one buffer word. Releases of other keys add nothing.
void keyboard_interrupt() {
    const u8 s = keyboard_data_latch;
    // Bit 7 tells release from press: 2Ah is left Shift going down, AAh the same key coming up.
    const u8 c = s & 0x7F;
    const bool press = (s & 0x80) == 0;
    const auto track = [&](u8 bit) {
        if (press)
            bios_shift_state |= bit;
        else
            bios_shift_state = static_cast<u8>(bios_shift_state & ~bit);
    };
    if (c == 0x2A)
        track(SHIFT_LEFT);
    else if (c == 0x36)
        track(SHIFT_RIGHT);
    else if (c == 0x38)
        track(SHIFT_ALT);
    else if (c == 0x1D)
        track(SHIFT_CTRL);
    else if (press) {
        const u16 tail = key_tail();
        const u16 next = key_next(tail);
        // One entry always stays free, since a completely filled ring would have head equal to
        // tail and read as empty. A key that finds no room is dropped.
        if (next != key_head()) {
            const bool shift = bios_shift_state & (SHIFT_LEFT | SHIFT_RIGHT);
            u8 ch = c < 0x3A ? static_cast<u8>(shift ? shifted[c] : unshifted[c]) : 0;
            // Ctrl turns a small letter into its control code: 'c' is 63h and becomes 03h.
            if ((bios_shift_state & SHIFT_CTRL) && ch >= 0x61 && ch <= 0x7A) ch -= 0x60;
            // With Alt the character is 0, so the reader has only the scan byte to go by. Coming
            // after the Ctrl step, this wins when both are held.
            if (bios_shift_state & SHIFT_ALT) ch = 0;
            u8 scan = c;
            if (c >= 0x3B && c <= 0x44) {
                // Alt goes before Ctrl and Ctrl before Shift when several are held. Ctrl+F3, make
                // code 3Dh, gives 3Dh - 3Bh + 5Eh = 60h.
                if (bios_shift_state & SHIFT_ALT)
                    scan = static_cast<u8>(c - 0x3B + 0x68);
                else if (bios_shift_state & SHIFT_CTRL)
                    scan = static_cast<u8>(c - 0x3B + 0x5E);
                else if (shift)
                    scan = static_cast<u8>(c - 0x3B + 0x54);
            } else if (c == 0x57 || c == 0x58) {
                // F11 and F12 take the codes an enhanced keyboard's BIOS gives them (85h, 86h;
                // + 2 with Shift, + 4 with Ctrl, + 6 with Alt): their make codes are the scan
                // bytes of Shift+F4 and Shift+F5, for which the game would take them.
                scan = static_cast<u8>(c - 0x57 + 0x85);
                // Same precedence as for F1 to F10: Ctrl+F12 gives 58h - 57h + 85h + 4 = 8Ah.
                if (bios_shift_state & SHIFT_ALT)
                    scan = static_cast<u8>(scan + 6);
                else if (bios_shift_state & SHIFT_CTRL)
                    scan = static_cast<u8>(scan + 4);
                else if (shift)
                    scan = static_cast<u8>(scan + 2);
            }
            // Character in the low byte, scan code in the high one: a plain 'a' is stored as
            // 1E61h. The word is in place before the tail moves over it.
            mem_write16(BIOS_DATA_SEGMENT, tail, static_cast<u16>(ch | (scan << 8)));
            mem_write16(BIOS_DATA_SEGMENT, BIOS_KEY_TAIL, next);
        }
    }
    // Done for every scan code, so programs that read the byte directly also see releases.
    mem_write8(BIOS_DATA_SEGMENT, BIOS_SHIFT_STATE, bios_shift_state);
}

void keyboard_services() {
    switch (cpu_ah()) {
    case 0x00:
    case 0x10:
        while (key_head() == key_tail()) {
            // Keys reach the buffer only through a poll. Inside a poll (a handler the poll
            // raised) none can arrive: give no key rather than wait for ever.
            if (poll_active) {
                cpu.AX = 0;
                return;
            }
            // The poll may itself deliver a key, so the buffer is looked at again before any time
            // is spent.
            dos_links.poll();
            if (key_head() != key_tail()) break;
            // A virtual clock has to be moved on by hand, or the loop would wait without time
            // passing.
            if (dos_links.clock_is_virtual()) {
                dos_links.clock_advance(5);
                dos_links.pump_events();
            } else {
                dos_links.wait(5);
            }
        }
        // The key is taken before the head moves past it: AL receives the character, AH the scan
        // code.
        cpu.AX = mem_read16(BIOS_DATA_SEGMENT, key_head());
        mem_write16(BIOS_DATA_SEGMENT, BIOS_KEY_HEAD, key_next(key_head()));
        return;
    case 0x01:
    case 0x11: {
        idle_throttle();
        dos_links.poll();
        // The zero flag is the answer: set means no key and AX untouched; clear means AX holds the
        // next key. The head stays, so function 00h still finds that key.
        u16 f = cpu_flags();
        if (key_head() == key_tail()) {
            f |= FLAG_ZF;
        } else {
            cpu.AX = mem_read16(BIOS_DATA_SEGMENT, key_head());
            f &= static_cast<u16>(~FLAG_ZF);
        }
        flags_set_word(f);
        return;
    }
    case 0x02:
    case 0x12: cpu_set_al(bios_shift_state); return;
    default: return;
    }
}

// Copies between the DAC and memory stop at the end of the 768 bytes.
u32 dac_span(u16 first, u16 colours) {
    // Above 256 the unsigned subtraction below would wrap to a huge count. From colour 250, ten
    // colours ask for 30 bytes but get 768 - 750 = 18, the last six colours.
    if (first > 256) return 0;
    return std::min<u32>(3u * colours, 768u - 3u * first);
}

void video_services() {
    switch (cpu_ah()) {
    case 0x00:
        bios_video_mode = cpu_al() & 0x7F;
        // The whole of AL is compared, so 93h (mode 13h with the keep-memory bit) selects the mode
        // without clearing the picture.
        if (cpu_al() == 0x13) {
            renderer_clear_frame();
            mem_fill(0xA000, 0xFC00, 0, 0x400);
        }
        mem_write8(BIOS_DATA_SEGMENT, BIOS_VIDEO_MODE, static_cast<u8>(cpu_al() & 0x7F));
        return;
    case 0x0E: std::fputc(cpu_al(), stdout); return;
    case 0x0F:
        cpu_set_al(static_cast<u8>(bios_video_mode));
        cpu_set_ah(bios_video_mode == 0x13 ? 40 : 80);
        cpu_set_bh(0);
        return;
    case 0x10: {
        // The remainder keeps the index in the table: colour 255 begins at 765 and its last
        // component is byte 767.
        const u32 colour = (cpu.BX % 256) * 3u;
        switch (cpu_al()) {
        case 0x10:
            vga_dac[colour] = cpu_dh() & 0x3F;
            vga_dac[colour + 1] = cpu_ch() & 0x3F;
            vga_dac[colour + 2] = cpu_cl() & 0x3F;
            vga_dac_up_to_date = 0;
            return;
        case 0x12: {
            const u32 n = dac_span(cpu.BX, cpu.CX);
            for (u32 i = 0; i < n; ++i) {
                // The cast makes the offset wrap inside ES as on the real CPU: with DX = FFFFh the
                // second byte comes from offset 0. DAC components have six bits, hence the mask.
                vga_dac[cpu.BX * 3u + i] = mem_read8(cpu.ES, static_cast<u16>(cpu.DX + i)) & 0x3F;
            }
            vga_dac_up_to_date = 0;
            return;
        }
        case 0x15:
            cpu_set_dh(vga_dac[colour]);
            cpu_set_ch(vga_dac[colour + 1]);
            cpu_set_cl(vga_dac[colour + 2]);
            return;
        case 0x17: {
            const u32 n = dac_span(cpu.BX, cpu.CX);
            for (u32 i = 0; i < n; ++i) {
                mem_write8(cpu.ES, static_cast<u16>(cpu.DX + i), vga_dac[cpu.BX * 3u + i]);
            }
            return;
        }
        default: return;
        }
    }
    case 0x12:
        // The answer describes a colour adapter (BH = 0) with 256 KB of video memory (BL = 3).
        if (cpu_bl() == 0x10) {
            cpu.BX = 0x0003;
            cpu.CX = 0x0000;
        }
        return;
    case 0x1A:
        if (cpu_al() == 0) {
            // AL = 1Ah is how a caller learns that the function exists; BL = 08h names a VGA with
            // a colour display.
            cpu_set_al(0x1A);
            cpu.BX = 0x0008;
        }
        return;
    default: return;
    }
}

void mouse_services() {
    int33_state_record &m = int33_state;
    switch (cpu.AX) {
    case 0x0000:
    case 0x0021:
        // AX = FFFFh reports an installed driver, BX its two buttons. The reset also removes the
        // program's event handler.
        bios_mouse_reset();
        cpu.AX = 0xFFFF;
        cpu.BX = 2;
        return;
    case 0x0001:
    case 0x0002: return;
    case 0x0003:
        idle_throttle();
        cpu.BX = static_cast<u16>(m.buttons);
        cpu.CX = static_cast<u16>(m.x);
        cpu.DX = static_cast<u16>(m.y);
        return;
    case 0x0004:
        m.x = static_cast<i16>(cpu.CX);
        m.y = static_cast<i16>(cpu.DX);
        return;
    case 0x0005:
    case 0x0006: {
        const int b = cpu.BX & 1;
        // Must be settled before AX is overwritten with the button state below.
        const bool press = cpu.AX == 0x0005;
        i32 &count = press ? m.press_count[b] : m.release_count[b];
        cpu.AX = static_cast<u16>(m.buttons);
        cpu.BX = static_cast<u16>(count);
        // Counts run from one query to the next, separately for each button and for presses and
        // releases; the last position is kept.
        count = 0;
        cpu.CX = static_cast<u16>(press ? m.press_x[b] : m.release_x[b]);
        cpu.DX = static_cast<u16>(press ? m.press_y[b] : m.release_y[b]);
        return;
    }
    case 0x0007:
        m.min_x = static_cast<i16>(cpu.CX);
        m.max_x = static_cast<i16>(cpu.DX);
        return;
    case 0x0008:
        m.min_y = static_cast<i16>(cpu.CX);
        m.max_y = static_cast<i16>(cpu.DX);
        return;
    case 0x000B:
        cpu.CX = static_cast<u16>(m.motion_x);
        cpu.DX = static_cast<u16>(m.motion_y);
        // Cleared once read, so that each movement is reported to the program a single time.
        m.motion_x = m.motion_y = 0;
        return;
    case 0x000C:
        m.handler_mask = cpu.CX;
        m.handler_seg = cpu.ES;
        m.handler_off = cpu.DX;
        return;
    case 0x0014: {
        // CX, ES and DX carry the new handler in and the old one out, so the old values are set
        // aside first.
        const u16 mask = m.handler_mask, seg = m.handler_seg, off = m.handler_off;
        m.handler_mask = cpu.CX;
        m.handler_seg = cpu.ES;
        m.handler_off = cpu.DX;
        cpu.CX = mask;
        cpu.ES = seg;
        cpu.DX = off;
        return;
    }
    case 0x0015: cpu.BX = 64; return;
    case 0x0024:
        cpu.BX = 0x0626;
        cpu.CX = 0x0400;
        return;
    default: return;
    }
}

} // namespace

int bios_key_buffer_room() {
    constexpr int ENTRIES = (BIOS_KEY_BUFFER_END - BIOS_KEY_BUFFER) / 2;
    const u16 head = key_head(), tail = key_tail();
    const auto inside = [](u16 at) {
        return at >= BIOS_KEY_BUFFER && at < BIOS_KEY_BUFFER_END && (at - BIOS_KEY_BUFFER) % 2 == 0;
    };
    // A buffer that was never set up holds nothing yet.
    if (!inside(head) || !inside(tail)) return ENTRIES - 1;
    // Adding ENTRIES keeps the remainder from going negative when the tail has wrapped below the
    // head. In a ring of 16, head at entry 14 and tail at 2 give (-12 + 16) % 16 = 4 keys held and
    // room for 11.
    const int held = ((tail - head) / 2 + ENTRIES) % ENTRIES;
    return ENTRIES - 1 - held;
}

// Slows programs that ask for key, mouse or time in a tight loop. On a virtual clock each read
// moves time on by 0.25, so a loop waiting for a time to pass still ends.
void idle_throttle() {
    if (dos_links.clock_is_virtual()) {
        dos_links.clock_advance(0.25);
        return;
    }
    const u32 now = SDL_GetTicks();
    idle_throttle_record &t = idle_throttle_state;
    if (now != t.tick) {
        t.tick = now;
        t.reads = 0;
        return;
    }
    // Only repeats within one SDL millisecond count. The first read of a millisecond resets the
    // count, and the 21st repeat after it waits.
    if (t.reads++ >= 20) {
        dos_links.wait(1);
        t.reads = 0;
    }
}

void bios_mouse_reset() {
    // Clears buttons, counters, motion and handler together; the lines below then set a 640 by 200
    // range with the pointer in its middle.
    int33_state = {};
    int33_state.max_x = 639;
    int33_state.max_y = 199;
    int33_state.x = 320;
    int33_state.y = 100;
}

void bios_interrupt(u8 n) {
    switch (n) {
    // machine_stop ends the process, so control does not run on into the timer case.
    case 0x00: std::fprintf(stderr, "kestu: divide error\n"); machine_stop();
    case 0x08: {
        mem_write32(BIOS_DATA_SEGMENT, BIOS_TICK_COUNT,
                    mem_read32(BIOS_DATA_SEGMENT, BIOS_TICK_COUNT) + 1);
        const u8 motor = mem_read8(BIOS_DATA_SEGMENT, BIOS_MOTOR_COUNT);
        // The count stops at 0; a further decrement would wrap it to FFh.
        if (motor) mem_write8(BIOS_DATA_SEGMENT, BIOS_MOTOR_COUNT, static_cast<u8>(motor - 1));
        // Raised after the tick count is stored, so a program's own 1Ch handler sees the new
        // value. Without one, the empty case below answers.
        cpu_interrupt(0x1C);
        return;
    }
    case 0x09: keyboard_interrupt(); return;
    case 0x10: video_services(); return;
    case 0x11: cpu.AX = 0x0026; return;
    // Conventional memory in KB: 0280h is 640.
    case 0x12: cpu.AX = 0x0280; return;
    case 0x15:
        // AH = 86h with carry set is the BIOS answer for an unsupported function.
        cpu_set_ah(0x86);
        cpu_set_carry(1);
        return;
    case 0x16: keyboard_services(); return;
    case 0x1A:
        if (cpu_ah() == 0) {
            idle_throttle();
            dos_links.poll();
            // Read after the poll, so ticks delivered by it are included. The high word goes to
            // CX, the low one to DX, and AL = 0 says that no midnight has passed.
            const u32 ticks = mem_read32(BIOS_DATA_SEGMENT, BIOS_TICK_COUNT);
            cpu.CX = static_cast<u16>(ticks >> 16);
            cpu.DX = static_cast<u16>(ticks);
            cpu_set_al(0);
        }
        return;
    case 0x1C:
    case 0x23: return;
    // Goes through the journal, from which verify_run has the C side's DOS calls answered.
    case 0x21: dos_journal_int21(); return;
    // Tells DOS to fail the call that met a critical error, not to retry it or end the program.
    case 0x24: cpu_set_al(3); return;
    case 0x2F:
        // AX = 4300h asks for an XMS driver; anything but 80h in AL means there is none.
        if (cpu.AX == 0x4300) cpu_set_al(0);
        return;
    case 0x33: mouse_services(); return;
    case 0x67: ems_interrupt(); return;
    default: std::fprintf(stderr, "kestu: interrupt %02x (ax=%04x) ignored\n", n, cpu.AX); return;
    }
}
