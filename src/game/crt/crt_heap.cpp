/*
 * Hands out, frees and grows blocks of a near heap whose whole state lies in the descriptor and
 * the block headers. An allocation searches first; if that fails, the heap end moves up, the space
 * gained becomes a free block, and a second search carves the request from it. Freeing just marks
 * a header, and neighbours are joined later, when a search passes over them. The register routines
 * take and leave values in cpu registers, so these must be set before a call and read straight
 * after it.
 */
#include "crt_heap.h"

#include "crt_data.h"
#include "crt_start.h"
#include "glue_crt_data.h"
#include "glue_crt_heap.h"

namespace {

// A walk longer than this has met a corrupt chain; give up instead of spinning.
constexpr int WALK_LIMIT = 0x8000;

u16 heap_field(u16 at) {
    return ds_read16(at);
}
u16 header(u16 block) {
    return ds_read16(block);
}
bool is_free(u16 h) {
    return (h & 1) != 0;
}
// Masking the low bit gives the data size for used and free headers alike: 1000h with header 11h
// leads to 1012h. A header of FFFEh moves exactly 10000h, so stepping over the end marker sets
// passes.
u16 next_of(u16 block, u16 h, bool *passes) {
    const u32 next = static_cast<u32>(block) + 2 + (h & 0xFFFE);
    *passes = next > 0xFFFF;
    return static_cast<u16>(next);
}

// Round a requested growth step up to a power of two from 16 to 32768; 0 above 32768.
u16 rounded_step(u16 step) {
    if (step > 0x8000) return 0;
    u32 s = 16;
    while (s < step) s <<= 1;
    return static_cast<u16>(s);
}

// The search proper: need even. Returns the data address or 0 with *found false.
bool search(u16 need) {
    const u16 first = heap_field(CRT_HEAP_FIRST);
    const u16 rover = heap_field(CRT_HEAP_ROVER);
    const u16 marker = heap_field(CRT_HEAP_MARKER);
    for (int pass = 1; pass <= 2; ++pass) {
        u16 block = pass == 1 ? rover : first;
        // Pass 1 runs from the rover to the end marker, pass 2 from the first block up to the
        // rover. Headers lie at least 2 bytes apart, so rover - 1 still lets in the block just
        // before the rover.
        const u16 bound = pass == 1 ? marker : static_cast<u16>(rover - 1);
        int steps = 0;
        while (block < bound && ++steps < WALK_LIMIT) {
            u16 h = header(block);
            bool passes = false;
            if (is_free(h)) {
                u16 size = static_cast<u16>(h - 1);
                for (;;) {
                    if (size >= need) {
                        const u16 data = static_cast<u16>(block + 2);
                        ds_write16(block, need);
                        // Both sizes are even, so a surplus is at least 2 bytes and can hold a
                        // header. Taking 8 from 20 leaves 12: the new header is 11, meaning 10
                        // free bytes.
                        if (size > need)
                            ds_write16(static_cast<u16>(data + need),
                                       static_cast<u16>(size - need - 1));
                        const u16 after = static_cast<u16>(data + need);
                        ds_write16(CRT_HEAP_ROVER, after);
                        cpu.AX = cpu.SI = data;
                        cpu.DX = cpu.DS;
                        cpu.DI = after;
                        cpu_set_carry(0);
                        return true;
                    }
                    const u16 following = next_of(block, h, &passes);
                    if (passes) break;
                    const u16 fh = header(following);
                    if (!is_free(fh)) break;
                    // Joining gains the neighbour's header as data. Free blocks of 10 and 6 have
                    // headers 11 and 7; 10 + 7 + 2 gives 19, a free block of 18. The end marker is
                    // even and so stops the merging.
                    h = static_cast<u16>(size + fh + 2);
                    ds_write16(block, h);
                    size = static_cast<u16>(h - 1);
                }
                if (passes) break;
            }
            cpu.SI = block;
            block = next_of(block, h, &passes);
            cpu.DI = block;
            if (passes) break;
        }
        if (pass == 1 && rover == first) break;
    }
    // A merge may have swallowed the block the rover pointed to. Success moves the rover past the
    // new block and failure resets it here, so it does not stay inside merged data.
    ds_write16(CRT_HEAP_ROVER, first);
    cpu.AX = first;
    cpu_set_carry(1);
    return false;
}

} // namespace

