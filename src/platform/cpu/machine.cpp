// Machine state: registers, lazy flags and the memory accessors that need a body.
#include "machine.h"

#include <cstring>

// Holds the emulated machine's global state and turns recorded arithmetic into a FLAGS word on
// demand. The flag setters only note a kind, operands and result; cpu_flags derives the bits when
// somebody asks, so most results are overwritten without their flags being worked out. The block
// and string routines translate segment:offset into an index into dos_memory. Several use the
// host's library calls while a range stays inside its segment and fall back to single bytes, with
// 16-bit offsets, once it would wrap.
register_file cpu;
u8 dos_memory[DOS_MEMORY_SIZE];
call_trail_state call_trail = {0, {}, -1};

namespace {

bool is_word_kind(u8 kind) {
    return (kind & 1) != 0;
}

// Even parity of the low 8 bits.
u16 parity_flag(u32 result) {
    // Each fold XORs the upper half of the remaining bits into the lower, leaving the parity of
    // all eight in bit 0. Result 3 has two ones and folds to 2, whose bit 0 is clear, so PF is
    // set.
    u8 b = static_cast<u8>(result);
    b ^= static_cast<u8>(b >> 4);
    b ^= static_cast<u8>(b >> 2);
    b ^= static_cast<u8>(b >> 1);
    return (b & 1) ? 0 : FLAG_PF;
}

} // namespace

u16 cpu_flags() {
    const lazy_flags &f = cpu.flags;
    const u16 if_df = static_cast<u16>((f.IF ? FLAG_IF : 0) | (f.DF ? FLAG_DF : 0));
    if (f.kind == FLAGS_EXPLICIT) {
        const u16 w = f.flags_word;
        // IF and DF come from their own bytes, so their bits in the stored word are ignored. Bit 1
        // always reads as 1, and bits 3, 5 and 15 as 0.
        return static_cast<u16>((w & 0x55) | (w & 0x80) | (w & 0x7100) | (w & FLAG_OF) | if_df | 2);
    }
    const bool word = is_word_kind(f.kind);
    const u32 sign = word ? 0x8000 : 0x80;
    const u32 mask = word ? 0xFFFF : 0xFF;
    const u32 carry_bit = word ? 0x10000 : 0x100;
    const u32 r = f.result;
    const u32 a = f.operand1;
    const u32 b = f.operand2;
    u16 cf = 0, af = 0, of = 0;
    switch (f.kind) {
    case FLAGS_ADD8:
    case FLAGS_ADD16:
        cf = (r & carry_bit) ? 1 : 0;
        af = ((a ^ b ^ r) & 0x10) ? 1 : 0;
        // Overflow means the result's sign differs from both operands: 7Fh + 01h = 80h sets it.
        of = (((r ^ a) & (r ^ b)) & sign) ? 1 : 0;
        break;
    case FLAGS_SUB8:
    case FLAGS_SUB16:
        // A borrow runs through the upper bits of the 32-bit difference: 00h - 01h gives
        // FFFFFFFFh, so bit 8 is set.
        cf = (r & carry_bit) ? 1 : 0;
        af = ((a ^ b ^ r) & 0x10) ? 1 : 0;
        // Only operands of unlike sign can overflow here: 80h - 01h = 7Fh does.
        of = (((a ^ b) & (a ^ r)) & sign) ? 1 : 0;
        break;
    case FLAGS_LOGIC8:
    case FLAGS_LOGIC16: break;
    case FLAGS_INC8:
    case FLAGS_INC16:
        cf = f.CF;
        // The low nibble becomes 0 only by carrying out of it, as in 0Fh to 10h.
        af = ((r & 0xF) == 0) ? 1 : 0;
        of = ((r & mask) == sign) ? 1 : 0;
        break;
    case FLAGS_DEC8:
    case FLAGS_DEC16:
        cf = f.CF;
        af = ((r & 0xF) == 0xF) ? 1 : 0;
        // The one overflowing decrement is 80h to 7Fh, or 8000h to 7FFFh for words.
        of = ((r & mask) == sign - 1) ? 1 : 0;
        break;
    default: // 10, 11 and anything out of range: stored CF and OF
        cf = f.CF ? 1 : 0;
        of = f.OF ? 1 : 0;
        break;
    }
    u16 flags = static_cast<u16>(cf | 2 | parity_flag(r) | (af ? FLAG_AF : 0));
    if ((r & mask) == 0) flags |= FLAG_ZF;
    if (r & sign) flags |= FLAG_SF;
    if (of) flags |= FLAG_OF;
    return static_cast<u16>(flags | if_df);
}

void cpu_set_carry(int flag) {
    // Must be read before flags_set_word, which replaces the kind the other flags are derived
    // from.
    const u16 w = cpu_flags();
    flags_set_word(static_cast<u16>((w & ~FLAG_CF) | (flag ? FLAG_CF : 0)));
}

void flags_set(flag_kind kind, u32 operand1, u32 operand2, u32 result) {
    if (kind == FLAGS_INC8 || kind == FLAGS_INC16 || kind == FLAGS_DEC8 || kind == FLAGS_DEC16) {
        // INC and DEC keep the carry: fix the current CF before the kind changes.
        cpu.flags.CF = static_cast<u8>(cpu_flags() & FLAG_CF);
    }
    cpu.flags.kind = kind;
    cpu.flags.operand1 = operand1;
    cpu.flags.operand2 = operand2;
    cpu.flags.result = result;
}

