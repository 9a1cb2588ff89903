// Keyboard and small helpers.
#include "keyboard.h"

#include "dispatch.h"

namespace {

constexpr u16 BIOS_DATA = 0x0040;
constexpr u16 BIOS_SHIFT_FLAGS = 0x0017;

// Alt+letter scan codes 10h-32h: the keyboard's letter rows, 0 in the gaps.
constexpr char ALT_LETTERS[35] = {'Q', 'W', 'E', 'R', 'T', 'Y', 'U', 'I', 'O', 'P', 0,   0,
                                  0,   0,   'A', 'S', 'D', 'F', 'G', 'H', 'J', 'K', 'L', 0,
                                  0,   0,   0,   0,   'Z', 'X', 'C', 'V', 'B', 'N', 'M'};

u16 result_ax_dx(u16 v) {
    cpu.AX = cpu.DX = v;
    return v;
}

// The shared insertion sort: keys of key_size bytes, ascending unsigned; each key's byte moves
// with it. A moved key goes in front of the earlier equal ones.
void sort_with_bytes(u16 count, far_pointer keys, far_pointer bytes, u16 key_size) {
    auto key = [&](u16 i) -> u16 {
        const far_pointer p = far_add(keys, static_cast<u16>(i * key_size));
        return key_size == 2 ? far_read16(p) : far_read8(p);
    };
    auto set_key = [&](u16 i, u16 v) {
        const far_pointer p = far_add(keys, static_cast<u16>(i * key_size));
        if (key_size == 2)
            far_write16(p, v);
        else
            far_write8(p, static_cast<u8>(v));
    };
    auto byte = [&](u16 i) { return far_read8(far_add(bytes, i)); };
    auto set_byte = [&](u16 i, u8 v) { far_write8(far_add(bytes, i), v); };
    if (count < 2) return;
    u16 i = 0;
    // Keys 0 to i are in order at the top of each pass. When the next key is smaller it is moved
    // into place and i stays, and the following pass then finds the pair in order and steps on.
    // For 2, 5, 3 the 3 goes to place 1, giving 2, 3, 5.
    while (i < count - 1) {
        if (key(static_cast<u16>(i + 1)) >= key(i)) {
            ++i;
            continue;
        }
        const u16 v = key(static_cast<u16>(i + 1));
        const u8 b = byte(static_cast<u16>(i + 1));
        // The search needs no bound, since key(i) is greater than v and stops it at i at the
        // latest.
        u16 place = 0;
        while (key(place) < v) ++place;
        // Runs from the top down so that each entry is copied before it is overwritten.
        for (u16 k = static_cast<u16>(i + 1); k > place; --k) {
            set_key(k, key(static_cast<u16>(k - 1)));
            set_byte(k, byte(static_cast<u16>(k - 1)));
        }
        set_key(place, v);
        set_byte(place, b);
    }
}

} // namespace

// Waits for a key and takes it from the BIOS buffer. F1 has character 0 and scan code 3Bh, so it
// comes back as 13Bh.
u16 key_read() {
    cpu.AX = 0x0000;
    cpu_interrupt(0x16);
    if (cpu_al() != 0) {
        cpu.AX = cpu_al();
    } else {
        cpu.AX = static_cast<u16>(0x100 + cpu_ah());
    }
    return cpu.AX;
}

// Function 1 of interrupt 16h only looks: a waiting key stays in the buffer for key_read. The zero
// flag is set when there is none.
u16 key_available() {
    cpu.AX = 0x0100;
    cpu_interrupt(0x16);
    cpu.AX = (cpu_flags() & FLAG_ZF) ? 0 : 1;
    return cpu.AX;
}

u16 key_alt_to_letter(u16 code) {
    // Codes below 110h wrap to large values and so fail the range test. Alt+A is 11Eh, index 14,
    // which gives 'A'. Indexes 23 to 27 are left out and their codes come back unchanged.
    const u16 index = static_cast<u16>(code - 0x110);
    if (index <= 34 && !(index >= 23 && index <= 27)) {
        cpu.AX = static_cast<u8>(ALT_LETTERS[index]);
    } else if (code >= 'a' && code <= 'z') {
        cpu.AX = static_cast<u16>(code - 0x20);
    } else {
        cpu.AX = code;
    }
    return cpu.AX;
}

