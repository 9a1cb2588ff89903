/*
 * Formats text into a stream, driven by a table that maps each format character and the current
 * state to the next state. The loop in crt_output collects flags, width, precision and size in one
 * engine record; a conversion then fetches its argument, builds the text and passes it to
 * emit_field, which pads it and sends it out byte by byte. Arguments are read through a cursor
 * into the caller's stack, so a conversion must consume exactly its argument's size. The print
 * routines differ in where the variable arguments start and how the stream is prepared and
 * finished.
 */
#include "crt_printf.h"

#include "crt_data.h"
#include "crt_stdio.h"
#include "crt_stream.h"
#include "glue_crt_printf.h"
#include "glue_crt_stdio.h"
#include "glue_crt_stream.h"

#include <array>

namespace {

// Conversion flags.
constexpr u16 F_PLUS = 0x0001;
constexpr u16 F_SPACE = 0x0002;
constexpr u16 F_LEFT = 0x0004;
constexpr u16 F_ZERO = 0x0008;
constexpr u16 F_LONG = 0x0010;
constexpr u16 F_FAR = 0x0020;
constexpr u16 F_SIGNED = 0x0040;
constexpr u16 F_ALT = 0x0080;
constexpr u16 F_NEGATIVE = 0x0100;
constexpr u16 F_OCTAL_ZERO = 0x0200;
constexpr u16 F_LONG_DOUBLE = 0x0400;
constexpr u16 F_SHORT = 0x0800;
constexpr u16 F_NEAR = 0x1000;

// Scratch places relative to the engine's frame pointer (entry SP - 2).
constexpr u16 DIGITS_END = 21;  // the last digit at BP - 21
constexpr u16 SIGN_AT = 14;     // sign or hexadecimal prefix at BP - 14 and BP - 13
constexpr u16 FLSBUF_GAP = 393; // character at BP - 395, stream at BP - 393

// One record lives through a whole crt_output call: the stream, argument cursor and written count
// run on, while flags, width, precision and prefix length start afresh at each conversion. The
// prefix bytes are not cleared; prefix_length tells how many of them count.
struct engine {
    u16 stream;
    u16 bp;
    u16 args;
    i16 written; // -1 after an output error
    u16 flags;
    u16 width;
    i16 precision; // -1: none
    u16 prefix_length;
    u8 prefix[2];
};

u16 next_word(engine &e) {
    const u16 v = mem_read16(cpu.SS, e.args);
    e.args = static_cast<u16>(e.args + 2);
    return v;
}

u32 next_long(engine &e) {
    const u32 v = mem_read32(cpu.SS, e.args);
    e.args = static_cast<u16>(e.args + 4);
    return v;
}

far_pointer next_pointer(engine &e) {
    if (e.flags & F_FAR) {
        const u32 v = next_long(e);
        return far_make(static_cast<u16>(v >> 16), static_cast<u16>(v));
    }
    const u16 off = next_word(e);
    // A zero near offset becomes a zero far pointer, so callers test for null in one way.
    return off == 0 ? 0 : far_make(DATA_SEGMENT, off);
}

void put(engine &e, u8 c) {
    if (e.written < 0) return;
    // The count drops before the test: while it stays at 0 or above, the byte fits the buffer.
    // Below 0, crt_flsbuf gets the byte. Once written is -1, later calls emit nothing.
    const i16 count = static_cast<i16>(stream_count(e.stream) - 1);
    stream_set_count(e.stream, count);
    if (count >= 0) {
        const u16 at = stream_next(e.stream);
        ds_write8(at, c);
        stream_set_next(e.stream, static_cast<u16>(at + 1));
    } else {
        const u16 word = static_cast<u16>(static_cast<i16>(static_cast<i8>(c)));
        crt_call_frame frame({word, e.stream}, FLSBUF_GAP);
        if (crt_flsbuf(word, e.stream) == 0xFFFF) {
            e.written = -1;
            return;
        }
    }
    ++e.written;
}

void put_repeated(engine &e, u8 c, i32 n) {
    for (i32 i = 0; i < n; ++i) put(e, c);
}

// Emits a field of n characters read from text (wrapping within its segment).
void emit_field(engine &e, far_pointer text, u16 n) {
    if (e.flags & F_SIGNED) {
        e.prefix_length = 0;
        if (e.flags & F_NEGATIVE)
            e.prefix[0] = '-';
        else if (e.flags & F_PLUS)
            e.prefix[0] = '+';
        else if (e.flags & F_SPACE)
            e.prefix[0] = ' ';
        else
            e.prefix[0] = 0;
        if (e.prefix[0] != 0) e.prefix_length = 1;
    }
    for (u16 i = 0; i < e.prefix_length; ++i)
        mem_write8(cpu.SS, static_cast<u16>(e.bp - SIGN_AT + i), e.prefix[i]);
    const i32 pad = static_cast<i32>(e.width) - e.prefix_length - n;
    const bool left = (e.flags & F_LEFT) != 0, zero = (e.flags & F_ZERO) != 0;
    // Spaces go before the prefix but zeros after it: %05d of -42 gives -0042, while %5d gives two
    // spaces and -42. Left alignment overrides zero filling.
    if (!left && !zero) put_repeated(e, ' ', pad);
    for (u16 i = 0; i < e.prefix_length; ++i) put(e, e.prefix[i]);
    if (zero && !left) put_repeated(e, '0', pad);
    for (u16 i = 0; i < n; ++i) put(e, far_read8(far_add(text, i)));
    if (left) put_repeated(e, ' ', pad);
}

void convert_integer(engine &e, u8 c) {
    u16 radix = 10;
    bool upper = false;
    if (c == 'd' || c == 'i')
        e.flags |= F_SIGNED;
    else if (c == 'o') {
        radix = 8;
        if (e.flags & F_ALT) e.flags |= F_OCTAL_ZERO;
    } else if (c == 'x' || c == 'X') {
        radix = 16;
        upper = c == 'X';
        if (e.flags & F_ALT) {
            e.prefix[0] = '0';
            e.prefix[1] = static_cast<u8>(c);
            e.prefix_length = 2;
        }
    }
    u32 value;
    // A long takes 4 bytes, anything else one word, sign-extended for d and i. FFFFh prints as -1
    // with %d and as 65535 with %u.
    if (e.flags & F_LONG)
        value = next_long(e);
    else if (e.flags & F_SIGNED)
        value = static_cast<u32>(static_cast<i32>(static_cast<i16>(next_word(e))));
    else
        value = next_word(e);
    if ((e.flags & F_SIGNED) && static_cast<i32>(value) < 0) {
        e.flags |= F_NEGATIVE;
        value = 0u - value;
    }
    i32 precision = e.precision;
    // Without a precision, the minimum of 1 digit makes 0 print as 0. A stated precision cancels
    // zero filling, and with %.0d the value 0 yields no digits at all.
    if (precision < 0) {
        precision = 1;
    } else {
        e.flags &= ~F_ZERO;
    }
    // Zero takes no 0x, even with the # flag.
    if (value == 0) e.prefix_length = 0;
    // Digits downward, the last one at BP - 21.
    u16 at = static_cast<u16>(e.bp - DIGITS_END);
    u16 digits = 0;
    // Precision adds leading zeros here: %.4d of 42 stores 2, 4, 0, 0 downward and reads 0042. The
    // cursor ends one below the top digit.
    while (value != 0 || digits < precision) {
        const u32 d = value % radix;
        value /= radix;
        const u8 ch = static_cast<u8>(d < 10 ? '0' + d : (upper ? 'A' : 'a') + d - 10);
        mem_write8(cpu.SS, at, ch);
        at = static_cast<u16>(at - 1);
        ++digits;
    }
    // %#o of 8 gives 010. A leading 0 that is already there, as from the value 0, is not doubled.
    if ((e.flags & F_OCTAL_ZERO) &&
        (digits == 0 || mem_read8(cpu.SS, static_cast<u16>(at + 1)) != '0')) {
        mem_write8(cpu.SS, at, '0');
        at = static_cast<u16>(at - 1);
        ++digits;
    }
    emit_field(e, far_make(cpu.SS, static_cast<u16>(at + 1)), digits);
}

void convert_pointer(engine &e) {
    std::array<u8, 9> text{};
    u16 n = 0;
    auto hex4 = [&](u16 v) {
        for (int shift = 12; shift >= 0; shift -= 4) {
            const u16 d = (v >> shift) & 15;
            text[n++] = static_cast<u8>(d < 10 ? '0' + d : 'A' + d - 10);
        }
    };
    if (e.flags & (F_FAR | F_LONG)) {
        const u32 v = next_long(e);
        const u16 offset = static_cast<u16>(v), segment = static_cast<u16>(v >> 16);
        // The four bytes are consumed even when N or h hides the segment. 1234h:00ABh prints as
        // 1234:00AB, whose nine characters fill text exactly.
        if (!(e.flags & (F_NEAR | F_SHORT))) {
            hex4(segment);
            text[n++] = ':';
        }
        hex4(offset);
    } else {
        hex4(next_word(e));
    }
    // The text goes into the conversion buffer at BP - 369.
    const u16 buffer = static_cast<u16>(e.bp - 369);
    for (u16 i = 0; i < n; ++i) mem_write8(cpu.SS, static_cast<u16>(buffer + i), text[i]);
    emit_field(e, far_make(cpu.SS, buffer), n);
}

void convert(engine &e, u8 c) {
    switch (c) {
    case 'd':
    case 'i':
    case 'u':
    case 'o':
    case 'x':
    case 'X': convert_integer(e, c); return;
    case 'c': {
        const u16 buffer = static_cast<u16>(e.bp - 369);
        // A character argument occupies a full word on the stack, so the word is consumed and its
        // low byte printed.
        mem_write8(cpu.SS, buffer, lo_byte(next_word(e)));
        emit_field(e, far_make(cpu.SS, buffer), 1);
        return;
    }
    case 's': {
        const far_pointer s = next_pointer(e);
        if (s == 0) {
            emit_field(e, far_make(DATA_SEGMENT, CRT_NULL_TEXT), ds_read16(CRT_NULL_TEXT_LENGTH));
            return;
        }
        u16 n = 0;
        // Stops at the NUL or at the precision, whichever comes first; the FFFFh limit keeps n
        // from wrapping to 0 and looping forever.
        while (far_read8(far_add(s, n)) != 0 && (e.precision < 0 || n < e.precision) && n != 0xFFFF)
            ++n;
        emit_field(e, s, n);
        return;
    }
    case 'p': convert_pointer(e); return;
    case 'n': {
        // A null pointer would write the count over interrupt vector 0: nothing is stored.
        const far_pointer p = next_pointer(e);
        if (p == 0) return;
        far_write16(p, static_cast<u16>(e.written));
        if (e.flags & F_LONG) far_write16(far_add(p, 2), 0);
        return;
    }
    default:
        // e, E, f, g, G: the game never formats floating point and the run-time's routines for
        // it are the no-floating-point stubs; the argument is consumed and the field is empty.
        e.flags |= F_SIGNED;
        e.args = static_cast<u16>(e.args + ((e.flags & F_LONG_DOUBLE) ? 10 : 8));
        emit_field(e, far_make(cpu.SS, static_cast<u16>(e.bp - 369)), 0);
        return;
    }
}

u8 class_of(u8 c) {
    if (c < 0x20 || c > 0x78) return 0;
    // Each byte packs two tables. The low half is the class of a character; the high half, read by
    // next_state at state + class * 8, is the next state, so state 1 with class 2 reads entry 17.
    return ds_read8(static_cast<u16>(CRT_FORMAT_CLASS_TABLE + c - 0x20)) & 0x0F;
}

u8 next_state(u8 state, u8 cls) {
    return ds_read8(static_cast<u16>(CRT_FORMAT_CLASS_TABLE + state + cls * 8)) >> 4;
}

} // namespace