// The operands keep their old values, which is harmless because cpu_flags takes nothing from them
// for these kinds.
void flags_set_stored(flag_kind kind, int cf, int of, u32 result) {
    cpu.flags.kind = kind;
    cpu.flags.CF = cf ? 1 : 0;
    cpu.flags.OF = of ? 1 : 0;
    cpu.flags.result = result;
}

void flags_set_compare8(u8 a, u8 b) {
    flags_set(FLAGS_SUB8, a, b, static_cast<u32>(a) - b);
}

void flags_set_compare16(u16 a, u16 b) {
    flags_set(FLAGS_SUB16, a, b, static_cast<u32>(a) - b);
}

// Memory, the call trail and whole_program_x86 keep their contents.
void cpu_reset_registers() {
    cpu.AX = cpu.BX = cpu.CX = cpu.DX = 0;
    cpu.SI = cpu.DI = cpu.BP = cpu.SP = 0;
    cpu.SS = 0;
    std::memset(&cpu.flags, 0, sizeof cpu.flags);
    cpu.DS = cpu.ES = 0x0100;
    flags_set_word(0x0202);
    cpu.irq_countdown = 2000;
}

void mem_copy(u16 dst_seg, u16 dst_off, u16 src_seg, u16 src_off, u32 count) {
    const u32 dst = mem_linear(dst_seg, dst_off);
    const u32 src = mem_linear(src_seg, src_off);
    const bool no_wrap = dst_off + count <= 0x10000 && src_off + count <= 0x10000;
    // Comparing linear addresses catches overlap between different segments too. A destination
    // inside the source must take the loop: copying 3 bytes of 1 2 3 one place up has to give 1 1
    // 1 1, where memmove would give 1 1 2 3.
    if (no_wrap && (dst <= src || dst >= src + count)) {
        std::memmove(dos_memory + dst, dos_memory + src, count);
        return;
    }
    for (u32 i = 0; i < count; ++i) {
        mem_write8(dst_seg, static_cast<u16>(dst_off + i),
                   mem_read8(src_seg, static_cast<u16>(src_off + i)));
    }
}

void mem_fill(u16 seg, u16 off, u8 value, u32 count) {
    if (off + count <= 0x10000) {
        std::memset(dos_memory + mem_linear(seg, off), value, count);
        return;
    }
    for (u32 i = 0; i < count; ++i) mem_write8(seg, static_cast<u16>(off + i), value);
}

void mem_far_strcpy(far_pointer dst, far_pointer src) {
    u16 d = far_offset(dst), s = far_offset(src);
    // The bound ends the copy after one full segment when the source has no NUL; the destination
    // then gets none either.
    for (u32 i = 0; i < 0x10000; ++i) {
        const u8 c = mem_read8(far_segment(src), s++);
        mem_write8(far_segment(dst), d++, c);
        if (c == 0) break;
    }
}

u32 mem_strlen(u16 seg, u16 off) {
    // Up to the end of the segment, then from its start (the offset wraps).
    const u32 first = 0x10000u - off;
    const u8 *start = dos_memory + mem_linear(seg, off);
    if (const void *nul = std::memchr(start, 0, first))
        return static_cast<u32>(static_cast<const u8 *>(nul) - start);
    if (off == 0) return 0x10000;
    const u8 *base = dos_memory + mem_linear(seg, 0);
    // Searches only the bytes before off, the rest being done. With off FFFEh and the NUL at 0003h
    // the length is 2 + 3 = 5.
    if (const void *nul = std::memchr(base, 0, off))
        return first + static_cast<u32>(static_cast<const u8 *>(nul) - base);
    return 0x10000;
}

void mem_read_block(u16 seg, u16 off, void *dst, u32 count) {
    if (count == 0) return; // an empty host buffer may have no address at all
    u8 *out = static_cast<u8 *>(dst);
    if (off + count <= 0x10000) {
        std::memcpy(out, dos_memory + mem_linear(seg, off), count);
        return;
    }
    for (u32 i = 0; i < count; ++i) out[i] = mem_read8(seg, static_cast<u16>(off + i));
}

void mem_write_block(u16 seg, u16 off, const void *src, u32 count) {
    if (count == 0) return; // an empty host buffer may have no address at all
    const u8 *in = static_cast<const u8 *>(src);
    if (off + count <= 0x10000) {
        std::memcpy(dos_memory + mem_linear(seg, off), in, count);
        return;
    }
    for (u32 i = 0; i < count; ++i) mem_write8(seg, static_cast<u16>(off + i), in[i]);
}

void mem_read_string(u16 seg, u16 off, char *dst, std::size_t size) {
    if (size == 0) return;
    std::size_t i = 0;
    // Keeps the last byte free for the NUL: a size of 4 takes at most 3 characters.
    for (; i + 1 < size; ++i) {
        const u8 c = mem_read8(seg, static_cast<u16>(off + i));
        if (c == 0) break;
        dst[i] = static_cast<char>(c);
    }
    dst[i] = '\0';
}
