// Game file helpers.
#include "file_helpers.h"

#include "crt_data.h"
#include "crt_needs.h"
#include "crt_stream.h"
#include "dispatch.h"
#include "glue_crt_file.h"
#include "glue_crt_number.h"
#include "glue_crt_printf.h"
#include "glue_crt_stdio.h"
#include "glue_crt_stream.h"
#include "glue_crt_string.h"
#include "glue_file_helpers.h"

namespace {

constexpr u16 END_OF_FILE = 0xFFFF;
constexpr u16 STRING_MAX = 79;
// F000h bytes, a whole number of 512-byte sectors that still fits the 16-bit count of a DOS read.
constexpr u16 READ_PIECE = 61440;

void dos(u16 ax) {
    cpu.AX = ax;
    crt_int21();
}

} // namespace

// Builds the full name in dest: a leading '*' is dropped, so "*ERRORS.DB" becomes "ERRORS.DB", and
// the folder is put in front only when its switch is set. Dest needs room for the folder and the
// name.
far_pointer game_file_path(far_pointer dest, far_pointer name) {
    if (far_read8(name) == '*') name = far_add(name, 1);
    if (ds_read16(FILES_FOLDER_SET) != 0) {
        crt_needs.file_path_join(name, far_make(DATA_SEGMENT, FILES_FOLDER), dest);
    } else {
        call_crt_far_strcpy(dest, name);
    }
    cpu.AX = far_offset(dest);
    cpu.DX = far_segment(dest);
    return dest;
}

u16 game_file_open(u16 mode, far_pointer name) {
    // The full name in an 80-byte buffer of the frame (BP = entry SP - 2).
    const u16 bp = static_cast<u16>(cpu.SP - 2);
    const u16 buffer = static_cast<u16>(bp - 80);
    const u16 sp = cpu.SP;
    // SP moves below the buffer so that the calls' own pushes don't overwrite the path. crt_fopen
    // gets only the offset, which relies on the stack lying in the data segment.
    cpu.SP = buffer;
    call_game_file_path(far_make(cpu.SS, buffer), name);
    const u16 stream = call_crt_fopen(buffer, mode);
    cpu.SP = sp;
    cpu.AX = stream;
    return stream;
}

u16 game_file_exists(u16 name) {
    return call_game_file_test_open(name);
}

// Tests for a file by opening and closing it while critical_error_handler stands in for the
// interrupt 24h vector. Returns FFFFh when the open worked and 0 when it failed.
u16 game_file_test_open(u16 name) {
    const u16 bp = static_cast<u16>(cpu.SP - 2);
    const u16 copy = static_cast<u16>(bp - 83);
    const u16 full = static_cast<u16>(bp - 164);
    const u16 sp = cpu.SP;
    cpu.SP = static_cast<u16>(full - 2);
    for (u16 i = 0; i < STRING_MAX; ++i) {
        const u8 c = ds_read8(static_cast<u16>(name + i));
        mem_write8(cpu.SS, static_cast<u16>(copy + i), c);
        if (c == 0) break;
    }
    // Ends a name of 79 or more characters, for which the loop stops without having copied a NUL.
    mem_write8(cpu.SS, static_cast<u16>(copy + STRING_MAX), 0);
    call_game_file_path(far_make(cpu.SS, full), far_make(cpu.SS, copy));

    // Function 35h returns the current vector in ES:BX. It has to be saved before function 25h
    // replaces it, since both the handler and the restore below read it back.
    dos(0x3524);
    mem_write16(FILES_HANDLER_SEGMENT, 0x0006, cpu.BX);
    mem_write16(FILES_HANDLER_SEGMENT, 0x0008, cpu.ES);
    const u16 ds = cpu.DS;
    cpu.DS = FILES_HANDLER_SEGMENT;
    cpu.DX = FILES_HANDLER_OFFSET;
    dos(0x2524);
    // DOS takes the file name from DS:DX, and the path lies on the stack.
    cpu.DS = cpu.SS;
    cpu.DX = full;
    dos(0x3D00);
    u16 result = 0;
    if (!(cpu_flags() & FLAG_CF)) {
        // The open returned a handle in AX, and it is closed at once because only the success
        // matters.
        cpu.BX = cpu.AX;
        dos(0x3E00);
        result = 0xFFFF;
    }
    // Reached on success and failure alike, so the previous handler is back before the caller goes
    // on.
    cpu.DX = mem_read16(FILES_HANDLER_SEGMENT, 0x0006);
    cpu.DS = mem_read16(FILES_HANDLER_SEGMENT, 0x0008);
    dos(0x2524);
    cpu.DS = ds;
    cpu.SP = sp;
    cpu.AX = result;
    return result;
}