int crt_heap_search() {
    const u16 need = static_cast<u16>((cpu.CX + 1) & 0xFFFE);
    cpu.CX = need;
    return search(need) ? 0 : 1;
}

void crt_heap_last_block() {
    const u16 marker = heap_field(CRT_HEAP_MARKER);
    u16 block = heap_field(CRT_HEAP_ROVER);
    if (block == marker) block = heap_field(CRT_HEAP_FIRST);
    u16 last = static_cast<u16>(block - 2);
    for (int steps = 0; steps < WALK_LIMIT; ++steps) {
        const u16 h = header(block);
        if (h == CRT_HEAP_END_MARKER) break;
        last = block;
        bool passes = false;
        block = next_of(block, h, &passes);
        if (passes) break;
    }
    cpu.DI = last;
    cpu.AX = CRT_HEAP_END_MARKER;
}

void crt_heap_room_to_grow() {
    // Subtracting 1 turns an end of 0 into FFFFh, so it compares as the highest. With the end at
    // 9000h and the DOS block ending at 9FFFh, the room is 0FFEh: 1000h bytes less a header.
    const u16 end1 = static_cast<u16>(heap_field(CRT_HEAP_END) - 1);
    const u16 block_end = heap_field(CRT_HEAP_BLOCK_END);
    cpu.DX = end1;
    cpu.AX = static_cast<u16>(block_end - 2) < end1 ? 0 : static_cast<u16>(block_end - end1 - 2);
}

int crt_heap_grow_dos_block() {
    const u16 wanted = cpu.AX;
    const u8 flags = ds_read8(CRT_HEAP_FLAGS);
    const bool from_psp = (flags & CRT_HEAP_FROM_PSP) != 0;
    const u16 heap_end = heap_field(CRT_HEAP_END);
    cpu.SI = cpu.DS;
    cpu.CX = with_lo(cpu.CX, 4);
    // An end within the DOS block already held needs no DOS call. Comparing values less 1 ranks a
    // wanted end of 0 as the highest.
    if (from_psp && static_cast<u16>(wanted - 1) >= static_cast<u16>(heap_end - 1) &&
        heap_field(CRT_HEAP_BLOCK_END) >= static_cast<u16>(wanted - 1)) {
        cpu.AX = wanted;
        cpu.DX = static_cast<u16>(wanted - 1);
        cpu_set_carry(0);
        return 0;
    }
    u16 paragraphs = wanted < 16 ? 0x1000 : static_cast<u16>(wanted / 16);
    u16 block = DATA_SEGMENT;
    if (from_psp) {
        // The DOS block starts at this segment, not at the data segment, so the paragraphs between
        // them count towards its size.
        const u16 psp = ds_read16(CRT_PSP_SEGMENT);
        paragraphs = static_cast<u16>(paragraphs + DATA_SEGMENT - psp);
        block = psp;
    }
    const u16 saved_es = cpu.ES, saved_bx = cpu.BX;
    cpu.AX = 0x4A00;
    cpu.ES = block;
    cpu.BX = paragraphs;
    const int carry = call_crt_dos_call();
    cpu.ES = saved_es;
    cpu.BX = saved_bx;
    cpu.SI = cpu.DS;
    cpu.CX = with_lo(cpu.CX, 4);
    if (carry) {
        cpu_set_carry(1);
        return 1;
    }
    if (from_psp) ds_write16(CRT_HEAP_BLOCK_END, static_cast<u16>(wanted - 1));
    cpu.AX = wanted;
    cpu.DX = from_psp ? static_cast<u16>(wanted - 1) : wanted;
    cpu_set_carry(0);
    return 0;
}