u16 keyboard_shift_state() {
    // Bits 0 and 1 are the right and left Shift keys, so the result is nonzero while either is
    // held.
    cpu.AX = mem_read8(BIOS_DATA, BIOS_SHIFT_FLAGS) & 3;
    return cpu.AX;
}

// Adds to the byte at a data segment offset, stores the sum and returns it, with 255 as the
// ceiling: 250 + 10 gives 255. The amount is signed, so FFFBh takes 5 away.
u16 byte_add_capped(u16 byte, u16 amount) {
    const u8 old = ds_read8(byte);
    cpu.CX = old;
    const i16 sum = static_cast<i16>(old + static_cast<i16>(amount));
    if (sum < 255) {
        ds_write8(byte, static_cast<u8>(sum));
        cpu.AX = static_cast<u16>(sum);
    } else {
        ds_write8(byte, 255);
        cpu.AX = 255;
    }
    return cpu.AX;
}

// Compares as signed. The upper limit is applied last, so it wins if lo is greater than hi.
u16 clamp(u16 value, u16 lo, u16 hi) {
    i16 v = static_cast<i16>(value);
    if (v < static_cast<i16>(lo)) v = static_cast<i16>(lo);
    if (v > static_cast<i16>(hi)) v = static_cast<i16>(hi);
    return result_ax_dx(static_cast<u16>(v));
}

u16 directions_adjacent(u16 a, u16 b) {
    // The mask closes the eight directions into a ring, so 7 and 0 are neighbours. A direction is
    // not adjacent to itself.
    const bool next = a == ((b - 1) & 7) || a == ((b + 1) & 7);
    return result_ax_dx(next ? 1 : 0);
}

void empty_function() {}

// Keeps the linear address and brings the offset below 16: 1234h:0567h becomes 128Ah:0007h.
far_pointer far_pointer_normalize(far_pointer p) {
    const u16 paragraphs = static_cast<u16>(far_offset(p) >> 4);
    cpu.BX = paragraphs;
    const far_pointer r = far_make(static_cast<u16>(far_segment(p) + paragraphs),
                                   static_cast<u16>(far_offset(p) & 0x0F));
    cpu.AX = far_offset(r);
    cpu.DX = far_segment(r);
    return r;
}

u16 lfsr_step(u16 state, u16 tap) {
    const u16 v = ds_read16(state);
    // Shifts right and applies the tap only when the bit shifted out was 1: state 5 with tap B400h
    // gives B402h. The new state is only returned, so the caller must store it, and a state of 0
    // stays 0.
    cpu.AX = static_cast<u16>((v >> 1) ^ ((v & 1) ? tap : 0));
    return cpu.AX;
}

u16 percent_quarter(u16 percent) {
    const i16 p = static_cast<i16>(percent);
    // The signed test puts negative values in quarter 0, and 75 and above give 3.
    cpu.AX = p < 25 ? 0 : p < 50 ? 1 : p < 75 ? 2 : 3;
    return cpu.AX;
}

u16 swap_words(u16 p, u16 q) {
    const u16 a = ds_read16(p), b = ds_read16(q);
    ds_write16(p, b);
    ds_write16(q, a);
    cpu.AX = b;
    cpu.DX = a;
    return b;
}

// Steps round a list at either end rather than taking a remainder. With a count of 8, -1 gives 7,
// and both 8 and 10 give 0.
u16 wrap_index(u16 index, u16 count) {
    const i16 e =
        static_cast<i16>(index) < 0 ? static_cast<i16>(count - 1) : static_cast<i16>(index);
    cpu.AX = e < static_cast<i16>(count) ? static_cast<u16>(e) : 0;
    return cpu.AX;
}

void sort_keys_with_bytes(u16 count, far_pointer keys, far_pointer bytes) {
    sort_with_bytes(count, keys, bytes, 2);
}

void sort_byte_keys_with_bytes(u16 count, far_pointer keys, far_pointer bytes) {
    sort_with_bytes(count, keys, bytes, 1);
}
