// Number conversion at its limits, the long helpers with their own register convention, and
// the generator.
#include "crt_fixture.h"
#include "crt_number.h"

namespace {

// Adds nothing to the fixture beyond a suite name of its own.
class CrtNumber : public CrtTest {};

int divide_traps = 0;

TEST_F(CrtNumber, AtoiAtolTable) {
    struct row {
        const char *text;
        u32 expected;
    } rows[] = {
        {" \t-12x", 0xFFFFFFF4u},
        {"+", 0},
        {"\n5", 0},
        {"99999", 0x0001869Fu},
        {"+42", 42},
        {"4294967297", 1}, // wraps in 32 bits
        {"", 0},
    };
    for (const auto &r : rows) {
        put_string(0x1000, r.text);
        EXPECT_EQ(crt_atol(0x1000), r.expected) << r.text;
        // The high word must be in DX after the long conversion, so it is checked before crt_atoi
        // runs.
        EXPECT_EQ(cpu.DX, static_cast<u16>(r.expected >> 16)) << r.text;
        // The 16-bit form returns the low word of the same number: 99999 is 0x1869F and gives
        // 0x869F.
        EXPECT_EQ(crt_atoi(0x1000), static_cast<u16>(r.expected)) << r.text;
    }
}

TEST_F(CrtNumber, ItoaLtoaTable) {
    struct row {
        // Selects the 32-bit or the 16-bit routine. In both, only radix 10 treats the value as
        // signed: 0xFFFF is -1 there, but ffff in radix 16.
        bool is_long;
        u32 value;
        u16 radix;
        const char *expected;
    } rows[] = {
        {false, 0xFFFF, 16, "ffff"},
        {false, 0xFFFF, 10, "-1"},
        {false, 0x8000, 10, "-32768"},
        {false, 0, 10, "0"},
        {false, 0x8000, 2, "1000000000000000"},
        {true, 255, 2, "11111111"},
        {true, 0x80000000u, 10, "-2147483648"},
        {true, 0xFFFFFFFFu, 16, "ffffffff"},
        {true, 0xFFFFFFFFu, 36, "1z141z3"},
        {true, 1234567890, 10, "1234567890"},
    };
    for (const auto &r : rows) {
        // Filling with 0xAA removes the previous row's text and makes a missing closing zero
        // visible.
        mem_fill(DATA_SEGMENT, 0x2000, 0xAA, 40);
        const u16 got = r.is_long ? crt_ltoa(r.value, 0x2000, r.radix)
                                  : crt_itoa(static_cast<u16>(r.value), 0x2000, r.radix);
        EXPECT_EQ(got, 0x2000);
        EXPECT_EQ(get_string(0x2000), r.expected) << r.value << " radix " << r.radix;
    }
}

TEST_F(CrtNumber, RadixZeroRaisesDivideError) {
    divide_traps = 0;
    crt_divide_trap = [] { ++divide_traps; };
    ds_write8(0x2000, 0xAA);
    // The trap handler returns here, so the routine carries on and still gives back the buffer's
    // address.
    EXPECT_EQ(crt_itoa(5, 0x2000, 0), 0x2000);
    EXPECT_EQ(divide_traps, 1);
    EXPECT_EQ(ds_read8(0x2000), 0xAA) << "nothing written";
}

TEST_F(CrtNumber, RadixOneWritesNoDigits) {
    ds_write8(0x2001, 0xAA);
    EXPECT_EQ(crt_ltoa(5, 0x2000, 1), 0x2000);
    // The result is an empty string: the closing zero comes first, and the byte after it is
    // untouched.
    EXPECT_EQ(ds_read8(0x2000), 0);
    EXPECT_EQ(ds_read8(0x2001), 0xAA);
}

TEST_F(CrtNumber, LongHelpersTable) {
    struct row {
        i32 a, b;
        // The product keeps the low 32 bits, so 0x10000 squared is 0. The quotient is cut towards
        // zero, so -7 / 2 is -3 and not -4.
        i32 product, quotient;
    } rows[] = {
        {-7, 2, -14, -3},
        {7, -2, -14, -3},
        {-7, -2, 14, 3},
        {100000, 3, 300000, 33333},
        {0x10000, 0x10000, 0, 1},
        {static_cast<i32>(0x80000000u), -1, static_cast<i32>(0x80000000u),
         static_cast<i32>(0x80000000u)},
    };
    for (const auto &r : rows) {
        // Unsigned copies make negation and wrapping well defined, also for 0x80000000, which is
        // its own negative.
        const u32 a = static_cast<u32>(r.a), b = static_cast<u32>(r.b);
        {
            // Both operands lie on the stack as in a real call, low word first, the first at SP +
            // 4 and the second at SP + 8.
            crt_call_frame frame({static_cast<u16>(a), static_cast<u16>(a >> 16),
                                  static_cast<u16>(b), static_cast<u16>(b >> 16)});
            EXPECT_EQ(crt_long_multiply(a, b), static_cast<u32>(r.product)) << r.a << "*" << r.b;
            EXPECT_EQ(cpu.AX | cpu.DX << 16, static_cast<u32>(r.product)) << "DX:AX";
            EXPECT_EQ(crt_long_divide(a, b), static_cast<u32>(r.quotient)) << r.a << "/" << r.b;
            EXPECT_EQ(cpu.AX | cpu.DX << 16, static_cast<u32>(r.quotient)) << "DX:AX";
            // Negative operands are negated in their own argument slots.
            EXPECT_EQ(mem_read32(cpu.SS, static_cast<u16>(cpu.SP + 4)), r.a < 0 ? 0u - a : a);
            EXPECT_EQ(mem_read32(cpu.SS, static_cast<u16>(cpu.SP + 8)), r.b < 0 ? 0u - b : b);
        }
        // The assigning form gets the address of the dividend and must store the quotient there as
        // well as return it.
        ds_write32(0x3000, a);
        EXPECT_EQ(crt_long_divide_assign(0x3000, b), static_cast<u32>(r.quotient));
        EXPECT_EQ(ds_read32(0x3000), static_cast<u32>(r.quotient));
    }
    EXPECT_EQ(crt_labs(0xFFFFFFF6u), 10u);
    // 0x80000000 has no positive counterpart in 32 bits and comes back unchanged.
    EXPECT_EQ(crt_labs(0x80000000u), 0x80000000u);
}

TEST_F(CrtNumber, DivideByZeroTraps) {
    divide_traps = 0;
    crt_divide_trap = [] { ++divide_traps; };
    // The four words are the dividend 5 and the divisor 0, each as a low and a high word.
    crt_call_frame frame({5, 0, 0, 0});
    EXPECT_EQ(crt_long_divide(5, 0), 0u);
    EXPECT_EQ(divide_traps, 1);
}

TEST_F(CrtNumber, Generator) {
    // The number is taken from the high word of the new seed: 0x0029 is 41.
    EXPECT_EQ(crt_rand(), 41);
    EXPECT_EQ(ds_read32(CRT_RAND_SEED), 0x0029E2C0u);
    // The top bit is masked off: the high word 0xC823 becomes 0x4823, which is 18467, while DX
    // keeps the full word.
    EXPECT_EQ(crt_rand(), 18467);
    EXPECT_EQ(ds_read32(CRT_RAND_SEED), 0xC823F683u);
    EXPECT_EQ(cpu.DX, 0xC823);
    // With every bit set beforehand, a high word that crt_srand left uncleared would show up in
    // the check below.
    ds_write32(CRT_RAND_SEED, 0xFFFFFFFFu);
    EXPECT_EQ(crt_srand(5), 5);
    EXPECT_EQ(ds_read32(CRT_RAND_SEED), 5u);
}

} // namespace
