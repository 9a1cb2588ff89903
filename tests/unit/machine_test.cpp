// Machine state: the lazy FLAGS computation, far pointers and memory wrap.
#include "machine.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// One recorded operation and the FLAGS word it must read back as. The setup only notes the
// operation; the bits are worked out when the test calls cpu_flags.
struct flag_case {
    const char *name;
    void (*setup)();
    u16 expected; // FLAGS with IF and DF clear
    u16 mask;     // the bits the case checks
};

// The six flags that arithmetic sets. Cases with this mask leave IF, DF and the fixed bits
// unchecked.
constexpr u16 ARITH = FLAG_CF | FLAG_PF | FLAG_AF | FLAG_ZF | FLAG_SF | FLAG_OF;

// Wipes the whole record, the kind of the last operation included, so that no case inherits a
// carry from the one before it.
void clear_flags() {
    std::memset(&cpu.flags, 0, sizeof cpu.flags);
}

// The arguments of flags_set are the kind, both operands and the result. An addition passes its
// result uncut: 0x01 + 0xFF is given as 0x100, whose bit 8 is the carry, while the low byte 0 sets
// ZF and PF. With AF and the fixed bit 1 that makes 0x0057.
const flag_case flag_cases[] = {
    {"add al,ffh with al=01h", [] { flags_set(FLAGS_ADD8, 0x01, 0xFF, 0x100); }, 0x0057, 0xFFFF},
    {"inc keeps a carry",
     [] {
         flags_set(FLAGS_ADD8, 0x01, 0xFF, 0x100);
         // INC leaves CF alone, so the carry of the pending addition has to be taken over before
         // this operation replaces it. PF is set because 0x11 has two bits set.
         flags_set(FLAGS_INC8, 0x10, 1, 0x11);
     },
     FLAG_CF | FLAG_PF, ARITH},
    {"inc 7fh gives 80h with OF and AF", [] { flags_set(FLAGS_INC8, 0x7F, 1, 0x80); },
     FLAG_OF | FLAG_AF | FLAG_SF, ARITH},
    {"dec 80h gives 7fh with OF and AF", [] { flags_set(FLAGS_DEC8, 0x80, 1, 0x7F); },
     FLAG_OF | FLAG_AF, ARITH},
    {"dec 81h gives 80h, OF and AF clear", [] { flags_set(FLAGS_DEC8, 0x81, 1, 0x80); }, FLAG_SF,
     ARITH},
    {"word dec 8000h", [] { flags_set(FLAGS_DEC16, 0x8000, 1, 0x7FFF); },
     FLAG_OF | FLAG_AF | FLAG_PF, ARITH},
    {"sub with borrow", [] { flags_set_compare8(0x10, 0x20); }, FLAG_CF | FLAG_SF | FLAG_PF,
     ARITH}, // F0h has even parity
    {"word compare equal", [] { flags_set_compare16(0x1234, 0x1234); }, FLAG_ZF | FLAG_PF, ARITH},
    {"sub overflow 80h-01h", [] { flags_set_compare8(0x80, 0x01); }, FLAG_OF | FLAG_AF, ARITH},
    {"logic clears CF AF OF", [] { flags_set(FLAGS_LOGIC16, 0, 0, 0x8001); }, FLAG_SF, ARITH},
    {"stored CF and OF", [] { flags_set_stored(FLAGS_STORED16, 1, 1, 0x0003); },
     FLAG_CF | FLAG_OF | FLAG_PF, ARITH},
    {"explicit FFFFh with IF and DF bytes 0",
     [] {
         flags_set_word(0xFFFF);
         // IF and DF are kept in fields of their own, so clearing them after the word is set
         // changes what is read. Bits 3, 5 and 15 read as 0 although 0xFFFF was written, which
         // leaves 0x79D7.
         cpu.flags.IF = 0;
         cpu.flags.DF = 0;
     },
     0x79D7, 0xFFFF},
    {"explicit 0 reads bit 1", [] { flags_set_word(0); }, 0x0002, 0xFFFF},
};

TEST(MachineFlags, TableOfCases) {
    for (const flag_case &c : flag_cases) {
        clear_flags();
        c.setup();
        EXPECT_EQ(cpu_flags() & c.mask, c.expected & c.mask) << c.name;
        // Bit 1 of FLAGS reads as 1 whatever the operation, also where the mask above leaves it
        // out.
        EXPECT_TRUE(cpu_flags() & 2) << c.name;
    }
}

