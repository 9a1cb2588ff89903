/*
 * Converts numbers to and from text in the data segment, does signed 32-bit arithmetic on unsigned
 * values, and steps a random seed. Both text writers share one digit loop, and both divisions
 * share one sign-and-magnitude routine. Long results also go to DX:AX, where 16-bit callers read
 * them.
 */
#include "crt_number.h"

#include "crt_data.h"
#include "glue_crt_number.h"

namespace {

u32 set_dx_ax(u32 v) {
    cpu.AX = static_cast<u16>(v);
    cpu.DX = static_cast<u16>(v >> 16);
    return v;
}

// Digits from the lowest, then reversed in place; a '-' in front stays where it is.
u16 to_text(u32 value, bool negative, u16 buffer, u16 radix) {
    if (radix == 0) {
        crt_divide_trap(); // R6003 unless a handler returns
        return buffer;
    }
    if (radix == 1) {
        // Division by 1 never brings a nonzero value down: the digits would run on through
        // the whole segment. Only the NUL is written.
        ds_write8(buffer, 0);
        return buffer;
    }
    u16 at = buffer;
    if (negative) {
        ds_write8(at, '-');
        at = static_cast<u16>(at + 1);
        value = 0u - value;
    }
    const u16 first = at;
    // The body runs before the test, so 0 gives one digit. 123 is first written as 321.
    do {
        const u32 digit = value % radix;
        value /= radix;
        ds_write8(at, static_cast<u8>(digit > 9 ? 'a' + digit - 10 : '0' + digit));
        at = static_cast<u16>(at + 1);
    } while (value != 0);
    ds_write8(at, 0);
    // Comparing distances from the first digit keeps the swap right when the buffer wraps past
    // FFFFh.
    for (u16 lo = first, hi = static_cast<u16>(at - 1);
         static_cast<u16>(hi - first) > static_cast<u16>(lo - first);
         lo = static_cast<u16>(lo + 1), hi = static_cast<u16>(hi - 1)) {
        const u8 t = ds_read8(lo);
        ds_write8(lo, ds_read8(hi));
        ds_write8(hi, t);
    }
    return buffer;
}

u32 divide(u32 a, u32 b) {
    bool negative = false;
    if (static_cast<i32>(a) < 0) {
        a = 0u - a;
        negative = !negative;
    }
    if (static_cast<i32>(b) < 0) {
        b = 0u - b;
        negative = !negative;
    }
    if (b == 0) {
        crt_divide_trap();
        return 0;
    }
    // The quotient of the magnitudes truncates toward zero: -7 / 2 is -3. 80000000h / -1 wraps to
    // 80000000h.
    const u32 q = a / b;
    return negative ? 0u - q : q;
}

} // namespace

u32 crt_atol(u16 s) {
    while (ds_read8(s) == ' ' || ds_read8(s) == '\t') s = static_cast<u16>(s + 1);
    const u8 sign = ds_read8(s);
    if (sign == '+' || sign == '-') s = static_cast<u16>(s + 1);
    u32 value = 0;
    for (u8 c = ds_read8(s); c >= '0' && c <= '9'; c = ds_read8(s)) {
        // Overflow wraps at 32 bits: 4294967297 reads as 1.
        value = value * 10 + (c - '0');
        s = static_cast<u16>(s + 1);
    }
    if (sign == '-') value = 0u - value;
    return set_dx_ax(value);
}

u16 crt_atoi(u16 s) {
    // The low word is kept, so 70000 reads as 4464.
    return static_cast<u16>(call_crt_atol(s));
}

u16 crt_itoa(u16 value, u16 buffer, u16 radix) {
    // Base 10 alone is signed: FFFFh is -1 there but ffff in base 16.
    if (radix == 10) {
        const i16 v = static_cast<i16>(value);
        return to_text(static_cast<u32>(static_cast<i32>(v)), v < 0, buffer, radix);
    }
    return to_text(value, false, buffer, radix);
}

u16 crt_ltoa(u32 value, u16 buffer, u16 radix) {
    return to_text(value, radix == 10 && static_cast<i32>(value) < 0, buffer, radix);
}

u32 crt_labs(u32 value) {
    return set_dx_ax(static_cast<i32>(value) < 0 ? 0u - value : value);
}

u32 crt_long_multiply(u32 a, u32 b) {
    return set_dx_ax(a * b);
}

u32 crt_long_divide(u32 a, u32 b) {
    if (static_cast<i32>(a) < 0) mem_write32(cpu.SS, static_cast<u16>(cpu.SP + 4), 0u - a);
    if (static_cast<i32>(b) < 0) mem_write32(cpu.SS, static_cast<u16>(cpu.SP + 8), 0u - b);
    return set_dx_ax(divide(a, b));
}

u32 crt_long_divide_assign(u16 p, u32 b) {
    const u32 q = divide(ds_read32(p), b);
    // If the divisor is 0 and the trap returns, 0 is stored.
    ds_write32(p, q);
    return set_dx_ax(q);
}

u16 crt_rand() {
    // The whole 32-bit seed is kept, but bits 16 to 30 are returned, 0 to 32767. From seed 1 the
    // next is 2745024, giving 41.
    const u32 seed = ds_read32(CRT_RAND_SEED) * 214013u + 2531011u;
    ds_write32(CRT_RAND_SEED, seed);
    cpu.DX = static_cast<u16>(seed >> 16);
    cpu.AX = static_cast<u16>((seed >> 16) & 0x7FFF);
    return cpu.AX;
}

u16 crt_srand(u16 seed) {
    // The 32-bit write also clears the seed's high word.
    ds_write32(CRT_RAND_SEED, seed);
    cpu.AX = seed;
    return seed;
}