int crt_heap_grow() {
    const u16 need = cpu.CX, saved_di = cpu.DI;
    auto finish = [&](int carry) {
        cpu.CX = need;
        cpu.DI = saved_di;
        cpu_set_carry(carry);
        return carry;
    };
    if (!(ds_read8(CRT_HEAP_FLAGS) & CRT_HEAP_MAY_GROW)) return finish(1);
    call_crt_heap_last_block();
    const u16 last = cpu.DI;
    const u16 heap_end = heap_field(CRT_HEAP_END);
    if (heap_end == 0) return finish(1);
    const u16 lh = header(last);
    // A new block costs its data and a header. A free last block needs the shortfall alone: for
    // 100 bytes after a free 40 the heap grows by 60, after a used block by 102.
    i32 extra = static_cast<i32>(need) + 2;
    if (last != heap_field(CRT_HEAP_MARKER) && is_free(lh))
        extra = static_cast<i32>(need) - (lh - 1);
    const i32 new_end = static_cast<i32>(heap_end) + extra;
    if (new_end > 0x10000) return finish(1);
    u16 wanted = 0;
    bool retry = true;
    if (new_end == 0x10000) {
        retry = false;
    } else {
        const u16 step = rounded_step(heap_field(CRT_GROWTH_STEP));
        if (step != 0) {
            const u32 rounded = (static_cast<u32>(new_end) + step - 1) / step * step;
            wanted = rounded >= 0x10000 ? 0 : static_cast<u16>(rounded);
        }
    }
    cpu.AX = wanted;
    if (call_crt_heap_grow_dos_block()) {
        if (!retry) return finish(1);
        // DOS refused the rounded step, so ask for the least that will do, in whole paragraphs.
        // For a new end of 9004h and a step of 1024, 9400h is tried first, then 9010h.
        wanted = static_cast<u16>((static_cast<u32>(new_end) + 15) / 16 * 16);
        cpu.AX = wanted;
        if (call_crt_heap_grow_dos_block()) return finish(1);
    }
    const u16 growth = static_cast<u16>(wanted - heap_end);
    const u16 old_marker = heap_field(CRT_HEAP_MARKER);
    ds_write16(CRT_HEAP_END, wanted);
    ds_write16(CRT_HEAP_ROVER, last);
    // The old end marker becomes the header of a free block with growth - 2 data bytes. With the
    // rover on the last block, the next search merges the two if that block is free.
    ds_write16(old_marker, static_cast<u16>(growth - 1));
    const u16 new_marker = static_cast<u16>(old_marker + growth);
    ds_write16(new_marker, CRT_HEAP_END_MARKER);
    ds_write16(CRT_HEAP_MARKER, new_marker);
    cpu.AX = wanted;
    return finish(0);
}

u16 crt_nmalloc(u16 size) {
    const u16 saved_si = cpu.SI, saved_di = cpu.DI;
    u16 result = 0;
    // This test must come before the rounding: FFFFh + 1 would wrap to a request of 0.
    if (size <= 0xFFE8) {
        cpu.BX = CRT_HEAP;
        cpu.CX = static_cast<u16>((size + 1) & 0xFFFE);
        if (call_crt_heap_search() == 0 && cpu.AX != 0) {
            result = cpu.AX;
        } else if (call_crt_heap_grow() == 0) {
            cpu.BX = CRT_HEAP;
            if (call_crt_heap_search() == 0) result = cpu.AX;
        }
    }
    cpu.SI = saved_si;
    cpu.DI = saved_di;
    cpu.AX = result;
    return result;
}