TEST(MachineFlags, SetCarryKeepsTheComparison) {
    clear_flags();
    cpu.flags.IF = 1;
    flags_set_compare8(0x80, 0x01); // OF, AF set; ZF, SF clear
    const u16 before = cpu_flags();
    cpu_set_carry(1);
    EXPECT_EQ(cpu_flags(), before | FLAG_CF);
    // Changing the carry alone first turns the pending comparison into a plain FLAGS word; the
    // operands could no longer describe the result. The other flags and IF must survive that
    // change.
    EXPECT_EQ(cpu.flags.kind, FLAGS_EXPLICIT);
    EXPECT_EQ(cpu.flags.IF, 1);
    cpu_set_carry(0);
    EXPECT_EQ(cpu_flags(), before & ~FLAG_CF);
}

TEST(MachineFlags, ExplicitWordSetsDirectionAndInterrupt) {
    clear_flags();
    flags_set_word(FLAG_DF | FLAG_IF | FLAG_CF);
    EXPECT_EQ(cpu.flags.DF, 1);
    EXPECT_EQ(cpu.flags.IF, 1);
    EXPECT_EQ(cpu_flags(), FLAG_DF | FLAG_IF | FLAG_CF | 2);
}

TEST(MachineMemory, FarPointerPacking) {
    const far_pointer p = far_make(0x1C6A, 0x0100);
    // The value holds the offset in its high word and the segment in its low word, the reverse of
    // the usual packing.
    EXPECT_EQ(p, 0x01001C6Au);
    mem_write_far(0x2000, 0x10, p);
    // In memory the offset comes first, then the segment, each low byte first. A plain 32-bit
    // write of the value would store 6A 1C 00 01 instead, so far pointers need mem_read_far and
    // mem_write_far.
    EXPECT_EQ(dos_memory[0x20010], 0x00);
    EXPECT_EQ(dos_memory[0x20011], 0x01);
    EXPECT_EQ(dos_memory[0x20012], 0x6A);
    EXPECT_EQ(dos_memory[0x20013], 0x1C);
    EXPECT_EQ(mem_read_far(0x2000, 0x10), p);
    EXPECT_EQ(far_segment(p), 0x1C6A);
    EXPECT_EQ(far_offset(p), 0x0100);
}

TEST(MachineMemory, AddressesWrapWithinTheSegment) {
    // 0xFFFF0 + 0xFFFF runs past 1 MB and is not folded back to address 0, so dos_memory has to
    // reach at least this byte.
    EXPECT_EQ(mem_linear(0xFFFF, 0xFFFF), 0x10FFEFu);
    mem_write8(0xFFFF, 0xFFFF, 0x5A);
    EXPECT_EQ(dos_memory[0x10FFEF], 0x5A);
    // A word at offset FFFFh takes its high byte from offset 0 of the same segment.
    mem_write16(0x3000, 0xFFFF, 0xBEEF);
    EXPECT_EQ(dos_memory[0x3FFFF], 0xEF);
    EXPECT_EQ(dos_memory[0x30000], 0xBE);
    EXPECT_EQ(mem_read16(0x3000, 0xFFFF), 0xBEEF);
    // Offset FFFFh plus 2 addresses segment x 16 + 1.
    EXPECT_EQ(mem_linear(0x3000, static_cast<u16>(0xFFFF + 2)), 0x30001u);
}

// Words and doublewords near the end of a segment, and at the top of the memory, read and
// write the same bytes as four single-byte accesses would (low byte first, wrapping at FFFFh).
TEST(MachineMemory, WordsAndDoublewordsMatchTheirBytes) {
    struct place {
        u16 seg, off;
    };
    // 0xFFFC is the last offset where a doubleword fits without wrapping. From 0xFFFD to 0xFFFF
    // its bytes continue at offset 0, and at 0xFFFF a word is split as well.
    for (const place p : {place{0x3000, 0x0000}, place{0x3000, 0x1235}, place{0x3000, 0xFFFB},
                          place{0x3000, 0xFFFC}, place{0x3000, 0xFFFD}, place{0x3000, 0xFFFE},
                          place{0x3000, 0xFFFF}, place{0xFFFF, 0xFFFC}, place{0xFFFF, 0xFFFF}}) {
        SCOPED_TRACE(testing::Message() << std::hex << p.seg << ":" << p.off);
        // The cast cuts the offset to 16 bits before the address is formed, so byte 1 at 0xFFFF is
        // offset 0 of the same segment.
        auto at = [&](int i) { return mem_linear(p.seg, static_cast<u16>(p.off + i)); };
        for (int i = 0; i < 4; ++i) dos_memory[at(i)] = static_cast<u8>(0x11 * (i + 1));
        EXPECT_EQ(mem_read16(p.seg, p.off), 0x2211);
        EXPECT_EQ(mem_read32(p.seg, p.off), 0x44332211u);
        mem_write32(p.seg, p.off, 0xA1B2C3D4u);
        EXPECT_EQ(dos_memory[at(0)], 0xD4);
        EXPECT_EQ(dos_memory[at(1)], 0xC3);
        EXPECT_EQ(dos_memory[at(2)], 0xB2);
        EXPECT_EQ(dos_memory[at(3)], 0xA1);
        mem_write16(p.seg, p.off, 0x5566);
        EXPECT_EQ(dos_memory[at(0)], 0x66);
        // The word write must stop after two bytes: 0xB2 is left from the doubleword before it.
        EXPECT_EQ(dos_memory[at(1)], 0x55);
        EXPECT_EQ(dos_memory[at(2)], 0xB2);
    }
}

