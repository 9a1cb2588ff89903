// Game memory blocks and arenas.
#include "memory.h"

#include "crt_data.h"
#include "dispatch.h"
#include "glue_error_report.h"
#include "glue_memory.h"
#include "glue_xms.h"

namespace {

u32 result_dxax(u32 v) {
    cpu.AX = static_cast<u16>(v);
    cpu.DX = static_cast<u16>(v >> 16);
    return v;
}

far_pointer result_far(far_pointer p) {
    cpu.AX = far_offset(p);
    cpu.DX = far_segment(p);
    return p;
}

// int 21h AH=48h with BX = FFFFh: fails and reports the largest free block in BX (paragraphs).
u32 dos_largest_bytes() {
    cpu.AX = 0x4800;
    cpu.BX = 0xFFFF;
    crt_int21();
    return static_cast<u32>(cpu.BX) * 16;
}

u8 a8(far_pointer arena, u16 field) {
    return far_read8(far_add(arena, field));
}
u16 a16(far_pointer arena, u16 field) {
    return far_read16(far_add(arena, field));
}
u32 a32(far_pointer arena, u16 field) {
    return far_read32(far_add(arena, field));
}
void set8(far_pointer arena, u16 field, u8 v) {
    far_write8(far_add(arena, field), v);
}
void set16(far_pointer arena, u16 field, u16 v) {
    far_write16(far_add(arena, field), v);
}
void set32(far_pointer arena, u16 field, u32 v) {
    far_write32(far_add(arena, field), v);
}

// An error report with value1 and value2 pushed as the game's caller pushes them.
void report(u16 code, u16 level, u16 module, u32 value1, u32 value2) {
    call_error_report(code, level, module, value1, value2);
}

} // namespace

// Tries an upper memory block first and conventional DOS memory second, and records the figures
// that error_print_message prints. Returns a null pointer with MEMORY_FAILED set to 1 when neither
// has room.
far_pointer memory_allocate_named(u32 size, far_pointer name) {
    (void)name; // not used
    cpu.CX = 0;
    // Signed, so sizes from 80000000h up fail along with 0, before any figure is recorded.
    if (static_cast<i32>(size) <= 0) {
        ds_write8(MEMORY_FAILED, 1);
        return result_far(0);
    }
    // Both figures are taken before the allocation, so a later report shows what was free when the
    // request came.
    const u32 dos_free = dos_largest_bytes();
    const u32 upper_free = call_xms_largest_upper_block();
    ds_write32(MEMORY_LAST_REQUEST, size);
    ds_write32(MEMORY_LAST_DOS_FREE, dos_free);
    ds_write32(MEMORY_LAST_UPPER_FREE, upper_free);
    cpu.CX = static_cast<u16>(upper_free >> 16);
    cpu.BX = static_cast<u16>(upper_free);
    // Runs once for each kind of memory: the first figure is kept as it is, while the smallest one
    // is lowered by later allocations.
    if (ds_read8(MEMORY_DOS_FIGURE_TAKEN) == 0) {
        ds_write32(MEMORY_FIRST_DOS, dos_free);
        ds_write32(MEMORY_SMALLEST_DOS, dos_free);
        ds_write8(MEMORY_DOS_FIGURE_TAKEN, 1);
    }
    if (ds_read8(MEMORY_UPPER_FIGURE_TAKEN) == 0) {
        ds_write32(MEMORY_FIRST_UPPER, upper_free);
        ds_write32(MEMORY_SMALLEST_UPPER, upper_free);
        ds_write8(MEMORY_UPPER_FIGURE_TAKEN, 1);
    }
    if (static_cast<i32>(upper_free) >= static_cast<i32>(size)) {
        const far_pointer block = call_xms_allocate_upper_block(size);
        // A null block here is not yet a failure, because the request falls through to DOS.
        if (!far_is_null(block)) {
            const u32 now = call_xms_largest_upper_block();
            if (now < ds_read32(MEMORY_SMALLEST_UPPER)) ds_write32(MEMORY_SMALLEST_UPPER, now);
            ds_write8(MEMORY_FAILED, 0);
            return result_far(block);
        }
    }
    cpu.AX = 0x4800;
    // DOS counts in 16-byte paragraphs. The extra one covers the remainder, and an exact multiple
    // gets a spare: 32 and 33 bytes both ask for 3 paragraphs.
    cpu.BX = static_cast<u16>(size / 16 + 1);
    crt_int21();
    // The carry flag and the segment in AX must be picked up before dos_largest_bytes, which makes
    // a DOS call of its own and overwrites both.
    const bool failed = (cpu_flags() & FLAG_CF) != 0;
    const far_pointer block = failed ? 0 : far_make(cpu.AX, 0);
    const u32 after = dos_largest_bytes();
    if (static_cast<i32>(after) < static_cast<i32>(ds_read32(MEMORY_SMALLEST_DOS)))
        ds_write32(MEMORY_SMALLEST_DOS, after);
    ds_write8(MEMORY_FAILED, far_is_null(block) ? 1 : 0);
    return result_far(block);
}

