#include "crt_data.h"
#include "crt_start.h"
#include "glue_crt_data.h"

#include "dispatch.h"

#include <array>

void (*crt_int21)() = [] { cpu_interrupt(0x21); };
void (*crt_divide_trap)() = [] { cpu_interrupt(0x00); };

namespace {

// errno by DOS error index (index 19 stands for every code without a row of its own).
constexpr std::array<u8, 20> ERRNO_TABLE = {
    0,    // 0
    22,   // 1 invalid function
    2,    // 2 file not found
    2,    // 3 path not found
    24,   // 4 too many open files
    13,   // 5 access denied
    9,    // 6 invalid handle
    12,   // 7 memory control blocks destroyed
    12,   // 8 insufficient memory
    12,   // 9 invalid memory block address
    7,    // 10 invalid environment
    8,    // 11 invalid format
    22,   // 12 invalid access code
    22,   // 13 invalid data
    0xFF, // 14
    2,    // 15 invalid drive
    13,   // 16 removal of the current directory
    18,   // 17 not the same device
    2,    // 18 no more files
    0xFF, // 19 every other code
};

constexpr u8 ctype_of(int c) {
    if (c <= 0x08) return 0x20;
    if (c <= 0x0D) return 0x28;
    if (c <= 0x1F) return 0x20;
    if (c == 0x20) return 0x48;
    if (c <= 0x2F) return 0x10;
    if (c <= 0x39) return 0x84;
    if (c <= 0x40) return 0x10;
    if (c <= 0x46) return 0x81;
    if (c <= 0x5A) return 0x01;
    if (c <= 0x60) return 0x10;
    if (c <= 0x66) return 0x82;
    if (c <= 0x7A) return 0x02;
    if (c <= 0x7E) return 0x10;
    if (c == 0x7F) return 0x20;
    return 0;
}

// printf's format classes (low nibbles, by character 20h..78h) and next states (high nibbles,
// by state + class x 8).
constexpr u8 format_class_of(int c) {
    switch (c) {
    case '%': return 1;
    case '.': return 2;
    case '*': return 3;
    case '0': return 4;
    case ' ':
    case '#':
    case '+':
    case '-': return 6;
    case 'F':
    case 'L':
    case 'N':
    case 'h':
    case 'l': return 7;
    case 'E':
    case 'G':
    case 'X':
    case 'c':
    case 'd':
    case 'e':
    case 'f':
    case 'g':
    case 'i':
    case 'n':
    case 'o':
    case 'p':
    case 's':
    case 'u':
    case 'x': return 8;
    default: return (c >= '1' && c <= '9') ? 5 : 0;
    }
}

// Rows: class 0..8; columns: state 0..7.
constexpr u8 FORMAT_NEXT_STATE[9][8] = {
    {0, 0, 0, 0, 0, 0, 0, 0}, // ordinary
    {1, 0, 0, 0, 0, 0, 0, 1}, // '%'
    {0, 4, 4, 4, 0, 0, 0, 0}, // '.'
    {0, 3, 3, 0, 5, 0, 0, 0}, // '*'
    {0, 2, 2, 3, 5, 5, 0, 0}, // '0'
    {0, 3, 3, 3, 5, 5, 0, 0}, // '1'-'9'
    {0, 2, 2, 0, 0, 0, 0, 0}, // flag
    {0, 6, 6, 6, 6, 6, 6, 0}, // size
    {0, 7, 7, 7, 7, 7, 7, 0}, // conversion
};

constexpr std::array<u8, 89> format_table() {
    std::array<u8, 89> t{};
    for (int i = 0; i < 89; ++i) {
        u8 high = 0;
        if (i < 72) high = FORMAT_NEXT_STATE[i / 8][i % 8];
        t[i] = static_cast<u8>(high << 4 | format_class_of(0x20 + i));
    }
    return t;
}
constexpr std::array<u8, 89> FORMAT_TABLE = format_table();

void write_stream(u16 at, u16 next, u16 base, u8 flags, u8 handle, u8 flags2, u16 size) {
    ds_write16(at, next);
    ds_write16(static_cast<u16>(at + 2), 0);
    ds_write16(static_cast<u16>(at + 4), base);
    ds_write8(static_cast<u16>(at + 6), flags);
    ds_write8(static_cast<u16>(at + 7), handle);
    ds_write8(static_cast<u16>(at + 160), flags2);
    ds_write8(static_cast<u16>(at + 161), 0);
    ds_write16(static_cast<u16>(at + 162), size);
    ds_write16(static_cast<u16>(at + 164), 0);
}

} // namespace