u16 crt_output(u16 stream, u16 format, u16 args) {
    const u16 entry_sp = cpu.SP;
    // The conversion buffer starts at BP - 369, which is 371 below the entry SP, so that much must
    // be free above the stack limit. Testing for less than 371 first stops the subtraction from
    // wrapping.
    if (entry_sp < 371 || static_cast<u16>(entry_sp - 371) < crt_stack_limit()) {
        cpu_push16(CRT_CODE_SEGMENT);
        cpu_push16(0x1978);
        cpu.AX = 369;
        crt_chkstk(); // a stack overflow
        cpu.SP = entry_sp;
        return 0xFFFF;
    }
    engine e{};
    e.stream = stream;
    e.bp = static_cast<u16>(entry_sp - 2);
    e.args = args;
    u8 state = 0;
    for (;;) {
        const u8 c = ds_read8(format);
        if (c == 0) break;
        format = static_cast<u16>(format + 1);
        state = next_state(state, class_of(c));
        switch (state) {
        case 0: put(e, c); break;
        case 1:
            // Without this reset, the flags and width of the last conversion would carry over.
            e.flags = 0;
            e.width = 0;
            e.precision = -1;
            e.prefix_length = 0;
            break;
        case 2:
            if (c == ' ')
                e.flags |= F_SPACE;
            else if (c == '+')
                e.flags |= F_PLUS;
            else if (c == '-')
                e.flags |= F_LEFT;
            else if (c == '#')
                e.flags |= F_ALT;
            else if (c == '0')
                e.flags |= F_ZERO;
            break;
        case 3:
            if (c == '*') {
                i16 w = static_cast<i16>(next_word(e));
                // %*d with a width of -5 means left-aligned in 5 columns.
                if (w < 0) {
                    e.flags |= F_LEFT;
                    w = static_cast<i16>(-w);
                }
                e.width = static_cast<u16>(w);
            } else {
                e.width = static_cast<u16>(e.width * 10 + (c - '0'));
            }
            break;
        // Precision starts from 0 here, so a point without digits means 0; digits build on it, and
        // .12 goes 0, 1, 12.
        case 4: e.precision = 0; break;
        case 5:
            if (c == '*') {
                const i16 p = static_cast<i16>(next_word(e));
                e.precision = p < 0 ? -1 : p;
            } else {
                e.precision = static_cast<i16>(e.precision * 10 + (c - '0'));
            }
            break;
        case 6:
            if (c == 'F')
                e.flags |= F_FAR;
            else if (c == 'N')
                e.flags |= F_NEAR;
            else if (c == 'l')
                e.flags |= F_LONG;
            else if (c == 'L')
                e.flags |= F_LONG_DOUBLE;
            else if (c == 'h')
                e.flags |= F_SHORT;
            break;
        case 7: convert(e, c); break;
        default: break;
        }
        if (e.written < 0) break;
    }
    // The advanced cursors are written back into this call's format and argument slots on the
    // stack.
    mem_write16(cpu.SS, static_cast<u16>(entry_sp + 6), format);
    mem_write16(cpu.SS, static_cast<u16>(entry_sp + 8), e.args);
    cpu.AX = static_cast<u16>(e.written);
    return cpu.AX;
}