far_pointer memory_allocate(u32 size) {
    return call_memory_allocate_named(size, far_make(DATA_SEGMENT, MEMORY_SYS_NAME));
}

u16 memory_free(far_pointer block) {
    u16 result;
    // The segment alone tells where a block came from: below the limit it goes back to DOS,
    // otherwise to the upper memory manager.
    if (far_segment(block) < MEMORY_UPPER_SEGMENT) {
        const u16 es = cpu.ES;
        cpu.ES = far_segment(block);
        cpu.AX = 0x4900;
        crt_int21();
        result = (cpu_flags() & FLAG_CF) ? 0xFFFF : 0;
        cpu.ES = es;
    } else {
        result = call_xms_free_upper_block(block);
    }
    // Runs whether or not the free worked. AX is set after it because the hook may change the
    // registers.
    call_memory_call_hook(ds_read_far(MEMORY_FREE_HOOK));
    cpu.AX = result;
    return result;
}

// Resizes a DOS block with the same rounding as memory_allocate_named. Returns 0 on success and
// FFFFh when DOS refuses.
u16 memory_resize(u32 size, far_pointer block) {
    cpu.ES = far_segment(block);
    const u32 paragraphs = (size >> 4) + 1;
    cpu.BX = static_cast<u16>(paragraphs);
    cpu.DX = static_cast<u16>((size >> 16) / 16);
    cpu.AX = 0x4A00;
    crt_int21();
    cpu.AX = (cpu_flags() & FLAG_CF) ? 0xFFFF : 0;
    return cpu.AX;
}

u32 memory_largest_dos_block() {
    return result_dxax(dos_largest_bytes());
}

u32 memory_largest_free() {
    const u32 dos = call_memory_largest_dos_block();
    const u32 upper = call_xms_largest_upper_block();
    // The larger of the two and not their sum, since an allocation has to fit in a single block.
    return result_dxax(static_cast<i32>(dos) >= static_cast<i32>(upper) ? dos : upper);
}

// MEMORY_HOOK_RUNNING is 1 for as long as the hook runs. Its far return takes the two zero words
// off the stack, which leaves the saved BP on top for the pop.
void memory_call_hook(far_pointer hook) {
    if (far_is_null(hook)) return;
    ds_write16(MEMORY_HOOK_RUNNING, 1);
    cpu_push16(cpu.BP);
    cpu_push16(0);
    cpu_push16(0);
    cpu_far_call(far_segment(hook), far_offset(hook));
    cpu.BP = cpu_pop16();
    ds_write16(MEMORY_HOOK_RUNNING, 0);
}