void crt_data_write_initial() {
    // Only the run-time's own rows: the start-up's fields in between are left alone.
    mem_fill(DATA_SEGMENT, CRT_STREAMS, 0, CRT_FORMAT_CLASS_TABLE - CRT_STREAMS);
    ds_write16(CRT_EXIT_ROUTINE, 0x0314);
    ds_write8(0x277A, 0x05); // near heap: may grow, counted from the program's segment
    ds_write16(CRT_HANDLE_COUNT, 20);
    const u8 handle_flags[5] = {0x81, 0x81, 0x81, 0x01, 0x01};
    for (u16 h = 0; h < 5; ++h) crt_set_handle_flags(h, handle_flags[h]);
    ds_write_far(CRT_STACK_OVERFLOW_HOOK, far_make(0xFFFF, 0xFFFF));
    ds_write16(CRT_STACK_LIMIT, 0xA9B0);
    ds_write8(CRT_CTYPE_TABLE, 0);
    for (int c = 0; c < 256; ++c) ds_write8(static_cast<u16>(CRT_CTYPE_TABLE + 1 + c), ctype_of(c));
    ds_write32(CRT_RAND_SEED, 1);
    for (u16 i = 0; i < ERRNO_TABLE.size(); ++i)
        ds_write8(static_cast<u16>(CRT_ERRNO_TABLE + i), ERRNO_TABLE[i]);
    write_stream(0x290E, 0xA68A, 0xA68A, 0x01, 0, 0x01, 512); // stdin, static buffer
    write_stream(0x2916, 0, 0, 0x02, 1, 0, 0);                // stdout
    write_stream(0x291E, 0, 0, 0x02, 2, 0, 0);                // stderr
    write_stream(0x2926, 0, 0, 0x84, 3, 0, 0);                // stdaux
    write_stream(0x292E, 0, 0, 0x02, 4, 0, 0);                // stdprn
    ds_write16(CRT_LAST_STREAM_PTR, 0x29A6);
    for (u16 i = 0; i < FORMAT_TABLE.size(); ++i)
        ds_write8(static_cast<u16>(CRT_FORMAT_CLASS_TABLE + i), FORMAT_TABLE[i]);
    const char null_text[] = "(null)";
    for (u16 i = 0; i < 6; ++i) ds_write8(static_cast<u16>(CRT_NULL_TEXT + i), null_text[i]);
    ds_write16(CRT_NULL_TEXT_LENGTH, 6);
    ds_write16(CRT_GROWTH_STEP, 8192);
    for (u16 i = 0; i < 6; ++i)
        ds_write_far(static_cast<u16>(CRT_FLOAT_ROUTINES + 4 * i),
                     far_make(CRT_CODE_SEGMENT, 0x1264));
}

crt_call_frame::crt_call_frame(std::initializer_list<u16> words, u16 gap) : saved_sp(cpu.SP) {
    cpu.SP = static_cast<u16>(cpu.SP - gap);
    for (auto it = words.end(); it != words.begin();) cpu_push16(*--it);
    cpu_push16(0);
    cpu_push16(0);
}

int crt_dos_call() {
    crt_int21();
    return (cpu_flags() & FLAG_CF) != 0;
}

u16 crt_dos_map_error(u16 code) {
    crt_set_dos_error(lo_byte(code));
    u16 value;
    if (hi_byte(code) != 0) {
        value = static_cast<u16>(static_cast<i16>(static_cast<i8>(hi_byte(code))));
    } else {
        u16 index = code < 19 ? code : 19;
        if (crt_dos_major() >= 3) {
            if (code == 32 || code == 33)
                index = 5;
            else if (code >= 34)
                index = 19;
        }
        u8 entry = ds_read8(static_cast<u16>(CRT_ERRNO_TABLE + index));
        value = static_cast<u16>(static_cast<i16>(static_cast<i8>(entry)));
    }
    crt_set_errno(value);
    return value;
}

u16 crt_fail(u16 errno_value, u8 dos_error) {
    crt_set_errno(errno_value);
    crt_set_dos_error(dos_error);
    cpu.AX = 0xFFFF;
    cpu.DX = 0xFFFF;
    return 0xFFFF;
}

u16 crt_fail_dos(u16 code) {
    call_crt_dos_map_error(code);
    cpu.AX = 0xFFFF;
    cpu.DX = 0xFFFF;
    return 0xFFFF;
}