void crt_nfree(u16 pointer) {
    if (pointer == 0) return;
    if (pointer <= heap_field(CRT_HEAP_FIRST)) return;
    const u16 block = static_cast<u16>(pointer - 2);
    ds_write16(block, static_cast<u16>(header(block) | 1));
    // Lowering the rover puts the block in reach of the next search's first pass.
    if (block < heap_field(CRT_HEAP_ROVER)) ds_write16(CRT_HEAP_ROVER, block);
}

void crt_heap_free_total() {
    const u16 size = cpu.AX;
    cpu.CX = 0xFFFE;
    cpu.BX = CRT_HEAP;
    call_crt_heap_search(); // fails, merging every run of free blocks and resetting the rover
    // Each unit costs its even size and a header: for size 10 the divisor is 12, and a free block
    // of 30 counts 2.
    const u16 divisor = static_cast<u16>(((size + 1) & 0xFFFE) + 2);
    u16 largest = 0, total = 0, fits = 0;
    u16 block = heap_field(CRT_HEAP_FIRST);
    for (int steps = 0; steps < WALK_LIMIT; ++steps) {
        const u16 h = header(block);
        if (h == CRT_HEAP_END_MARKER) break;
        if (is_free(h)) {
            const u16 s = static_cast<u16>(h - 1);
            if (s > largest) largest = s;
            total = static_cast<u16>(total + s);
            if (size != 0xFFFF) {
                if (divisor == 0)
                    crt_divide_trap(); // sizes FFFEh and FFFDh: divide error
                else
                    fits = static_cast<u16>(fits + s / divisor);
            }
        }
        bool passes = false;
        block = next_of(block, h, &passes);
        if (passes) break;
    }
    cpu.CX = largest;
    cpu.DX = total;
    cpu.DI = cpu.AX = fits;
    cpu.SI = static_cast<u16>(heap_field(CRT_HEAP_MARKER) + 2);
}

u16 crt_memmax() {
    const u16 saved_si = cpu.SI, saved_di = cpu.DI;
    cpu.AX = 0xFFFF;
    call_crt_heap_free_total();
    const u16 largest = cpu.CX, total = cpu.DX;
    const u16 block_end = heap_field(CRT_HEAP_BLOCK_END), heap_end = heap_field(CRT_HEAP_END);
    u16 room = 0;
    // A heap end of 0 stands for 10000h: the heap fills its block and there is no room left
    // (taken as offset 0, it would report almost 64 KB).
    if (heap_end != 0 && block_end > heap_end && static_cast<u16>(block_end - heap_end - 1) > 0) {
        room = static_cast<u16>(block_end - heap_end - 1);
        // The room already gives up 2 bytes for a new header. A free last block would absorb the
        // gain without one, so those 2 return along with its data: 0FFEh + 28h + 2 = 1028h.
        call_crt_heap_last_block();
        const u16 lh = header(cpu.DI);
        if (cpu.DI != heap_field(CRT_HEAP_MARKER) && is_free(lh))
            room = static_cast<u16>(room + (lh - 1) + 2);
    }
    cpu.AX = largest > room ? largest : room;
    cpu.BX = CRT_HEAP;
    cpu.CX = largest;
    cpu.DX = total;
    cpu.SI = saved_si;
    cpu.DI = saved_di;
    return cpu.AX;
}

void crt_malloc_or_exit() {
    const u16 size = cpu.AX, error = cpu.CX, saved_bx = cpu.BX, saved_es = cpu.ES;
    const u16 step = heap_field(CRT_GROWTH_STEP);
    // The step of 1024 applies to this allocation alone; the old value goes back before the result
    // is tested, so the failure path has it too.
    ds_write16(CRT_GROWTH_STEP, 1024);
    const u16 p = call_crt_nmalloc(size);
    ds_write16(CRT_GROWTH_STEP, step);
    if (p == 0) {
        cpu.AX = error;
        cpu.BX = size;
        crt_fatal_error();
        return;
    }
    cpu.AX = p;
    cpu.CX = error;
    cpu.DX = cpu.DS;
    cpu.BX = saved_bx;
    cpu.ES = saved_es;
}
