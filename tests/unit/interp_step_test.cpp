// One instruction at a time: registers and flags before, one step, registers and flags after.
#include "interp_fixture.h"

using namespace interp_test;

namespace {

// The fields go ax, bx, cx, dx, not in the processor's own encoding order ax, cx, dx, bx. A row's
// {0, 0x0080, 0x0001, 0} therefore means BX = 80h and CX = 1.
struct regs {
    u16 ax, bx, cx, dx;
};

// A row has no fields for SP, BP, SI, DI, the segments or memory, and the table test does not
// compare them. Instructions that change those need a test of their own further down.
struct step_case {
    const char *name;
    std::vector<u8> code;
    regs in;
    u16 flags_in; // explicit FLAGS before the step
    regs out;
    u16 flags_out; // expected FLAGS under flags_mask
    // The test masks the actual FLAGS but not flags_out, so a bit set in flags_out and missing
    // here can never match. Zero, with flags_out zero, leaves the flags unchecked, as in the mov
    // and idiv rows.
    u16 flags_mask;
};

// P follows the low byte alone: 7FFFh + 1 = 8000h sets it, because 00h has an even number of one
// bits, while 0 - 1 - 1 = FFFEh leaves it clear, because FEh has seven.
constexpr u16 C = FLAG_CF, P = FLAG_PF, A = FLAG_AF, Z = FLAG_ZF, S = FLAG_SF, O = FLAG_OF;
// MUL and IMUL set these two together when the upper half of the product matters: 80h * 2 = 100h
// needs AH and sets both, 0100h * 2 = 0200h fits AX and clears both.
constexpr u16 CO = FLAG_CF | FLAG_OF;

// Shift counts are taken modulo 32 first: 33 shifts once, and 32 becomes 0, which leaves value and
// flags alone. RCL and RCR then turn through the carry, so a byte has 9 positions and a word 17: a
// byte turned by 9 is back where it was, and a word turned by 18 has moved by 1. The decimal rows
// follow the nibbles: DAA of 9Ah adds 6 for the low digit and 60h for the high one, 9Ah + 66h =
// 100h, leaving AL = 0 with carry.
const step_case step_cases[] = {
    // ALU
    {"add al,ffh with al=01h",
     {0x04, 0xFF},
     {0x0001, 0, 0, 0},
     0,
     {0x0000, 0, 0, 0},
     C | Z | A | P,
     ARITH},
    {"add ax,bx overflow",
     {0x01, 0xD8},
     {0x7FFF, 1, 0, 0},
     0,
     {0x8000, 1, 0, 0},
     O | S | A | P,
     ARITH},
    {"adc al,0 with carry",
     {0x14, 0x00},
     {0x00FF, 0, 0, 0},
     C,
     {0x0000, 0, 0, 0},
     C | Z | A | P,
     ARITH},
    {"sbb ax,1 with carry",
     {0x1D, 0x01, 0x00},
     {0x0000, 0, 0, 0},
     C,
     {0xFFFE, 0, 0, 0},
     C | S | A,
     ARITH},
    {"sub bl,cl overflow",
     {0x28, 0xCB},
     {0, 0x0080, 0x0001, 0},
     0,
     {0, 0x007F, 0x0001, 0},
     O | A,
     ARITH},
    {"cmp ax,bx borrow, ax kept",
     {0x39, 0xD8},
     {1, 2, 0, 0},
     0,
     {1, 2, 0, 0},
     C | S | A | P,
     ARITH},
    {"and al,0fh clears carry",
     {0x24, 0x0F},
     {0x00F3, 0, 0, 0},
     C | O,
     {0x0003, 0, 0, 0},
     P,
     ARITH},
    {"or al,80h", {0x0C, 0x80}, {0, 0, 0, 0}, 0, {0x0080, 0, 0, 0}, S, ARITH},
    {"xor ax,ax", {0x31, 0xC0}, {0x1234, 0, 0, 0}, C, {0, 0, 0, 0}, Z | P, ARITH},
    {"83 add ax,-1 sign-extends", {0x83, 0xC0, 0xFF}, {5, 0, 0, 0}, 0, {4, 0, 0, 0}, C | A, ARITH},
    {"82 acts as 80 (cmp bl,5)", {0x82, 0xFB, 0x05}, {0, 5, 0, 0}, 0, {0, 5, 0, 0}, Z | P, ARITH},
    {"adc ax,bx word carry",
     {0x11, 0xD8},
     {0xFFFF, 0, 0, 0},
     C,
     {0, 0, 0, 0},
     C | Z | A | P,
     ARITH},
    {"sbb cl,dl no borrow",
     {0x18, 0xD1},
     {0, 0, 0x0005, 0x0002},
     0,
     {0, 0, 0x0003, 0x0002},
     P,
     ARITH},
    // INC, DEC, NEG, NOT, TEST
    {"inc ax keeps carry",
     {0x40},
     {0x7FFF, 0, 0, 0},
     C,
     {0x8000, 0, 0, 0},
     C | O | S | A | P,
     ARITH},
    {"dec cx to zero", {0x49}, {0, 0, 1, 0}, 0, {0, 0, 0, 0}, Z | P, ARITH},
    {"inc bl wraps, carry kept clear",
     {0xFE, 0xC3},
     {0, 0x00FF, 0, 0},
     0,
     {0, 0, 0, 0},
     Z | A | P,
     ARITH},
    {"dec byte 80h", {0xFE, 0xCB}, {0, 0x0080, 0, 0}, C, {0, 0x007F, 0, 0}, C | O | A, ARITH},
    {"neg ax", {0xF7, 0xD8}, {1, 0, 0, 0}, 0, {0xFFFF, 0, 0, 0}, C | S | A | P, ARITH},
    {"neg al of 0", {0xF6, 0xD8}, {0, 0, 0, 0}, C, {0, 0, 0, 0}, Z | P, ARITH},
    {"not al keeps flags", {0xF6, 0xD0}, {0x00F0, 0, 0, 0}, C | O, {0x000F, 0, 0, 0}, C | O, ARITH},
    {"test al,80h", {0xA8, 0x80}, {0x0080, 0, 0, 0}, C, {0x0080, 0, 0, 0}, S, ARITH},
    {"f6 /1 acts as test", {0xF6, 0xC8, 0x01}, {0x0001, 0, 0, 0}, Z, {0x0001, 0, 0, 0}, 0, ARITH},
    {"test bx,ax word",
     {0x85, 0xC3},
     {0x8000, 0x8001, 0, 0},
     0,
     {0x8000, 0x8001, 0, 0},
     S | P,
     ARITH},
    // MUL, IMUL, DIV, IDIV
    {"mul bl high half", {0xF6, 0xE3}, {0x0080, 2, 0, 0}, 0, {0x0100, 2, 0, 0}, CO | Z | P, ARITH},
    {"mul bx fits", {0xF7, 0xE3}, {0x0100, 2, 0, 0x1234}, CO, {0x0200, 2, 0, 0}, P, CO | Z | P},
    {"imul ax by itself", {0xF7, 0xE8}, {0x0100, 0, 0, 0}, 0, {0x0000, 0, 0, 0x0001}, CO, CO},
    {"imul byte -1 x 2", {0xF6, 0xEB}, {0x00FF, 2, 0, 0}, CO, {0xFFFE, 2, 0, 0}, 0, CO},
    {"imul byte overflow", {0xF6, 0xEB}, {0x0040, 2, 0, 0}, 0, {0x0080, 2, 0, 0}, CO, CO},
    {"imul ax,bx,-2 (6b)", {0x6B, 0xC3, 0xFE}, {0, 3, 0, 0}, CO, {0xFFFA, 3, 0, 0}, 0, CO},
    {"imul cx,dx,1000h (69) overflow",
     {0x69, 0xCA, 0x00, 0x10},
     {0, 0, 0x55, 0x10},
     0,
     {0, 0, 0, 0x10},
     CO,
     CO},
    {"div bl", {0xF6, 0xF3}, {7, 2, 0, 0}, C, {0x0103, 2, 0, 0}, C, ARITH},
    {"div bx", {0xF7, 0xF3}, {0x0005, 0x0100, 0, 0x0001}, 0, {0x0100, 0x0100, 0, 0x0005}, 0, ARITH},
    {"idiv bx rounds to zero",
     {0xF7, 0xFB},
     {0xFFF9, 2, 0, 0xFFFF},
     0,
     {0xFFFD, 2, 0, 0xFFFF},
     0,
     0},
    {"idiv bl remainder sign", {0xF6, 0xFB}, {0xFFF9, 2, 0, 0}, 0, {0xFFFD, 2, 0, 0}, 0, 0},
    // decimal adjusts
    {"aaa with al=fah", {0x37}, {0x01FA, 0, 0, 0}, 0, {0x0300, 0, 0, 0}, C | A, C | A},
    {"aaa without adjust", {0x37}, {0x0105, 0, 0, 0}, C, {0x0105, 0, 0, 0}, 0, C | A},
    {"aas with af", {0x3F}, {0x0200, 0, 0, 0}, A, {0x000A, 0, 0, 0}, C | A, C | A},
    {"daa low nibble", {0x27}, {0x003C, 0, 0, 0}, 0, {0x0042, 0, 0, 0}, A | P, ARITH},
    {"daa both", {0x27}, {0x009A, 0, 0, 0}, O, {0x0000, 0, 0, 0}, C | A | Z | P, ARITH},
    {"das with af", {0x2F}, {0x000F, 0, 0, 0}, A, {0x0009, 0, 0, 0}, A | P, ARITH},
    // The low-nibble step's borrow sets CF on the 80286 (a hardware-captured case).
    {"das of 00h with af borrows",
     {0x2F},
     {0x0000, 0, 0, 0},
     A,
     {0x00FA, 0, 0, 0},
     C | A | S | P,
     ARITH},
    {"das of 04h with af borrows",
     {0x2F},
     {0x0004, 0, 0, 0},
     A,
     {0x00FE, 0, 0, 0},
     C | A | S,
     ARITH},
    {"aam 10", {0xD4, 0x0A}, {0x003F, 0, 0, 0}, C, {0x0603, 0, 0, 0}, P, ARITH},
    {"aad 10", {0xD5, 0x0A}, {0x0603, 0, 0, 0}, 0, {0x003F, 0, 0, 0}, P, ARITH},
    // conversions, SALC, flag instructions
    {"salc with carry", {0xD6}, {0x1234, 0, 0, 0}, C, {0x12FF, 0, 0, 0}, C, ARITH},
    {"salc without carry", {0xD6}, {0x12FF, 0, 0, 0}, 0, {0x1200, 0, 0, 0}, 0, ARITH},
    {"cbw", {0x98}, {0x0080, 0, 0, 0}, 0, {0xFF80, 0, 0, 0}, 0, 0},
    {"cwd", {0x99}, {0x8000, 0, 0, 0}, 0, {0x8000, 0, 0, 0xFFFF}, 0, 0},
    {"stc keeps zf", {0xF9}, {0, 0, 0, 0}, Z, {0, 0, 0, 0}, C | Z, ARITH},
    {"clc", {0xF8}, {0, 0, 0, 0}, C | S, {0, 0, 0, 0}, S, ARITH},
    {"cmc", {0xF5}, {0, 0, 0, 0}, C | O, {0, 0, 0, 0}, O, ARITH},
    {"sahf", {0x9E}, {0xD5FF, 0, 0, 0}, O, {0xD5FF, 0, 0, 0}, S | Z | A | P | C | O, ARITH},
    {"lahf", {0x9F}, {0, 0, 0, 0}, S | Z | C, {0xC300, 0, 0, 0}, S | Z | C, ARITH},
    {"xchg ax,bx", {0x93}, {1, 2, 0, 0}, 0, {2, 1, 0, 0}, 0, 0},
    {"mov ax,imm", {0xB8, 0x34, 0x12}, {0, 0, 0, 0}, 0, {0x1234, 0, 0, 0}, 0, 0},
    {"mov ah,imm", {0xB4, 0x56}, {0x0012, 0, 0, 0}, 0, {0x5612, 0, 0, 0}, 0, 0},
    {"mov bh,cl", {0x88, 0xCF}, {0, 0x0011, 0x0022, 0}, 0, {0, 0x2211, 0x0022, 0}, 0, 0},
    {"wait is a no-op", {0x9B}, {1, 2, 3, 4}, C, {1, 2, 3, 4}, C, ARITH},
    {"lock prefix skipped", {0xF0, 0x40}, {1, 0, 0, 0}, 0, {2, 0, 0, 0}, 0, Z},
    // shifts and rotates
    {"shl 81h by 1", {0xD0, 0xE0}, {0x0081, 0, 0, 0}, 0, {0x0002, 0, 0, 0}, C | O, C | O | Z},
    {"shr 81h by 1", {0xD0, 0xE8}, {0x0081, 0, 0, 0}, 0, {0x0040, 0, 0, 0}, C | O, C | O | Z},
    {"sal (/6) as shl", {0xD0, 0xF0}, {0x0081, 0, 0, 0}, 0, {0x0002, 0, 0, 0}, C | O, C | O},
    {"shl count 33 acts as 1",
     {0xD2, 0xE0},
     {0x0081, 0, 33, 0},
     0,
     {0x0002, 0, 33, 0},
     C | O,
     C | O},
    {"shl count 32 changes nothing",
     {0xD2, 0xE0},
     {0x0081, 0, 32, 0},
     Z | S,
     {0x0081, 0, 32, 0},
     Z | S,
     ARITH},
    {"rcl byte by 9", {0xD2, 0xD0}, {0x0081, 0, 9, 0}, C, {0x0081, 0, 9, 0}, C, ARITH},
    {"rcl byte by 9 no carry", {0xD2, 0xD0}, {0x0081, 0, 9, 0}, Z, {0x0081, 0, 9, 0}, Z, ARITH},
    {"rcl word by 17", {0xD3, 0xD0}, {0x8001, 0, 17, 0}, 0, {0x8001, 0, 17, 0}, 0, C | O},
    {"rcl word by 18 acts as 1",
     {0xD3, 0xD0},
     {0x8001, 0, 18, 0},
     0,
     {0x0002, 0, 18, 0},
     C | O,
     C | O},
    {"rcl byte by 1", {0xD0, 0xD0}, {0x0040, 0, 0, 0}, C, {0x0081, 0, 0, 0}, O, C | O},
    {"rcr byte by 1", {0xD0, 0xD8}, {0x0001, 0, 0, 0}, C, {0x0080, 0, 0, 0}, C | O, C | O},
    {"rol byte by 8", {0xD2, 0xC0}, {0x0080, 0, 8, 0}, 0, {0x0080, 0, 8, 0}, O, C | O},
    {"rol keeps zf", {0xD0, 0xC0}, {0x0080, 0, 0, 0}, Z, {0x0001, 0, 0, 0}, C | O | Z, ARITH},
    {"ror byte by 1", {0xD0, 0xC8}, {0x0001, 0, 0, 0}, 0, {0x0080, 0, 0, 0}, C | O, C | O},
    {"rol word by 4", {0xC1, 0xC0, 0x04}, {0x1234, 0, 0, 0}, 0, {0x2341, 0, 0, 0}, C | O, C | O},
    {"sar 8000h by 20",
     {0xD3, 0xF8},
     {0x8000, 0, 20, 0},
     O,
     {0xFFFF, 0, 20, 0},
     C | S | P,
     C | O | S | Z | P},
    {"sar byte by 1", {0xD0, 0xF8}, {0x0081, 0, 0, 0}, 0, {0x00C0, 0, 0, 0}, C | S | P, ARITH},
    {"shr byte by 9 (c > w)",
     {0xC0, 0xE8, 0x09},
     {0x00FF, 0, 0, 0},
     C,
     {0, 0, 0, 0},
     Z | P | O,
     C | Z | P | O},
    {"shr byte by 8 (c = w)",
     {0xC0, 0xE8, 0x08},
     {0x0080, 0, 0, 0},
     0,
     {0, 0, 0, 0},
     C | O | Z | P,
     C | Z | P | O},
    {"shl word by 4 (c1)",
     {0xC1, 0xE0, 0x04},
     {0x1234, 0, 0, 0},
     0,
     {0x2340, 0, 0, 0},
     C | O,
     C | O | Z | S},
    {"shl byte by 9", {0xC0, 0xE0, 0x09}, {0x00FF, 0, 0, 0}, C, {0, 0, 0, 0}, Z, C | Z | O},
};

// GoogleTest finds this by argument-dependent lookup when it prints a row, so it has to stay in
// the namespace of step_case. Without it a failing row would be shown as raw bytes instead of its
// name.
void PrintTo(const step_case &c, std::ostream *os) {
    *os << c.name;
}

// interp_machine brings the GoogleTest fixture and puts the hooks back after each row;
// WithParamInterface only adds GetParam.
class interp_step_table : public interp_machine, public ::testing::WithParamInterface<step_case> {};

TEST_P(interp_step_table, registers_and_flags) {
    const step_case &c = GetParam();
    reset_machine();
    // Storing the bytes moves this forward, so after the loop it is the address just past the
    // instruction, which is the IP expected below.
    u16 off = CODE_OFF;
    for (u8 b : c.code) mem_write8(CODE_SEG, off++, b);
    // The registers are loaded after reset_machine, which would wipe them. BP, SI, DI and the
    // segments keep their reset values.
    cpu.AX = c.in.ax;
    cpu.BX = c.in.bx;
    cpu.CX = c.in.cx;
    cpu.DX = c.in.dx;
    flags_set_word(c.flags_in);
    // Zero says that the run goes on; a return at the outermost level gives 1 instead, as the last
    // case of this file shows.
    EXPECT_EQ(::interp_step(), 0);
    EXPECT_EQ(cpu.AX, c.out.ax);
    EXPECT_EQ(cpu.BX, c.out.bx);
    EXPECT_EQ(cpu.CX, c.out.cx);
    EXPECT_EQ(cpu.DX, c.out.dx);
    // The whole FLAGS word is printed on failure, so bits outside the mask can be seen too.
    EXPECT_EQ(cpu_flags() & c.flags_mask, c.flags_out) << std::hex << "flags " << cpu_flags();
    // No row of the table jumps, so IP has to stand right behind the bytes. This catches an
    // instruction that reads too few or too many immediate bytes even when its result is right.
    EXPECT_EQ(interp_ip, off) << "ip after the instruction";
    // The DIV and IDIV rows here have quotients that fit, so even they must not reach the
    // interrupt hook.
    EXPECT_TRUE(interrupts_raised.empty());
}

// GoogleTest wants unique names made of letters, digits and underscores. The index keeps two rows
// apart whose names become equal once punctuation is replaced: the first row becomes
// 0_add_al_ffh_with_al_01h.
std::string case_name(const ::testing::TestParamInfo<step_case> &info) {
    std::string s = std::to_string(info.index) + "_";
    for (const char *p = info.param.name; *p; ++p)
        s += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return s;
}

// A single row can be picked with a filter such as
// opcodes/interp_step_table.registers_and_flags/0_*. Inserting a row shifts the index in the names
// of all rows after it.
INSTANTIATE_TEST_SUITE_P(opcodes, interp_step_table, ::testing::ValuesIn(step_cases), case_name);

// ---------------------------------------------------------------------------------------------
// Divide errors: interrupt 0 after IP has moved past the instruction, registers unchanged.

struct divide_case {
    const char *name;
    std::vector<u8> code;
    // These double as the expected AX and DX, since a failed divide must not store a partial
    // quotient or remainder.
    regs in;
};

// Each row has no quotient that fits. 0001:0000h / 1 = 10000h needs 17 bits, and -128 / -1 = 128
// is above the signed byte limit of 127. The memory row divides by zero, because reset_machine
// cleared the word at DS:1000h; its displacement also makes it four bytes long, so IP must pass
// that as well. AAM divides AL by its immediate byte, here 0.
const divide_case divide_cases[] = {
    {"div bx quotient too large", {0xF7, 0xF3}, {0x0000, 0x0001, 0, 0x0001}},
    {"div bl by zero", {0xF6, 0xF3}, {0x0007, 0, 0, 0}},
    {"idiv byte -128 by -1", {0xF6, 0xFB}, {0xFF80, 0x00FF, 0, 0}},
    {"idiv word 80000000h by -1", {0xF7, 0xFB}, {0x0000, 0xFFFF, 0, 0x8000}},
    {"div with memory operand", {0xF7, 0x36, 0x00, 0x10}, {0x1234, 0, 0, 0x5678}},
    {"aam 0", {0xD4, 0x00}, {0x0012, 0, 0, 0}},
};

// The fixture has the name of the function under test. Inside its tests a plain interp_step()
// would create a fixture object, so the calls must be written ::interp_step().
class interp_step : public interp_machine {};

TEST_F(interp_step, divide_errors_raise_interrupt_0_after_the_instruction) {
    for (const divide_case &c : divide_cases) {
        SCOPED_TRACE(c.name);
        reset_machine();
        u16 off = CODE_OFF;
        for (u8 b : c.code) mem_write8(CODE_SEG, off++, b);
        cpu.AX = c.in.ax;
        cpu.BX = c.in.bx;
        cpu.CX = c.in.cx;
        cpu.DX = c.in.dx;
        // Carry, the interrupt flag and bit 1, which reads as one in FLAGS. The full word is
        // compared afterwards, so a divide that touches any flag before it fails is noticed.
        flags_set_word(0x0203);
        u16 seen_ip = 0;
        // The lambda captures nothing, so it hands IP out through the word at 0000:0000, which no
        // row uses. It is set again on each pass because reset_machine puts record_interrupt back.
        interp_hooks.interrupt = [](u8 n) {
            interrupts_raised.push_back(n);
            mem_write16(0, 0, interp_ip); // where IP stood when the interrupt was raised
        };
        ::interp_step();
        seen_ip = mem_read16(0, 0);
        // The braces matter: this is a vector with the one element 0, the interrupt number,
        // whereas parentheses would make an empty vector.
        ASSERT_EQ(interrupts_raised, std::vector<int>{0});
        // The hook saw IP already behind the instruction. The next check finds it still there,
        // since this hook records the interrupt without jumping to a handler.
        EXPECT_EQ(seen_ip, off);
        EXPECT_EQ(interp_ip, off);
        EXPECT_EQ(cpu.AX, c.in.ax);
        EXPECT_EQ(cpu.DX, c.in.dx);
        EXPECT_EQ(cpu_flags(), 0x0203);
    }
}

// ---------------------------------------------------------------------------------------------
// Operands in memory.

TEST_F(interp_step, modrm_segments_and_displacements) {
    // The machine is reset before each group of instructions, so nothing a group left in registers
    // or memory can make the next one pass.
    reset_machine();
    // mov ax,[bp+si-2]: SS by default
    load_code({0x8B, 0x42, 0xFE});
    cpu.BP = 0x0010;
    cpu.SI = 0x0004;
    // 0010h + 0004h - 2 = 0012h. The same offset in DS holds zero after the reset, so reading
    // through the wrong segment would show.
    mem_write16(STACK_SEG, 0x0012, 0xBEEF);
    ::interp_step();
    EXPECT_EQ(cpu.AX, 0xBEEF);

    reset_machine();
    // es: mov [bx+di+1234h],cx
    load_code({0x26, 0x89, 0x89, 0x34, 0x12});
    cpu.BX = 0x0100;
    cpu.DI = 0x0001;
    cpu.CX = 0xCAFE;
    ::interp_step();
    // 0100h + 0001h + 1234h = 1335h, in ES because of the prefix. The prefix byte counts towards
    // the five bytes that IP advances.
    EXPECT_EQ(mem_read16(EXTRA_SEG, 0x1335), 0xCAFE);
    EXPECT_EQ(interp_ip, CODE_OFF + 5);

    reset_machine();
    // mov al,[1000h] (mod 0 rm 6 is a direct offset, DS)
    load_code({0x8A, 0x06, 0x00, 0x10});
    mem_write8(DATA_SEG, 0x1000, 0x77);
    ::interp_step();
    EXPECT_EQ(cpu_al(), 0x77);

    reset_machine();
    // add [bx+si],ax with the offset wrapping within 64 KB, word at FFFFh wraps to 0000h
    load_code({0x01, 0x00});
    // FFF0h + 000Fh = FFFFh, so the word's low byte is at FFFFh and its high byte at 0000h of the
    // same segment. The sum is 00FFh + 0101h = 0200h, which puts 00h at the top and 02h at the
    // bottom; an access that ran on past the segment would miss the second byte.
    cpu.BX = 0xFFF0;
    cpu.SI = 0x000F;
    cpu.AX = 0x0101;
    mem_write8(DATA_SEG, 0xFFFF, 0xFF);
    mem_write8(DATA_SEG, 0x0000, 0x00);
    ::interp_step();
    EXPECT_EQ(mem_read8(DATA_SEG, 0xFFFF), 0x00);
    EXPECT_EQ(mem_read8(DATA_SEG, 0x0000), 0x02);

    reset_machine();
    // cs: override last wins over ss:
    load_code({0x36, 0x2E, 0xA0, 0x00, 0x00}); // mov al,cs:[0]
    // The two segments hold different bytes at offset 0, so the value in AL tells which prefix was
    // used.
    mem_write8(CODE_SEG, 0, 0x5C);
    mem_write8(STACK_SEG, 0, 0x11);
    ::interp_step();
    EXPECT_EQ(cpu_al(), 0x5C);

    reset_machine();
    // lea bx,[bp+di+10h]; les si,[0020h]; lds di,[0020h]
    load_code({0x8D, 0x5B, 0x10, 0xC4, 0x36, 0x20, 0x00, 0xC5, 0x3E, 0x20, 0x00});
    // LEA yields the offset itself, 1000h + 2 + 10h = 1012h, and reads no memory.
    cpu.BP = 0x1000;
    cpu.DI = 0x0002;
    // The far pointer has its offset word first and its segment word two bytes later. LDS runs
    // last, because it replaces the DS through which LES still has to find this pointer.
    mem_write16(DATA_SEG, 0x20, 0x1111);
    mem_write16(DATA_SEG, 0x22, 0x2222);
    ::interp_step();
    EXPECT_EQ(cpu.BX, 0x1012);
    ::interp_step();
    EXPECT_EQ(cpu.SI, 0x1111);
    EXPECT_EQ(cpu.ES, 0x2222);
    ::interp_step();
    EXPECT_EQ(cpu.DI, 0x1111);
    EXPECT_EQ(cpu.DS, 0x2222);

    reset_machine();
    // mov es,ax; mov cs,ax does nothing; mov bx,ss; mov [0],cs
    load_code({0x8E, 0xC0, 0x8E, 0xC8, 0x8C, 0xD3, 0x8C, 0x0E, 0x00, 0x00});
    cpu.AX = 0x7777;
    // If the second instruction did load CS, the next fetch would come from segment 7777h and the
    // remaining two checks would fail as well.
    for (int i = 0; i < 4; ++i) ::interp_step();
    EXPECT_EQ(cpu.ES, 0x7777);
    EXPECT_EQ(interp_cs, CODE_SEG);
    EXPECT_EQ(cpu.BX, STACK_SEG);
    EXPECT_EQ(mem_read16(DATA_SEG, 0), CODE_SEG);

    reset_machine();
    // xlat; mov byte [bx],imm; mov word [bx+2],imm; xchg [bx],cl
    load_code({0xD7, 0xC6, 0x07, 0x5A, 0xC7, 0x47, 0x02, 0x34, 0x12, 0x86, 0x0F});
    // XLAT reads DS:BX+AL = 0203h. The word store to 0202h later overwrites that byte, so AX is
    // checked before going on.
    cpu.BX = 0x0200;
    cpu.AX = 0x0003;
    cpu.CX = 0x00A5;
    mem_write8(DATA_SEG, 0x0203, 0x99);
    ::interp_step();
    EXPECT_EQ(cpu.AX, 0x0099);
    ::interp_step();
    ::interp_step();
    ::interp_step();
    // The exchange swaps the 5Ah that the byte store left at [bx] with the A5h in CL, so both
    // sides have to change.
    EXPECT_EQ(mem_read8(DATA_SEG, 0x0200), 0xA5);
    EXPECT_EQ(cpu_cl(), 0x5A);
    EXPECT_EQ(mem_read16(DATA_SEG, 0x0202), 0x1234);
}

TEST_F(interp_step, memory_inc_shift_and_alu) {
    reset_machine();
    // inc word [0010h]; shl byte [0012h],1; sub [0010h],bx; 80 /0 add byte [0012h],1;
    // 81 /7 cmp word [0010h],0002h
    load_code({0xFF, 0x06, 0x10, 0x00, 0xD0, 0x26, 0x12, 0x00, 0x29, 0x1E, 0x10, 0x00,
               0x80, 0x06, 0x12, 0x00, 0x01, 0x81, 0x3E, 0x10, 0x00, 0x02, 0x00});
    // The expected values build on one another: 00FFh + 1 = 0100h, then minus 00FEh = 2, which the
    // final compare finds equal to 2. The byte goes from 41h to 82h by the shift and to 83h by the
    // add.
    mem_write16(DATA_SEG, 0x10, 0x00FF);
    mem_write8(DATA_SEG, 0x12, 0x41);
    cpu.BX = 0x00FE;
    ::interp_step();
    EXPECT_EQ(mem_read16(DATA_SEG, 0x10), 0x0100);
    ::interp_step();
    EXPECT_EQ(mem_read8(DATA_SEG, 0x12), 0x82);
    ::interp_step();
    EXPECT_EQ(mem_read16(DATA_SEG, 0x10), 0x0002);
    ::interp_step();
    EXPECT_EQ(mem_read8(DATA_SEG, 0x12), 0x83);
    ::interp_step();
    EXPECT_EQ(mem_read16(DATA_SEG, 0x10), 0x0002);
    EXPECT_TRUE(cpu_flags() & FLAG_ZF);
    // The five instructions take 4 + 4 + 4 + 5 + 6 = 23 bytes. A wrong operand length in one of
    // them would also upset the decoding of those after it.
    EXPECT_EQ(interp_ip, CODE_OFF + 23);
}

// ---------------------------------------------------------------------------------------------
// Stack instructions.

TEST_F(interp_step, push_sp_pushes_the_old_value) {
    reset_machine();
    load_code({0x54});
    ::interp_step();
    // The stored word is SP as it was before the push, as on the 80286; the 8086 stores the value
    // already lowered by 2.
    EXPECT_EQ(cpu.SP, STACK_TOP - 2);
    EXPECT_EQ(mem_read16(STACK_SEG, STACK_TOP - 2), STACK_TOP);
}

TEST_F(interp_step, pusha_popa_round_trip) {
    reset_machine();
    // Between PUSHA and POPA stand seven moves of zero to the registers other than SP, so what
    // POPA brings back can only come from the stack. Clearing SP as well would lose the saved
    // block.
    load_code({0x60, 0xB8, 0, 0, 0xBB, 0, 0, 0xB9, 0, 0, 0xBA, 0,
               0,    0xBE, 0, 0, 0xBF, 0, 0, 0xBD, 0, 0, 0x61});
    cpu.AX = 1;
    cpu.CX = 2;
    cpu.DX = 3;
    cpu.BX = 4;
    cpu.BP = 6;
    cpu.SI = 7;
    cpu.DI = 8;
    ::interp_step();
    // Eight words go down in the order AX, CX, DX, BX, SP, BP, SI, DI, so AX lies at the old top
    // minus 2, SP at minus 10 and DI at minus 16.
    EXPECT_EQ(cpu.SP, STACK_TOP - 16);
    EXPECT_EQ(mem_read16(STACK_SEG, STACK_TOP - 10), STACK_TOP) << "SP before PUSHA";
    EXPECT_EQ(mem_read16(STACK_SEG, STACK_TOP - 2), 1) << "AX first";
    EXPECT_EQ(mem_read16(STACK_SEG, STACK_TOP - 16), 8) << "DI last";
    for (int i = 0; i < 7; ++i) ::interp_step();
    EXPECT_EQ(cpu.AX, 0);
    // If POPA loaded this word, SP would end up near 1234h instead of at STACK_TOP.
    mem_write16(STACK_SEG, STACK_TOP - 10, 0x1234); // the SP word is skipped
    ::interp_step();
    EXPECT_EQ(cpu.AX, 1);
    EXPECT_EQ(cpu.CX, 2);
    EXPECT_EQ(cpu.DX, 3);
    EXPECT_EQ(cpu.BX, 4);
    EXPECT_EQ(cpu.SP, STACK_TOP);
    EXPECT_EQ(cpu.BP, 6);
    EXPECT_EQ(cpu.SI, 7);
    EXPECT_EQ(cpu.DI, 8);
}

TEST_F(interp_step, push_pop_forms) {
    reset_machine();
    // push imm16; push imm8 (sign-extended); pop word [0]; pop es; push cs; pop ds; push word
    // [2]; pushf; popf with DF and IF
    load_code({0x68, 0x34, 0x12, 0x6A, 0xFE, 0x8F, 0x06, 0x00, 0x00, 0x07, 0x0E, 0x1F, 0xFF, 0x36,
               0x02, 0x00, 0x9C, 0x9D});
    ::interp_step();
    ::interp_step();
    // The immediate FEh is widened to FFFEh: a byte push still takes a full word on the stack.
    EXPECT_EQ(mem_read16(STACK_SEG, cpu.SP), 0xFFFE);
    ::interp_step();
    EXPECT_EQ(mem_read16(DATA_SEG, 0), 0xFFFE);
    ::interp_step();
    EXPECT_EQ(cpu.ES, 0x1234);
    ::interp_step();
    ::interp_step();
    EXPECT_EQ(cpu.DS, CODE_SEG);
    EXPECT_EQ(cpu.SP, STACK_TOP);
    ::interp_step();
    // DS equals CS since the pop before, so the pushed word comes from the code segment, not from
    // DATA_SEG.
    EXPECT_EQ(mem_read16(STACK_SEG, cpu.SP), mem_read16(CODE_SEG, 2));
    // Drops the word just pushed without running an instruction for it, so that PUSHF starts from
    // an empty stack.
    cpu.SP = STACK_TOP;
    // FFh + 1 = 100h kept as a lazy record, so PUSHF has to work the flags out. Carry, parity,
    // auxiliary carry and zero with bit 1 make 57h; the interrupt flag and the direction flag add
    // 600h, giving 0657h.
    flags_set(FLAGS_ADD8, 0xFF, 1, 0x100);
    cpu.flags.DF = 1;
    ::interp_step(); // pushf
    EXPECT_EQ(mem_read16(STACK_SEG, cpu.SP), 0x0657);
    mem_write16(STACK_SEG, cpu.SP, 0x0001); // popf: DF and IF from the word
    ::interp_step();
    EXPECT_EQ(cpu.flags.DF, 0);
    EXPECT_EQ(cpu.flags.IF, 0);
    // Bit 1 reads as one although the popped word 0001h had it clear.
    EXPECT_EQ(cpu_flags(), 0x0003);
}

TEST_F(interp_step, enter_and_leave) {
    reset_machine();
    // enter 8,0; leave; enter 4,2
    load_code({0xC8, 0x08, 0x00, 0x00, 0xC9, 0xC8, 0x04, 0x00, 0x02});
    cpu.BP = 0xAAAA;
    ::interp_step();
    // ENTER pushes the old BP, points BP at that word and then lowers SP by 8, hence 2 + 8 = 10
    // bytes below the top. LEAVE undoes it through BP alone and needs no size.
    EXPECT_EQ(cpu.BP, STACK_TOP - 2);
    EXPECT_EQ(cpu.SP, STACK_TOP - 10);
    EXPECT_EQ(mem_read16(STACK_SEG, STACK_TOP - 2), 0xAAAA);
    ::interp_step();
    EXPECT_EQ(cpu.BP, 0xAAAA);
    EXPECT_EQ(cpu.SP, STACK_TOP);
    // At level 2 ENTER copies one word of the outer frame's display, from BP - 2 = FEFEh, and then
    // pushes the new frame pointer. With the old BP that is 6 bytes, and the 4 bytes of locals
    // come below them.
    cpu.BP = 0xFF00;
    mem_write16(STACK_SEG, 0xFEFE, 0x5151); // the outer frame's display entry
    ::interp_step();
    // pushed: old BP, [BP-2] of the outer frame, the new frame pointer
    EXPECT_EQ(cpu.BP, STACK_TOP - 2);
    EXPECT_EQ(mem_read16(STACK_SEG, STACK_TOP - 4), 0x5151);
    EXPECT_EQ(mem_read16(STACK_SEG, STACK_TOP - 6), STACK_TOP - 2);
    EXPECT_EQ(cpu.SP, STACK_TOP - 6 - 4);
}

// ---------------------------------------------------------------------------------------------
// Strings.

TEST_F(interp_step, repne_scasb_finds_the_third_byte) {
    reset_machine();
    load_code({0xF2, 0xAE});
    load_at(EXTRA_SEG, 0x0010, {'a', 'b', 'c', 'd'});
    cpu.DI = 0x0010;
    cpu.CX = 10;
    cpu.AX = 'c';
    ::interp_step();
    // The matching byte counts as well: three compares leave 10 - 3 = 7 in CX, and DI stands one
    // past the match at 0012h.
    EXPECT_EQ(cpu.CX, 7);
    EXPECT_EQ(cpu.DI, 0x0013);
    EXPECT_TRUE(cpu_flags() & FLAG_ZF);
    EXPECT_EQ(interp_ip, CODE_OFF + 2);
}

TEST_F(interp_step, repe_cmpsw_stops_at_the_difference) {
    reset_machine();
    load_code({0xF3, 0xA7});
    load_at(DATA_SEG, 0x0000, {1, 0, 2, 0, 3, 0, 4, 0});
    load_at(EXTRA_SEG, 0x0100, {1, 0, 2, 0, 9, 0, 4, 0});
    cpu.SI = 0;
    cpu.DI = 0x100;
    cpu.CX = 4;
    ::interp_step();
    // The third pair, 3 and 9, ends the loop after it has been counted, so 4 - 3 = 1 remains and
    // both pointers are already past the difference.
    EXPECT_EQ(cpu.CX, 1);
    EXPECT_EQ(cpu.SI, 6);
    EXPECT_EQ(cpu.DI, 0x106);
    EXPECT_FALSE(cpu_flags() & FLAG_ZF);
    EXPECT_TRUE(cpu_flags() & FLAG_CF) << "3 - 9 borrows";
}

TEST_F(interp_step, rep_with_cx_zero_does_nothing) {
    reset_machine();
    load_code({0xF3, 0xA6});
    // CX is tested before the first pass, so no compare takes place. Carry must survive and zero
    // must stay clear; comparing the two zero bytes at SI and DI would have changed both.
    flags_set_word(0x0202 | FLAG_CF);
    cpu.CX = 0;
    ::interp_step();
    EXPECT_EQ(cpu.SI, 0);
    EXPECT_EQ(cpu.DI, 0);
    EXPECT_EQ(cpu_flags(), 0x0203);
}

TEST_F(interp_step, rep_movs_stos_lods_and_direction) {
    reset_machine();
    // cs: rep movsb (override on the source), rep stosw backwards, lodsb, lodsw
    load_code({0xF3, 0x2E, 0xA4, 0xFD, 0xF3, 0xAB, 0xFC, 0xAC, 0xAD});
    // The CS override moves only the source of MOVSB; the destination stays in ES. Offset 0 lies
    // below the code at 0100h, so the data does not overwrite it.
    load_at(CODE_SEG, 0x0000, {'x', 'y', 'z'});
    cpu.SI = 0;
    cpu.DI = 0x20;
    cpu.CX = 3;
    ::interp_step();
    EXPECT_EQ(mem_read8(EXTRA_SEG, 0x20), 'x');
    EXPECT_EQ(mem_read8(EXTRA_SEG, 0x22), 'z');
    EXPECT_EQ(cpu.CX, 0);
    EXPECT_EQ(cpu.SI, 3);
    EXPECT_EQ(cpu.DI, 0x23);
    ::interp_step(); // std
    cpu.CX = 2;
    cpu.AX = 0xABCD;
    cpu.DI = 0x40;
    ::interp_step();
    // With the direction flag set, the words go to 40h and then 3Eh, and DI ends at 3Ch, one step
    // beyond the last store.
    EXPECT_EQ(mem_read16(EXTRA_SEG, 0x40), 0xABCD);
    EXPECT_EQ(mem_read16(EXTRA_SEG, 0x3E), 0xABCD);
    EXPECT_EQ(cpu.DI, 0x3C);
    ::interp_step(); // cld
    // SI is still 3 from the MOVSB. The byte is placed in DATA_SEG, which also shows that the
    // earlier CS override ended with its own instruction.
    mem_write8(DATA_SEG, 0x0003, 0x42);
    mem_write16(DATA_SEG, 0x0004, 0x9876);
    ::interp_step();
    EXPECT_EQ(cpu_al(), 0x42);
    ::interp_step();
    EXPECT_EQ(cpu.AX, 0x9876);
    EXPECT_EQ(cpu.SI, 6);
}

TEST_F(interp_step, rep_movsb_overlap_repeats_the_source) {
    reset_machine();
    load_code({0xF3, 0xA4});
    cpu.ES = DATA_SEG;
    mem_write8(DATA_SEG, 0x10, 0x5A);
    cpu.SI = 0x10;
    cpu.DI = 0x11;
    cpu.CX = 4;
    ::interp_step();
    // Each byte is stored before the next is read, so the 5Ah at 10h spreads through 14h. A copy
    // that kept the old source, as memmove does, would put zeros from 12h on.
    for (u16 i = 0x10; i <= 0x14; ++i) EXPECT_EQ(mem_read8(DATA_SEG, i), 0x5A);
}

// ---------------------------------------------------------------------------------------------
// Ports: one byte at a time, low byte first.

TEST_F(interp_step, ports) {
    reset_machine();
    // in al,60h; out 43h,al; in ax,dx; out dx,ax; rep outsb; rep insb
    load_code({0xE4, 0x60, 0xE6, 0x43, 0xED, 0xEF, 0xF3, 0x6E, 0xF3, 0x6C});
    cpu.DX = 0x388;
    ::interp_step();
    // The fake port answers with its number plus 11h, cut to a byte: 60h + 11h = 71h.
    EXPECT_EQ(cpu_al(), 0x71);
    ::interp_step();
    ::interp_step();
    // A word read becomes two byte reads, port 388h giving 99h for AL and port 389h giving 9Ah for
    // AH.
    EXPECT_EQ(cpu.AX, 0x9A99);
    ::interp_step();
    load_at(DATA_SEG, 0, {5, 6});
    cpu.CX = 2;
    ::interp_step();
    cpu.CX = 1;
    cpu.DI = 0x30;
    ::interp_step();
    EXPECT_EQ(mem_read8(EXTRA_SEG, 0x30), static_cast<u8>(0x388 + 0x11));
    // The log holds decimal numbers: 96 is 60h, 67 is 43h and 904 is 388h. The word access moves
    // on to port 905, while the repeated OUTSB keeps to 904 for both bytes.
    const std::vector<std::string> expected = {"in 96",     "out 67=113",  "in 904",
                                               "in 905",    "out 904=153", "out 905=154",
                                               "out 904=5", "out 904=6",   "in 904"};
    EXPECT_EQ(port_log, expected);
}

// ---------------------------------------------------------------------------------------------
// Jumps and interrupts.

TEST_F(interp_step, conditional_jumps_follow_cpu_flags) {
    // 70h-7Fh: O NO B AE E NE BE A S NS P NP L GE LE G, each against a set of FLAGS words.
    const u16 words[] = {0x0000,  FLAG_OF,           FLAG_CF,           FLAG_ZF,          FLAG_SF,
                         FLAG_PF, FLAG_SF | FLAG_OF, FLAG_ZF | FLAG_CF, FLAG_SF | FLAG_ZF};
    for (int cc = 0; cc < 16; ++cc) {
        for (u16 w : words) {
            reset_machine();
            load_code({static_cast<u8>(0x70 + cc), 0x10});
            flags_set_word(w);
            const bool of = w & FLAG_OF, cf = w & FLAG_CF, zf = w & FLAG_ZF, sf = w & FLAG_SF,
                       pf = w & FLAG_PF;
            // The opcodes come in pairs, a condition followed by its opposite: cc >> 1 picks the
            // condition and the low bit negates it. For 7Fh, cc = 15 picks entry 7, less or equal,
            // and negates it to greater.
            const bool conds[8] = {of, cf, zf, cf || zf, sf, pf, sf != of, zf || (sf != of)};
            const bool taken = (cc & 1) ? !conds[cc >> 1] : conds[cc >> 1];
            ::interp_step();
            EXPECT_EQ(interp_ip, CODE_OFF + 2 + (taken ? 0x10 : 0))
                << "opcode " << std::hex << 0x70 + cc << " flags " << w;
        }
    }
    // The same conditions from lazy arithmetic flags: cmp 1,2 is below, less, not equal.
    reset_machine();
    load_code({0x7C, 0x10});
    flags_set_compare16(1, 2);
    ::interp_step();
    EXPECT_EQ(interp_ip, CODE_OFF + 0x12);
    reset_machine();
    load_code({0x77, 0x10}); // ja after cmp 0x8000,1: above
    flags_set_compare16(0x8000, 1);
    ::interp_step();
    EXPECT_EQ(interp_ip, CODE_OFF + 0x12);
    reset_machine();
    load_code({0x7F, 0x10}); // jg after cmp 0x8000,1: overflow, not greater
    // 8000h - 1 = 7FFFh overflows with the sign clear, so as signed numbers -32768 is less than 1
    // and JG falls through. Unsigned, 32768 is above 1, which is why JA jumps on the same compare.
    flags_set_compare16(0x8000, 1);
    ::interp_step();
    EXPECT_EQ(interp_ip, CODE_OFF + 2);
}

TEST_F(interp_step, jumps_loops_and_jcxz) {
    reset_machine();
    load_code({0xEB, 0xFE}); // jmp $
    ::interp_step();
    // The displacement counts from the end of the instruction: 0102h - 2 = 0100h.
    EXPECT_EQ(interp_ip, CODE_OFF);
    reset_machine();
    load_code({0xE9, 0x00, 0x80}); // jmp near -8000h wraps
    ::interp_step();
    // 0103h - 8000h is negative in int arithmetic, so the cast is needed to get the wrapped offset
    // 8103h.
    EXPECT_EQ(interp_ip, static_cast<u16>(CODE_OFF + 3 - 0x8000));
    reset_machine();
    load_code({0xE2, 0x05}); // loop with cx 1: not taken, cx 0
    cpu.CX = 1;
    ::interp_step();
    EXPECT_EQ(cpu.CX, 0);
    EXPECT_EQ(interp_ip, CODE_OFF + 2);
    reset_machine();
    load_code({0xE1, 0x05}); // loope with zf clear: not taken
    cpu.CX = 5;
    flags_set_word(0);
    ::interp_step();
    // LOOPE takes one off CX even when the zero flag stops it from jumping.
    EXPECT_EQ(cpu.CX, 4);
    EXPECT_EQ(interp_ip, CODE_OFF + 2);
    reset_machine();
    load_code({0xE0, 0x05}); // loopne with zf clear: taken
    cpu.CX = 5;
    flags_set_word(0);
    ::interp_step();
    EXPECT_EQ(interp_ip, CODE_OFF + 7);
    reset_machine();
    load_code({0xE3, 0x05}); // jcxz
    ::interp_step();
    // CX is not set here: the reset left it zero, which is the condition for the jump.
    EXPECT_EQ(interp_ip, CODE_OFF + 7);
    reset_machine();
    load_code({0xFF, 0xE3}); // jmp bx
    cpu.BX = 0x4444;
    ::interp_step();
    EXPECT_EQ(interp_ip, 0x4444);
}

TEST_F(interp_step, software_interrupts) {
    reset_machine();
    // Two INTO instructions stand in a row, so the same opcode runs once with overflow clear and
    // once with it set. The one that raises nothing still moves IP on by its byte.
    load_code({0xCD, 0x21, 0xCC, 0xCE, 0xCE});
    ::interp_step();
    ::interp_step();
    flags_set_word(0);
    ::interp_step(); // into without OF
    flags_set_word(FLAG_OF);
    ::interp_step();
    EXPECT_EQ(interrupts_raised, (std::vector<int>{0x21, 3, 4}));
    EXPECT_EQ(interp_ip, CODE_OFF + 5);
}

TEST_F(interp_step, no_operations_decode_their_operand) {
    reset_machine();
    // fld qword [bx+1234h] (DC escape with a 16-bit displacement), bound ax,[si], nop, wait
    load_code({0xDD, 0x87, 0x34, 0x12, 0x62, 0x04, 0x90, 0x9B});
    cpu.AX = 0x55;
    for (int i = 0; i < 4; ++i) ::interp_step();
    // The lengths are 4 + 2 + 1 + 1 = 8 bytes, so the escape has to skip its displacement although
    // it calculates nothing. AX = 55h lies outside the zero bounds at [si], yet BOUND raises no
    // interrupt.
    EXPECT_EQ(interp_ip, CODE_OFF + 8);
    EXPECT_EQ(cpu.AX, 0x55);
    EXPECT_TRUE(interrupts_raised.empty());
}

TEST_F(interp_step, cli_sti_cld_std) {
    reset_machine();
    load_code({0xFA, 0xFD, 0xFB, 0xFC});
    ::interp_step();
    EXPECT_EQ(cpu.flags.IF, 0);
    ::interp_step();
    EXPECT_EQ(cpu.flags.DF, 1);
    // Checks the assembled FLAGS word beside the separate fields, so the two views of these bits
    // cannot drift apart.
    EXPECT_EQ(cpu_flags() & (FLAG_IF | FLAG_DF), FLAG_DF);
    ::interp_step();
    ::interp_step();
    EXPECT_EQ(cpu_flags() & (FLAG_IF | FLAG_DF), FLAG_IF);
}

// ---------------------------------------------------------------------------------------------
// Instructions that stop the machine.

void step_code(std::initializer_list<u8> code) {
    reset_machine();
    load_code(code);
    ::interp_step();
}

// Each statement runs in a child process that exits, so the hooks step_code replaces are never
// changed in the test program itself and a plain TEST is enough.
TEST(interp_step_death, unknown_opcodes_stop_with_their_message) {
    EXPECT_EXIT(step_code({0x0F, 0x00}), ::testing::ExitedWithCode(255),
                "interp: unknown opcode 0f at 2000:0100\n");
    // The address in the message is that of the prefix, where the instruction starts, not of the
    // opcode at 0101h.
    EXPECT_EXIT(step_code({0x2E, 0x63}), ::testing::ExitedWithCode(255),
                "interp: unknown opcode 63 at 2000:0100\n");
    EXPECT_EXIT(step_code({0x67}), ::testing::ExitedWithCode(255), "unknown opcode 67");
    EXPECT_EXIT(step_code({0xF1}), ::testing::ExitedWithCode(255), "unknown opcode f1");
    // The second byte, F8h, has 7 in its reg field, a group member without an instruction; 38h in
    // the FEh case below has the same field with a memory operand.
    EXPECT_EXIT(step_code({0xFF, 0xF8}), ::testing::ExitedWithCode(255), "unknown opcode ff");
    EXPECT_EXIT(step_code({0xFE, 0x38}), ::testing::ExitedWithCode(255), "unknown opcode fe");
    EXPECT_EXIT(step_code({0x6D}), ::testing::ExitedWithCode(255),
                "interp: insw/outsw at 2000:0100\n");
    EXPECT_EXIT(step_code({0xF3, 0x6F}), ::testing::ExitedWithCode(255),
                "interp: insw/outsw at 2000:0100\n");
}

TEST_F(interp_step, fe_with_reg_2_to_6_acts_as_ff) {
    reset_machine();
    // F3h has 6 in its reg field and 3 in its rm field. As a byte register 3 would be BL, so the
    // full 1234h on the stack shows that the operand is taken as a word.
    load_code({0xFE, 0xF3}); // fe /6: push bx as a word
    cpu.BX = 0x1234;
    ::interp_step();
    EXPECT_EQ(mem_read16(STACK_SEG, cpu.SP), 0x1234);
    EXPECT_EQ(cpu.SP, STACK_TOP - 2);
}

// ---------------------------------------------------------------------------------------------
// The exported building blocks.

TEST_F(interp_step, alu_and_shift_functions) {
    reset_machine();
    // The first argument numbers the operations as the opcode's reg field does: 0 is add, 6 xor, 7
    // compare. The last selects words. Masked, this is FFh + 01h = 100h, whose low byte is 0.
    EXPECT_EQ(interp_alu(0, 0x1FF, 0x101, 0), 0x00u); // operands masked to bytes
    EXPECT_EQ(cpu_flags() & ARITH, FLAG_CF | FLAG_ZF | FLAG_PF | FLAG_AF);
    EXPECT_EQ(interp_alu(7, 5, 5, 1), 0u);
    EXPECT_EQ(cpu.flags.kind, FLAGS_SUB16);
    EXPECT_EQ(interp_alu(6, 0xF0F0, 0x0FF0, 1), 0xFF00u);
    EXPECT_EQ(cpu.flags.kind, FLAGS_LOGIC16);
    EXPECT_EQ(cpu.flags.operand1, 0u);
    EXPECT_EQ(interp_shift(4, 0x81, 1, 0), 0x02u);
    EXPECT_EQ(cpu.flags.kind, FLAGS_STORED8);
    flags_set_word(0x0202);
    // A count of 32 becomes 0, so the value comes back as it was and the flags record stays
    // explicit, where the real shift before it had replaced the record.
    EXPECT_EQ(interp_shift(0, 0x81, 32, 0), 0x81u);
    EXPECT_EQ(cpu.flags.kind, FLAGS_EXPLICIT);
    EXPECT_EQ(cpu_flags(), 0x0202);
}

} // namespace

