/*
 * Plain functions over the emulated DOS memory that text_doubles_install puts into the text_needs
 * table in one assignment. Code calling through the table then reads files through the C runtime
 * wrappers, gets blocks from int 21h and carves arenas out of such a block. The functions share
 * the global text_doubles, in which they count blocks and collect errors and from which they take
 * the test's settings. Installing resets that state, so a test sets its terrain, colonies or
 * allocation failure afterwards; removing restores the default table but leaves the recorded state
 * readable.
 */
#include "text_doubles.h"

#include "dos.h"
#include "glue_crt_stdio.h"
#include "glue_crt_stream.h"
#include "text_needs.h"

text_doubles_state text_doubles;

namespace {

u16 double_game_file_open(u16 mode, far_pointer name) {
    u16 near_name = far_offset(name);
    // call_crt_fopen takes a near name, so a name outside DATA_SEGMENT has to be brought into it
    // first. The NUL is written before the loop ends.
    if (far_segment(name) != DATA_SEGMENT) {
        near_name = text_doubles.name_buffer;
        for (u16 i = 0; i < 80; ++i) {
            const u8 c = far_read8(far_add(name, i));
            ds_write8(static_cast<u16>(near_name + i), c);
            if (c == 0) break;
        }
    }
    return call_crt_fopen(near_name, mode);
}

u32 double_file_read_far_block(u32 size, u16 stream, u32 count, far_pointer destination) {
    if (size == 0) return 0;
    const u32 total = size * count;
    // A linear address lets the block run past a 64 KB offset without wrapping to the start of its
    // segment.
    u32 linear = mem_linear(far_segment(destination), far_offset(destination));
    u32 got = 0;
    while (got < total) {
        const u16 c = call_crt_getc(stream);
        if (c == 0xFFFF) break;
        // A byte past the end of DOS memory is dropped, yet it is still taken from the stream and
        // counted.
        if (linear < DOS_MEMORY_SIZE) dos_memory[linear++] = static_cast<u8>(c);
        ++got;
    }
    // The result counts whole items: with size 10, count 3 and 25 bytes left in the file it is 2,
    // though all 25 bytes were stored.
    return got == size ? 1 : got / size;
}

far_pointer double_memory_allocate_named(u32 size, far_pointer) {
    if (text_doubles.allocation_fails || static_cast<i32>(size) <= 0) return 0;
    const u16 saved_ds = cpu.DS;
    cpu.AX = 0x4800;
    // DOS counts in paragraphs of 16 bytes, and the extra one covers the remainder: 100 bytes ask
    // for 7 paragraphs, 16 bytes for 2.
    cpu.BX = static_cast<u16>(size / 16 + 1);
    dos_int21();
    cpu.DS = saved_ds;
    if (cpu_flags() & FLAG_CF) return 0;
    ++text_doubles.blocks_allocated;
    return far_make(cpu.AX, 0);
}

u16 double_memory_free(far_pointer block) {
    const u16 saved_es = cpu.ES;
    cpu.AX = 0x4900;
    cpu.ES = far_segment(block);
    dos_int21();
    cpu.ES = saved_es;
    ++text_doubles.blocks_freed;
    return (cpu_flags() & FLAG_CF) ? 0xFFFF : 0;
}

// The record holds the id at +0, a byte set to 1 on success at +1, the block's start at +2, the
// next free address at +6, the size at +10 and the bytes still free at +14. When the block cannot
// be had, the fields from +6 on stay unwritten and the result is 1.
u16 double_arena_create(u8 id, far_pointer name, u32 size, far_pointer arena) {
    far_write8(arena, id);
    const far_pointer block = double_memory_allocate_named(size, name);
    far_write16(far_add(arena, 2), far_offset(block));
    far_write16(far_add(arena, 4), far_segment(block));
    if (block == 0) {
        text_doubles.errors.push_back({-60, 2, id, 0, size});
        return 1;
    }
    far_write8(far_add(arena, 1), 1);
    far_write16(far_add(arena, 6), far_offset(block));
    far_write16(far_add(arena, 8), far_segment(block));
    far_write32(far_add(arena, 10), size);
    far_write32(far_add(arena, 14), size);
    return 0;
}

// Hands out pieces in sequence by moving the next free offset up: with 100 bytes free at offset 0,
// a request for 30 returns offset 0 and leaves offset 30 and 70 free. A following request for 80
// changes nothing in the arena, records 70 and 80 as an error and returns 0.
far_pointer double_arena_allocate(u32 size, far_pointer arena) {
    const i32 free_bytes = static_cast<i32>(far_read32(far_add(arena, 14)));
    if (free_bytes < static_cast<i32>(size)) {
        text_doubles.errors.push_back(
            {-61, 2, far_read8(arena), static_cast<u32>(free_bytes), size});
        return 0;
    }
    const u16 next = far_read16(far_add(arena, 6));
    const far_pointer piece = far_make(far_read16(far_add(arena, 8)), next);
    far_write16(far_add(arena, 6), static_cast<u16>(next + size));
    far_write32(far_add(arena, 14), static_cast<u32>(free_bytes) - size);
    return piece;
}

void double_error_report(u16 code, u16 level, u16 module, u32 value1, u32 value2) {
    text_doubles.errors.push_back({static_cast<i16>(code), level, module, value1, value2});
}

u16 far_length(far_pointer s) {
    u16 n = 0;
    while (far_read8(far_add(s, n)) != 0) ++n;
    return n;
}

void double_string_cut_at_newline(far_pointer s) {
    const u16 n = far_length(s);
    // The search runs from the end, so the last newline is the one replaced, and whatever follows
    // it is cut off too.
    for (u16 i = n; i > 0; --i) {
        if (far_read8(far_add(s, static_cast<u16>(i - 1))) == '\n') {
            far_write8(far_add(s, static_cast<u16>(i - 1)), 0);
            return;
        }
    }
}

bool blank(u8 c) {
    return c == ' ' || c == '\t';
}

void double_string_trim(far_pointer s) {
    u16 n = far_length(s);
    while (n > 0 && blank(far_read8(far_add(s, static_cast<u16>(n - 1))))) {
        far_write8(far_add(s, static_cast<u16>(n - 1)), 0);
        --n;
    }
    u16 start = 0;
    while (start < n && blank(far_read8(far_add(s, start)))) ++start;
    if (start == 0) return;
    // The copy includes the NUL at n. Going upwards is right because each byte moves to a lower
    // address, so none is overwritten before it is read.
    for (u16 i = start; i <= n; ++i)
        far_write8(far_add(s, static_cast<u16>(i - start)), far_read8(far_add(s, i)));
}

// Stops at the first character that is no digit of the base: "102" in base 2 gives 2. Larger
// values wrap at 65536.
u16 parse_digits(u16 s, int base) {
    u16 value = 0;
    for (;; s = static_cast<u16>(s + 1)) {
        u8 c = ds_read8(s);
        if (c >= 'a' && c <= 'z') c = static_cast<u8>(c - 32);
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            break;
        if (d >= base) break;
        value = static_cast<u16>(value * base + d);
    }
    return value;
}

u16 atoi16(u16 s) {
    while (blank(ds_read8(s))) s = static_cast<u16>(s + 1);
    bool negative = false;
    if (ds_read8(s) == '-' || ds_read8(s) == '+') {
        negative = ds_read8(s) == '-';
        s = static_cast<u16>(s + 1);
    }
    u16 v = 0;
    for (u8 c = ds_read8(s); c >= '0' && c <= '9'; s = static_cast<u16>(s + 1), c = ds_read8(s))
        v = static_cast<u16>(v * 10 + (c - '0'));
    return negative ? static_cast<u16>(-v) : v;
}

// A leading zero alone does not change the base: "0x1F" is 31, "0b101" is 5 and "0d12" is 12, but
// "012" is also 12.
u16 double_string_parse_number(u16 s) {
    if (ds_read8(s) == '0') {
        u8 c = ds_read8(static_cast<u16>(s + 1));
        if (c >= 'a' && c <= 'z') c = static_cast<u8>(c - 32);
        if (c == 'B') return parse_digits(static_cast<u16>(s + 2), 2);
        if (c == 'X') return parse_digits(static_cast<u16>(s + 2), 16);
        if (c == 'D') return atoi16(static_cast<u16>(s + 2));
    }
    return atoi16(s);
}

// A dot anywhere in the name counts as an extension. Otherwise "game" with "txt" becomes
// "GAME.TXT" in the caller's own buffer, which must have room for the added characters.
far_pointer double_add_default_extension(far_pointer extension, far_pointer name) {
    u16 n = far_length(name);
    bool dot = false;
    for (u16 i = 0; i < n; ++i) dot = dot || far_read8(far_add(name, i)) == '.';
    if (!dot) {
        far_write8(far_add(name, n++), '.');
        for (u16 i = 0;; ++i) {
            const u8 c = far_read8(far_add(extension, i));
            far_write8(far_add(name, n), c);
            if (c == 0) break;
            ++n;
        }
    }
    for (u16 i = 0; i < n; ++i) {
        const u8 c = far_read8(far_add(name, i));
        if (c >= 'a' && c <= 'z') far_write8(far_add(name, i), static_cast<u8>(c - 32));
    }
    return name;
}

u16 double_map_terrain_type(i16 x, i16 y) {
    return text_doubles.terrain ? text_doubles.terrain(static_cast<u16>(x), static_cast<u16>(y))
                                : 1;
}

u16 double_colony_at(u16 x, u16 y) {
    for (const auto &c : text_doubles.colonies)
        if (c.x == x && c.y == y) return c.index;
    return 0xFFFF;
}

} // namespace

void text_doubles_install() {
    text_doubles = text_doubles_state{};
    // The table is filled by position, so the order must match its members. The newline cut and
    // the trim have the same signature, and swapping them would still compile.
    text_needs = text_needs_table{
        double_game_file_open,      double_file_read_far_block,   double_memory_allocate_named,
        double_memory_free,         double_arena_create,          double_arena_allocate,
        double_error_report,        double_string_cut_at_newline, double_string_trim,
        double_string_parse_number, double_add_default_extension, double_map_terrain_type,
        double_colony_at,
    };
}

void text_doubles_remove() {
    text_needs = text_needs_default;
}