void critical_error_handler() {
    // Drive not ready (DI low byte 2) with failing allowed (AH bit 3): fail at once.
    if (lo_byte(cpu.DI) == 2 && (cpu_ah() & 0x08)) {
        // Answer 3 tells DOS to fail the call, so the open in game_file_test_open comes back with
        // carry set and no prompt appears.
        cpu_set_al(3);
        return;
    }
    // Others go on to the previous handler, as a far jump with the interrupt frame in place:
    // here a nested interrupt whose answer stays in AL.
    cpu_push16(cpu_flags());
    cpu_push16(0xFFFF);
    cpu_push16(0x0024);
    cpu_far_call(mem_read16(FILES_HANDLER_SEGMENT, 0x0008),
                 mem_read16(FILES_HANDLER_SEGMENT, 0x0006));
}

// Reads size * count bytes to far memory, first what the stream has buffered, then straight from
// DOS in pieces. Returns the number of whole items read. For 100000 bytes with 500 buffered, it
// copies 500 and then asks for 61440 and 38060.
u32 file_read_far_block(u32 size, u16 stream, u32 count, far_pointer destination) {
    // Also keeps the division at the end from dividing by zero.
    if (size == 0) {
        cpu.AX = cpu.DX = 0;
        return 0;
    }
    const u32 total = count == 1 ? size : call_crt_long_multiply(size, count);
    u32 got = 0, asked = 0;
    const i16 buffered = stream_count(stream);
    if (buffered > 0) {
        const u32 n = total < static_cast<u32>(buffered) ? total : static_cast<u32>(buffered);
        call_crt_far_memcpy(destination, far_make(DATA_SEGMENT, stream_next(stream)),
                            static_cast<u16>(n));
        // The bytes taken must leave the stream's buffer, or a later read would deliver them
        // again.
        stream_set_next(stream, static_cast<u16>(stream_next(stream) + n));
        stream_set_count(stream, static_cast<i16>(buffered - n));
        got = asked = n;
        destination =
            far_make(far_segment(destination), static_cast<u16>(far_offset(destination) + n));
    }
    // Once the buffer is used up, the stream is set unbuffered, as the reads below go past its
    // buffer. If bytes are still buffered, the request is already met and the loop doesn't run.
    if (stream_count(stream) <= 0 && !(stream_flags(stream) & 0x04)) call_crt_setbuf(stream, 0);
    const u16 bp = static_cast<u16>(cpu.SP - 2);
    const u16 count_word = static_cast<u16>(bp - 14);
    while (asked < total) {
        // The loop counts bytes asked for, while the piece follows bytes received. At the end of
        // the file reads bring nothing, yet asked still grows, so the loop ends: 100000 wanted
        // from a 70000-byte file gives 61440, then 8560.
        const u32 left = total - got;
        const u16 piece = static_cast<u16>(left < READ_PIECE ? left : READ_PIECE);
        if (call_crt_dos_read(stream_handle(stream), destination, piece, count_word) != 0) break;
        const u16 read = mem_read16(cpu.SS, count_word);
        got += read;
        u32 offset = static_cast<u32>(far_offset(destination)) + read;
        u16 segment = far_segment(destination);
        // A carry out of the offset moves the segment on by 64 KB: offset 2000h plus F000h bytes
        // gives 1000h in the segment 1000h higher.
        if (offset > 0xFFFF) segment = static_cast<u16>(segment + 0x1000);
        destination = far_make(segment, static_cast<u16>(offset));
        asked += piece;
    }
    // The division drops a partly read last item.
    const u32 items = got == size ? 1 : call_crt_long_divide(got, size);
    cpu.AX = static_cast<u16>(items);
    cpu.DX = static_cast<u16>(items >> 16);
    return items;
}