// Allocates a block that the arena owns. On failure the block pointer is null, an error report is
// made with the largest free block and the size wanted, and 1 is returned if that report comes
// back.
u16 arena_create(u8 id, far_pointer name, u32 size, far_pointer arena) {
    set8(arena, ARENA_ID, id);
    const far_pointer block = call_memory_allocate_named(size, name);
    set16(arena, ARENA_BLOCK, far_offset(block));
    set16(arena, ARENA_BLOCK + 2, far_segment(block));
    if (!far_is_null(block)) {
        set8(arena, ARENA_OWNS, 1);
        set16(arena, ARENA_NEXT, far_offset(block));
        set16(arena, ARENA_PIECE_SEGMENT, far_segment(block));
        set32(arena, ARENA_TOTAL, size);
        set32(arena, ARENA_FREE, size);
        cpu.AX = 0;
        return 0;
    }
    const u32 largest = call_memory_largest_free();
    report(ARENA_ERROR_NO_MEMORY, 2, id, largest, size);
    cpu.AX = 1;
    return 1;
}

u32 arena_init(u8 id, u32 size, far_pointer memory, far_pointer arena) {
    set8(arena, ARENA_ID, id);
    // The memory stays the caller's: with this mark at 0, arena_free clears the arena but doesn't
    // free the block.
    set8(arena, ARENA_OWNS, 0);
    set16(arena, ARENA_BLOCK, far_offset(memory));
    set16(arena, ARENA_BLOCK + 2, far_segment(memory));
    set16(arena, ARENA_NEXT, far_offset(memory));
    set16(arena, ARENA_PIECE_SEGMENT, far_segment(memory));
    set32(arena, ARENA_TOTAL, size);
    set32(arena, ARENA_FREE, size);
    return result_dxax(size);
}

// Hands out pieces one directly after another, with no rounding, from a single segment. Total
// minus free is the number of bytes used: 30 taken from a fresh arena of 100 moves the next offset
// on by 30 and leaves 70 free. Pieces can't be returned singly.
far_pointer arena_allocate(u32 size, far_pointer arena) {
    const u32 free_bytes = a32(arena, ARENA_FREE);
    if (static_cast<i32>(free_bytes) < static_cast<i32>(size)) {
        report(ARENA_ERROR_FULL, 2, a8(arena, ARENA_ID), free_bytes, size);
        return result_far(0);
    }
    const u16 next = a16(arena, ARENA_NEXT);
    const far_pointer piece = far_make(a16(arena, ARENA_PIECE_SEGMENT), next);
    set16(arena, ARENA_NEXT, static_cast<u16>(next + size));
    set32(arena, ARENA_FREE, free_bytes - size);
    return result_far(piece);
}

u32 arena_shrink(far_pointer arena) {
    const u32 free_bytes = a32(arena, ARENA_FREE);
    // With fewer than 16 bytes free there is no whole paragraph to give back.
    if (static_cast<i32>(free_bytes) > 15) {
        const u32 used = a32(arena, ARENA_TOTAL) - free_bytes;
        cpu.ES = a16(arena, ARENA_BLOCK + 2);
        cpu.CX = a16(arena, ARENA_BLOCK);
        // Rounds up so that the last piece stays inside the block: 100 used bytes keep 7
        // paragraphs, or 112 bytes.
        cpu.BX = static_cast<u16>((used + 15) / 16);
        cpu.AX = 0x4A00;
        crt_int21();
        set32(arena, ARENA_TOTAL, used);
        // With nothing left free, arena_allocate refuses further pieces, which would lie in the
        // memory given back.
        set32(arena, ARENA_FREE, 0);
    }
    return result_dxax(a32(arena, ARENA_TOTAL));
}

u16 arena_free(far_pointer arena) {
    // A second free would hand DOS the cleared block 0000:0000: a zero block is not freed.
    const far_pointer block = far_make(a16(arena, ARENA_BLOCK + 2), a16(arena, ARENA_BLOCK));
    if (a8(arena, ARENA_OWNS) && !far_is_null(block)) call_memory_free(block);
    set16(arena, ARENA_BLOCK, 0);
    set16(arena, ARENA_BLOCK + 2, 0);
    // Zero figures make arena_allocate refuse any piece of positive size, although the next offset
    // and the segment still hold their old values.
    set32(arena, ARENA_TOTAL, 0);
    set32(arena, ARENA_FREE, 0);
    cpu.AX = 0;
    return 0;
}