u16 crt_sprintf(u16 buffer, u16 format) {
    // The variable arguments start after the 4-byte return address and two word parameters, hence
    // SP + 8; crt_printf has one parameter and uses SP + 6.
    const u16 args = static_cast<u16>(cpu.SP + 8);
    constexpr u16 s = CRT_SPRINTF_STREAM;
    stream_set_next(s, buffer);
    stream_set_base(s, buffer);
    stream_set_count(s, 0x7FFF);
    stream_set_flags(s, CRT_STREAM_WRITE | CRT_STREAM_STRING);
    const u16 result = call_crt_output(s, format, args);
    // The closing NUL goes through the same count as the characters but is not part of the result.
    const i16 count = static_cast<i16>(stream_count(s) - 1);
    stream_set_count(s, count);
    if (count >= 0) {
        ds_write8(stream_next(s), 0);
        stream_set_next(s, static_cast<u16>(stream_next(s) + 1));
    } else {
        call_crt_flsbuf(0, s);
    }
    cpu.AX = result;
    return result;
}

namespace {

u16 print_to(u16 stream, u16 format, u16 args) {
    // The flag from crt_stbuf must reach crt_ftbuf for the same stream, after the output. AX is
    // set last because the closing call may change it.
    const u16 flag = call_crt_stbuf(stream);
    const u16 result = call_crt_output(stream, format, args);
    call_crt_ftbuf(flag, stream);
    cpu.AX = result;
    return result;
}

} // namespace

u16 crt_printf(u16 format) {
    return print_to(CRT_STDOUT, format, static_cast<u16>(cpu.SP + 6));
}

u16 crt_fprintf(u16 stream, u16 format) {
    return print_to(stream, format, static_cast<u16>(cpu.SP + 8));
}