void crt_chkstk() {
    const u16 size = cpu.AX;
    const u16 entry = cpu.SP;
    const u16 ret_off = mem_read16(cpu.SS, entry);
    const u16 ret_seg = mem_read16(cpu.SS, static_cast<u16>(entry + 2));
    const u32 top = static_cast<u32>(entry) + 4;
    const u16 new_sp = static_cast<u16>(top - size);
    cpu.BX = new_sp;
    cpu.CX = ret_off;
    cpu.DX = ret_seg;
    if ((top & 0xFFFF) < size || new_sp < crt_stack_limit()) {
        const far_pointer hook = ds_read_far(CRT_STACK_OVERFLOW_HOOK);
        cpu.AX = static_cast<u16>(far_offset(hook) + 1);
        if (far_offset(hook) == 0xFFFF) {
            crt_fatal_error(); // R6000 stack overflow
            return;
        }
        cpu_far_call(far_segment(hook), far_offset(hook));
        return;
    }
    // The frame is allocated: the return address moves to just below the new stack pointer (as
    // the game's far return leaves it) and, as this body carries its own glue, is removed here:
    // the caller continues with SP = new SP.
    mem_write16(cpu.SS, static_cast<u16>(new_sp - 4), ret_off);
    mem_write16(cpu.SS, static_cast<u16>(new_sp - 2), ret_seg);
    cpu.SP = new_sp;
}

u16 crt_stackavail() {
    const u16 top = static_cast<u16>(cpu.SP + 4);
    cpu.CX = mem_read16(cpu.SS, cpu.SP);
    cpu.DX = mem_read16(cpu.SS, static_cast<u16>(cpu.SP + 2));
    const u16 limit = crt_stack_limit();
    cpu.AX = top < limit ? 0 : static_cast<u16>(top - limit);
    return cpu.AX;
}

void crt_divide_error_handler() {
    cpu.DS = DATA_SEGMENT;
    cpu.AX = 3;
    mem_write16(cpu.SS, CRT_EXIT_ROUTINE, 0x030D); // end through crt_exit
    crt_fatal_error();
}

void crt_call_far_pointer_table(u16 start, u16 end) {
    cpu.SI = start;
    u16 at = end;
    while (at > start && static_cast<u16>(at - start) >= 4) {
        at = static_cast<u16>(at - 4);
        cpu.DI = at;
        const far_pointer p = ds_read_far(at);
        if (p == 0) continue;
        cpu_push16(CRT_CODE_SEGMENT);
        cpu_push16(0x03CD);
        cpu_far_call(far_segment(p), far_offset(p));
        at = cpu.DI;
    }
}

u16 crt_runtime_message_text(u16 n) {
    u16 at = CRT_RUNTIME_MESSAGES;
    u16 result = 0;
    for (int guard = 0; guard < 0x4000; ++guard) {
        const u16 number = ds_read16(at);
        if (number == 0xFFFF) break;
        if (number == n) {
            result = static_cast<u16>(at + 2);
            break;
        }
        at = static_cast<u16>(at + 2);
        while (ds_read8(at) != 0) at = static_cast<u16>(at + 1);
        at = static_cast<u16>(at + 1);
    }
    cpu.ES = cpu.DS;
    cpu.DX = n;
    cpu.AX = result;
    return result;
}

u16 crt_getenv(u16 name) {
    const u16 environ = ds_read16(CRT_ENVIRON);
    if (name == 0 || environ == 0) return 0;
    const u16 name_length = static_cast<u16>(mem_strlen(DATA_SEGMENT, name));
    // An array without its 0 entry would wrap around the segment; one pass over it is enough.
    u16 slot = environ;
    for (int n = 0; n < 0x8000; ++n, slot = static_cast<u16>(slot + 2)) {
        const u16 entry = ds_read16(slot);
        if (entry == 0) return 0;
        const u16 entry_length = static_cast<u16>(mem_strlen(DATA_SEGMENT, entry));
        if (static_cast<i16>(entry_length) <= static_cast<i16>(name_length)) continue;
        if (ds_read8(static_cast<u16>(entry + name_length)) != '=') continue;
        bool same = true;
        for (u16 i = 0; i < name_length && same; ++i)
            same = ds_read8(static_cast<u16>(entry + i)) == ds_read8(static_cast<u16>(name + i));
        if (same) return static_cast<u16>(entry + name_length + 1);
    }
    return 0;
}