namespace {

// The interpreter reads CF, ZF, SF and OF from the lazy record without building FLAGS; every
// conditional jump must still agree with cpu_flags for every kind.
TEST_F(interp_step, conditional_jumps_agree_with_cpu_flags_for_every_kind) {
    const u32 values[] = {0x00,    0x01,    0x0F,       0x7F,       0x80,
                          0xFF,    0x100,   0x7FFF,     0x8000,     0xFFFF,
                          0x10000, 0x1FFFE, 0xFFFFFFFF, 0xFFFFFF80, 0xFFFF8000};
    int checked = 0;
    reset_machine();
    // The loop relies on FLAGS_EXPLICIT being the highest kind; one numbered above it would not be
    // covered.
    for (u8 kind = 0; kind <= FLAGS_EXPLICIT; ++kind) {
        for (u32 a : values) {
            for (u32 r : values) {
                for (int cc = 0; cc < 16; ++cc) {
                    // The machine is reset once, before the loops, so CS and IP must be put back
                    // by hand for each jump.
                    interp_cs = CODE_SEG;
                    interp_ip = CODE_OFF;
                    load_code({static_cast<u8>(0x70 + cc), 0x10});
                    // The record is filled with combinations that real arithmetic need not
                    // produce. That is enough here, because the test asks whether two readers of
                    // the same record agree, not whether the flags fit an operation.
                    cpu.flags.kind = kind;
                    cpu.flags.operand1 = a & 0xFFFF;
                    cpu.flags.operand2 = (a * 7) & 0xFFFF;
                    cpu.flags.result = r;
                    cpu.flags.CF = static_cast<u8>(a & 1);
                    cpu.flags.OF = static_cast<u8>((r >> 3) & 1);
                    cpu.flags.flags_word = static_cast<u16>(r ^ a);
                    // Taken before the step, from the same record the jump is about to read.
                    const u16 w = cpu_flags();
                    const bool of = w & FLAG_OF, cf = w & FLAG_CF, zf = w & FLAG_ZF,
                               sf = w & FLAG_SF, pf = w & FLAG_PF;
                    const bool conds[8] = {of, cf, zf,       cf || zf,
                                           sf, pf, sf != of, zf || (sf != of)};
                    const bool taken = (cc & 1) ? !conds[cc >> 1] : conds[cc >> 1];
                    ::interp_step();
                    ASSERT_EQ(interp_ip, CODE_OFF + 2 + (taken ? 0x10 : 0))
                        << "kind " << int(kind) << " jcc " << std::hex << 0x70 + cc << " operand1 "
                        << a << " result " << r;
                    ++checked;
                }
            }
        }
    }
    // Guards against loops that run too little: a single kind already gives 15 * 15 * 16 = 3600
    // jumps.
    EXPECT_GT(checked, 1000);
}

TEST_F(interp_step, inc_and_dec_keep_a_lazy_carry) {
    reset_machine();
    load_code({0x40, 0x4B, 0xFE, 0xC1});
    // INC and DEC leave carry alone but write a new record for the other flags, so the old carry
    // has to be worked out first. Here it is the bit that FFFFh + 1 = 10000h carries out of the
    // word.
    flags_set(FLAGS_ADD16, 0xFFFF, 1, 0x10000); // carry from a lazy ADD
    ::interp_step();
    EXPECT_TRUE(cpu_flags() & FLAG_CF);
    flags_set(FLAGS_SUB8, 1, 2, 0xFFFFFFFF); // borrow from a lazy CMP
    ::interp_step();
    EXPECT_TRUE(cpu_flags() & FLAG_CF);
    flags_set(FLAGS_LOGIC8, 0, 0, 0);
    ::interp_step();
    EXPECT_FALSE(cpu_flags() & FLAG_CF);
}

TEST_F(interp_step, calls_push_the_return_address_and_jump) {
    reset_machine();
    load_code({0xE8, 0x10, 0x00}); // call near +10h
    ::interp_step();
    // 0100h + 3 + 10h = 0113h: the target, like the pushed return address, counts from the end of
    // the instruction.
    EXPECT_EQ(interp_ip, CODE_OFF + 0x13);
    EXPECT_EQ(cpu_stack16(0), CODE_OFF + 3);

    reset_machine();
    load_code({0xFF, 0xD3}); // call bx
    cpu.BX = 0x0777;
    ::interp_step();
    EXPECT_EQ(interp_ip, 0x0777);
    EXPECT_EQ(cpu_stack16(0), CODE_OFF + 2);

    reset_machine();
    load_code({0x9A, 0x34, 0x12, 0x00, 0x60}); // call far 6000:1234
    ::interp_step();
    EXPECT_EQ(interp_cs, 0x6000);
    EXPECT_EQ(interp_ip, 0x1234);
    // The offset is on top of the stack and the segment above it, the order in which a far return
    // takes them off.
    EXPECT_EQ(cpu_stack16(0), CODE_OFF + 5);
    EXPECT_EQ(cpu_stack16(2), CODE_SEG);

    reset_machine();
    load_code({0xFF, 0x5E, 0x04}); // call far [bp+4] (SS)
    cpu.BP = 0x0100;
    // A BP base means SS here too: 0100h + 4 = 0104h in STACK_SEG.
    mem_write_far(STACK_SEG, 0x0104, far_make(0x6000, 0x0042));
    ::interp_step();
    EXPECT_EQ(interp_cs, 0x6000);
    EXPECT_EQ(interp_ip, 0x0042);

    reset_machine();
    // reset_machine emptied the list that fake_lookup searches, so no C function is found for
    // 6000:0099.
    load_code({0xFF, 0x2F}); // jmp far [bx]: level 0, no C version, a plain jump
    cpu.BX = 0x0010;
    mem_write_far(DATA_SEG, 0x0010, far_make(0x6000, 0x0099));
    EXPECT_EQ(::interp_step(), 0);
    EXPECT_EQ(interp_cs, 0x6000);
    EXPECT_EQ(interp_ip, 0x0099);

    reset_machine();
    load_code({0xC2, 0x04, 0x00}); // ret 4 at level 0 ends the run
    cpu_push16(0x5555);
    EXPECT_EQ(::interp_step(), 1);
    EXPECT_EQ(interp_ip, 0x5555);
    // The push and the return's pop cancel out, and the 4 bytes of arguments are then dropped,
    // which leaves SP 4 above where it began.
    EXPECT_EQ(cpu.SP, STACK_TOP + 4);
}

} // namespace