// Reads a string as file_write_string stores it, up to its NUL or 79 bytes, so the buffer needs at
// most 79 bytes. Returns the buffer's address.
u16 file_read_string(u16 stream, u16 buffer) {
    // At the end of the file the string stops and is terminated there (the game would store
    // FFh bytes and no NUL).
    u16 stored = 0;
    for (;;) {
        const u16 c = call_crt_getc(stream);
        if (c == END_OF_FILE) {
            ds_write8(static_cast<u16>(buffer + stored), 0);
            cpu.AX = buffer;
            return buffer;
        }
        ds_write8(static_cast<u16>(buffer + stored), lo_byte(c));
        ++stored;
        if (lo_byte(c) == 0 || stored >= STRING_MAX) break;
    }
    call_crt_getc(stream); // the 1Ah after the NUL
    cpu.AX = buffer;
    return buffer;
}

// Stores the NUL and a 1Ah after it: "abc" takes five bytes, 61h 62h 63h 00h 1Ah. file_read_string
// counts on that extra byte and skips it.
void file_write_string(u16 stream, u16 text) {
    for (u16 p = text;; p = static_cast<u16>(p + 1)) {
        const u8 c = ds_read8(p);
        call_crt_putc(c, stream);
        if (c == 0) break;
    }
    call_crt_putc(0x1A, stream);
}

void console_write_line(u16 new_line, far_pointer text) {
    const u16 length = call_crt_far_strlen(text);
    const u16 ds = cpu.DS;
    // Function 40h writes CX bytes from DS:DX to handle 1, standard output. DS is pointed at the
    // text for the call and must be put back, because near data is reached through it.
    cpu.BX = 1;
    cpu.CX = length;
    cpu.DS = far_segment(text);
    cpu.DX = far_offset(text);
    dos(0x4000);
    cpu.DS = ds;
    if (new_line != 0) {
        cpu.DX = '\n';
        dos(0x0200);
        cpu.DX = '\r';
        dos(0x0200);
    }
}

// Appends that many "0" characters and then overwrites them from the left. For 42 in 3 digits, 100
// doesn't fit and its 0 stays, then 10 gives '4' and 1 gives '2': "042". The number must be below
// ten to the power of digits, with at most 5 digits.
far_pointer text_append_zero_padded_number(u16 number, u16 digits, far_pointer text) {
    const u16 start = call_crt_far_strlen(text);
    for (u16 i = 0; i < digits; ++i)
        call_crt_far_strcat(text, far_make(DATA_SEGMENT, FILES_ZERO_TEXT));
    i16 e = 1;
    // Stops at 10000, the largest power of ten that an i16 holds.
    for (u16 i = 1; i < digits && i < 5; ++i) e = static_cast<i16>(e * 10);
    i16 n = static_cast<i16>(number);
    for (u16 i = 0; i < digits; ++i) {
        const far_pointer at = far_add(text, static_cast<u16>(start + i));
        if (e > 0 && n >= e) {
            far_write8(at, static_cast<u8>('0' + n / e));
            n = static_cast<i16>(n % e);
        }
        e = static_cast<i16>(e / 10);
    }
    cpu.AX = far_offset(text);
    cpu.DX = far_segment(text);
    return text;
}

void debug_log(u16 a, u16 b, u16 c, u16 text) {
    // The first successful open of a run starts the log afresh, and later ones append. If the open
    // fails the mark stays clear, so the next call tries the fresh start again.
    const u16 mode = ds_read8(FILES_LOG_OPENED) ? FILES_MODE_AT : FILES_MODE_WT;
    const u16 name = ds_read8(FILES_LOG_OPENED) ? FILES_LOG_NAME_2 : FILES_LOG_NAME;
    const u16 stream = call_crt_fopen(name, mode);
    if (stream == 0) return;
    ds_write8(FILES_LOG_OPENED, 1);
    // The arguments go on the stack last first, as a C variadic call expects, and the caller
    // removes their 8 bytes afterwards.
    cpu_push16(text);
    cpu_push16(c);
    cpu_push16(b);
    cpu_push16(a);
    call_crt_fprintf(stream, FILES_LOG_FORMAT);
    cpu.SP = static_cast<u16>(cpu.SP + 8);
    // Closing after each entry gets it out to the file even if the program stops soon after.
    call_crt_fclose(stream);
}