TEST(MachineMemory, BlockOperationsWrap) {
    // The bytes on either side of the four filled keep what they held.
    dos_memory[0x4FFFD] = 0x22;
    dos_memory[0x40002] = 0x00;
    // Four bytes from 0xFFFE cover offsets 0xFFFE, 0xFFFF, 0 and 1.
    mem_fill(0x4000, 0xFFFE, 0x11, 4);
    EXPECT_EQ(dos_memory[0x4FFFD], 0x22);
    EXPECT_EQ(dos_memory[0x4FFFE], 0x11);
    EXPECT_EQ(dos_memory[0x4FFFF], 0x11);
    EXPECT_EQ(dos_memory[0x40000], 0x11);
    EXPECT_EQ(dos_memory[0x40001], 0x11);
    EXPECT_EQ(dos_memory[0x40002], 0x00);

    const char text[] = "norvast";
    // The eight bytes, NUL included, straddle the wrap: "norv" ends the segment and "ast" starts
    // it again at offset 0. The copy and the length below must both follow them there.
    mem_write_block(0x5000, 0xFFFC, text, sizeof text);
    mem_far_strcpy(far_make(0x6000, 0x10), far_make(0x5000, 0xFFFC));
    char back[16];
    mem_read_string(0x6000, 0x10, back, sizeof back);
    EXPECT_STREQ(back, "norvast");
    EXPECT_EQ(mem_strlen(0x5000, 0xFFFC), 7u);
    // A segment without a NUL: the whole 64 KB, from any start; one NUL anywhere ends it.
    mem_fill(0x8000, 0, 'x', 0x10000);
    // The full length needs 17 bits; held in a u16 it would read as 0.
    EXPECT_EQ(mem_strlen(0x8000, 0), 0x10000u);
    EXPECT_EQ(mem_strlen(0x8000, 0x1234), 0x10000u);
    mem_write8(0x8000, 0x1233, 0);
    // The NUL lies just before the start, so the scan wraps and passes every other byte of the
    // segment first.
    EXPECT_EQ(mem_strlen(0x8000, 0x1234), 0xFFFFu);
    EXPECT_EQ(mem_strlen(0x8000, 0x1233), 0u);
    EXPECT_EQ(mem_strlen(0x8000, 0), 0x1233u);
    mem_write8(0x8000, 0xFFFF, 0);
    EXPECT_EQ(mem_strlen(0x8000, 0xFFF0), 15u);
    // The new NUL at 0xFFFF now ends the scan before it wraps: 0xFFFF - 0x1234 = 0xEDCB.
    EXPECT_EQ(mem_strlen(0x8000, 0x1234), 0xEDCBu);

    // An overlapping forward copy repeats the source as REP MOVSB does.
    mem_fill(0x7000, 0, 0, 8);
    mem_write8(0x7000, 0, 0xAB);
    // Each byte written is the source of the next one, so the single 0xAB spreads over all eight.
    // A copy that allowed for the overlap, as memmove does, would leave it only at offsets 0 and
    // 1.
    mem_copy(0x7000, 1, 0x7000, 0, 7);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(mem_read8(0x7000, static_cast<u16>(i)), 0xAB) << i;
}

TEST(MachineRegisters, ResetAndStack) {
    cpu.AX = 0x1234;
    cpu_reset_registers();
    EXPECT_EQ(cpu.AX, 0);
    EXPECT_EQ(cpu.DS, 0x0100);
    EXPECT_EQ(cpu.ES, 0x0100);
    // Interrupts are enabled after a reset: IF (0x200) plus the fixed bit 1.
    EXPECT_EQ(cpu_flags(), 0x0202);
    EXPECT_EQ(cpu.irq_countdown, 2000);
    cpu.SS = 0x8000;
    cpu.SP = 0x0100;
    cpu_push16(0xCAFE);
    // The stack grows downwards by two bytes a word. Index 0 of cpu_stack16 then reads the word on
    // top without removing it, so the pop still finds it.
    EXPECT_EQ(cpu.SP, 0x00FE);
    EXPECT_EQ(cpu_stack16(0), 0xCAFE);
    EXPECT_EQ(cpu_pop16(), 0xCAFE);
    // Each half must leave the other as it is; AX reads 0x1234 only if setting AL keeps the 0x12
    // above it.
    cpu_set_ah(0x12);
    cpu_set_al(0x34);
    EXPECT_EQ(cpu.AX, 0x1234);
}

} // namespace
