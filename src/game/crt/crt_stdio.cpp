/*
 * Moves bytes between the program's memory and a stream: single bytes, lines, blocks, and the file
 * position. A get or put uses the stream's next and count words while count allows, then falls
 * back on crt_filbuf or crt_flsbuf, which deal with the handle and restart the buffer. Block
 * transfers bypass the buffer for whole multiples of its size. Position calls correct the handle's
 * position for bytes still held in the buffer. An update stream needs a seek or rewind between
 * reading and writing, except for a write after end of file.
 */
#include "crt_stdio.h"

#include "crt_data.h"
#include "crt_file.h"
#include "crt_stream.h"
#include "glue_crt_file.h"
#include "glue_crt_stdio.h"
#include "glue_crt_stream.h"

#include <algorithm>

namespace {

// The 16-bit form of -1. Data bytes come back as 0 to 0xFF, so a byte 0xFF is returned as 0x00FF
// and stays distinct from failure.
constexpr u16 FAIL = 0xFFFF;

void set_flag(u16 stream, u8 bit) {
    stream_set_flags(stream, stream_flags(stream) | bit);
}
void clear_flag(u16 stream, u8 bit) {
    stream_set_flags(stream, stream_flags(stream) & ~bit);
}

u16 fail_with_error(u16 stream) {
    set_flag(stream, CRT_STREAM_ERROR);
    return FAIL;
}

bool is_text_handle(u16 stream) {
    return (crt_handle_flags(stream_handle(stream)) & CRT_HANDLE_TEXT) != 0;
}

// Equal offsets give 0, and a range may wrap past 0xFFFF. crt_ftell adds the result to a text
// buffer's length because each LF stands for a CR LF pair in the file.
u16 count_lf(u16 from, u16 to) {
    u16 n = 0;
    for (u16 p = from; p != to; p = static_cast<u16>(p + 1)) n += ds_read8(p) == 0x0A;
    return n;
}

// The one byte from the put's argument slot, written unbuffered.
u16 write_one(u16 stream, u16 slot) {
    if (call_crt_write(stream_handle(stream), slot, 1) == 1) return ds_read8(slot);
    return fail_with_error(stream);
}

} // namespace

// Refills the buffer and hands out its first byte, which the caller must not fetch again. A read
// of 512 bytes leaves count at 511 and next at base + 1. End of file or a read error gives FAIL,
// count 0 and the matching flag.
u16 crt_filbuf(u16 stream) {
    const u8 flags = stream_flags(stream);
    if (!(flags & 0x83) || (flags & CRT_STREAM_STRING)) return FAIL;
    if (flags & CRT_STREAM_WRITE) return fail_with_error(stream);
    set_flag(stream, CRT_STREAM_READ);
    if (!stream_has_buffer(stream)) {
        call_crt_getbuf(stream);
    }
    stream_set_next(stream, stream_base(stream));
    const u16 n =
        call_crt_read(stream_handle(stream), stream_base(stream), stream_buffer_size(stream));
    if (n == 0 || n == FAIL) {
        set_flag(stream, n == 0 ? CRT_STREAM_EOF : CRT_STREAM_ERROR);
        stream_set_count(stream, 0);
        return FAIL;
    }
    const u8 hflags = crt_handle_flags(stream_handle(stream));
    // Leaves a mark for crt_ftell, which then counts one more file byte for the ^Z that was read
    // but is not in the buffer.
    if ((hflags & (CRT_HANDLE_TEXT | CRT_HANDLE_EOF)) == (CRT_HANDLE_TEXT | CRT_HANDLE_EOF) &&
        !(stream_flags(stream) & (CRT_STREAM_WRITE | CRT_STREAM_UPDATE)))
        stream_set_flags2(stream, stream_flags2(stream) | CRT_STREAM2_CTRL_Z);
    stream_set_count(stream, static_cast<i16>(n - 1));
    const u16 at = stream_next(stream);
    stream_set_next(stream, static_cast<u16>(at + 1));
    return ds_read8(at);
}

// Takes the byte that no longer fits: writes out what the buffer holds, then starts it again with
// this byte at base. A full 512-byte buffer sends 512 bytes, then has next at base + 1 and count
// 511.
u16 crt_flsbuf(u16 c, u16 stream) {
    (void)c; // the byte is taken from its argument slot, which an unbuffered write sends
    // The word holding c is at SP + 4 on entry, so a direct C++ caller must set up a
    // crt_call_frame first, as crt_putc and crt_fwrite do.
    const u16 slot = static_cast<u16>(cpu.SP + 4);
    u8 flags = stream_flags(stream);
    if (!(flags & (CRT_STREAM_WRITE | CRT_STREAM_UPDATE)) || (flags & CRT_STREAM_STRING))
        return fail_with_error(stream);
    stream_set_count(stream, 0);
    // A reading stream may turn to writing only after end of file. Moving next back to base makes
    // pending 0 below, so bytes that were read are not written out again.
    if (flags & CRT_STREAM_READ) {
        if (!(flags & CRT_STREAM_EOF)) return fail_with_error(stream);
        stream_set_next(stream, stream_base(stream));
        flags &= ~CRT_STREAM_READ;
    }
    flags = static_cast<u8>((flags & ~CRT_STREAM_EOF) | CRT_STREAM_WRITE);
    stream_set_flags(stream, flags);
    const u8 handle = stream_handle(stream);
    if (flags & CRT_STREAM_UNBUFFERED) return write_one(stream, slot);
    if (!stream_has_buffer(stream)) {
        // These three streams get no buffer while they go to a device, so each byte is sent at
        // once; redirected to a file they are buffered.
        const bool console =
            (stream == CRT_STDOUT || stream == CRT_STDERR || stream == CRT_STDPRN) &&
            (crt_handle_flags(handle) & CRT_HANDLE_DEVICE);
        if (console) return write_one(stream, slot);
        call_crt_getbuf(stream);
        if (stream_flags(stream) & CRT_STREAM_UNBUFFERED) return write_one(stream, slot);
    }
    // Pending must be worked out before next is moved. It is 0 for a freshly attached buffer, and
    // an append handle then goes to the end of the file instead.
    const u16 base = stream_base(stream);
    const u16 pending = static_cast<u16>(stream_next(stream) - base);
    stream_set_next(stream, static_cast<u16>(base + 1));
    stream_set_count(stream, static_cast<i16>(stream_buffer_size(stream) - 1));
    u16 wrote = 0;
    if (pending != 0)
        wrote = call_crt_write(handle, base, pending);
    else if (crt_handle_flags(handle) & CRT_HANDLE_APPEND)
        call_crt_lseek(handle, 0, 2);
    const u8 byte = ds_read8(slot);
    ds_write8(base, byte);
    if (wrote != pending) return fail_with_error(stream);
    return byte;
}

// Count drops before it is tested: at 1 the last byte is handed out and count becomes 0; the next
// call stores -1 and asks for a refill.
u16 crt_getc(u16 stream) {
    const i16 count = static_cast<i16>(stream_count(stream) - 1);
    stream_set_count(stream, count);
    if (count >= 0) {
        const u16 at = stream_next(stream);
        stream_set_next(stream, static_cast<u16>(at + 1));
        return ds_read8(at);
    }
    return call_crt_filbuf(stream);
}

u16 crt_putc(u16 c, u16 stream) {
    const i16 count = static_cast<i16>(stream_count(stream) - 1);
    stream_set_count(stream, count);
    if (count >= 0) {
        const u16 at = stream_next(stream);
        ds_write8(at, lo_byte(c));
        stream_set_next(stream, static_cast<u16>(at + 1));
        return lo_byte(c);
    }
    crt_call_frame frame({c, stream}, 2); // c at entry SP - 6, the stream at entry SP - 4
    return crt_flsbuf(c, stream);
}

u16 crt_putchar(u16 c) {
    return call_crt_putc(c, CRT_STDOUT);
}

namespace {

// Whether n bytes from a and m bytes from b (offsets wrapping in the data segment) are apart.
bool ranges_apart(u16 a, u32 n, u16 b, u32 m) {
    // Differences are modulo 65536. With a = 0x1000, n = 16 and m = 4, b = 0x1010 passes (16 >=
    // 16, 0xFFF0 >= 4), while b = 0x100F fails because 15 < 16.
    return static_cast<u16>(b - a) >= n && static_cast<u16>(a - b) >= m;
}

// Whether the next run of fgets (at most `left` bytes read from the stream's buffer and
// written from `out`) stays off the stream's next and count words.
bool fgets_run_apart(u16 stream, u16 out, u16 left) {
    const i16 count = stream_count(stream);
    const u32 n = std::min<u32>(left, count > 0 ? static_cast<u32>(count) : 0);
    return ranges_apart(out, n, stream, 4) && ranges_apart(stream_next(stream), n, stream, 4);
}

} // namespace

// Stores at most n - 1 bytes, up to and including an LF, then a NUL. n = 1 reads nothing and
// stores just the NUL; a zero or negative n returns 0 with the buffer untouched.
u16 crt_fgets(u16 buffer, u16 n, u16 stream) {
    if (static_cast<i16>(n) < 1) return 0;
    u16 left = static_cast<u16>(n - 1);
    u16 out = buffer;
    while (left > 0) {
        if (stream_count(stream) > 0) {
            bool line_end = false;
            if (fgets_run_apart(stream, out, left)) {
                // The same bytes in the same order, with the stream's next and count words
                // kept in locals and stored once at the end: none of the bytes read or
                // written lies on them.
                u16 at = stream_next(stream);
                i16 count = stream_count(stream);
                while (left > 0 && count > 0) {
                    const u8 b = ds_read8(at);
                    at = static_cast<u16>(at + 1);
                    --count;
                    ds_write8(out, b);
                    out = static_cast<u16>(out + 1);
                    --left;
                    if (b == 0x0A) {
                        line_end = true;
                        break;
                    }
                }
                stream_set_next(stream, at);
                stream_set_count(stream, count);
                if (line_end) break;
                continue;
            }
            // The bytes may lie on the stream's own next and count words here, so both are read
            // from memory again for every byte.
            while (left > 0 && stream_count(stream) > 0) {
                const u16 at = stream_next(stream);
                const u8 b = ds_read8(at);
                stream_set_next(stream, static_cast<u16>(at + 1));
                stream_set_count(stream, static_cast<i16>(stream_count(stream) - 1));
                ds_write8(out, b);
                out = static_cast<u16>(out + 1);
                --left;
                if (b == 0x0A) {
                    line_end = true;
                    break;
                }
            }
            if (line_end) break;
            continue;
        }
        const u16 b = call_crt_filbuf(stream);
        if (b == FAIL) {
            // End of file is a failure only if nothing has been stored, so a last line without LF
            // is still returned. An error returns 0 even after some bytes, and without a NUL.
            if (out == buffer || (stream_flags(stream) & CRT_STREAM_ERROR)) return 0;
            break;
        }
        ds_write8(out, lo_byte(b));
        out = static_cast<u16>(out + 1);
        --left;
        if (b == 0x0A) break;
    }
    ds_write8(out, 0);
    return buffer;
}

// Drains the buffer, reads whole chunks straight into the caller's memory, and gets the tail
// through a refill. With an empty 512-byte buffer, 1300 bytes split into 1024 read directly and
// 276 through the buffer.
u16 crt_fread(u16 buffer, u16 size, u16 count, u16 stream) {
    const u16 total = static_cast<u16>(size * count);
    if (total == 0) return 0;
    u16 chunk = stream_has_buffer(stream) ? stream_buffer_size(stream) : 512;
    u16 left = total;
    u16 out = buffer;
    while (left > 0) {
        const i16 have = stream_count(stream);
        if (stream_has_buffer(stream) && have > 0) {
            const u16 n = static_cast<u16>(have) < left ? static_cast<u16>(have) : left;
            mem_copy(DATA_SEGMENT, out, DATA_SEGMENT, stream_next(stream), n);
            stream_set_next(stream, static_cast<u16>(stream_next(stream) + n));
            stream_set_count(stream, static_cast<i16>(have - n));
            out = static_cast<u16>(out + n);
            left = static_cast<u16>(left - n);
        } else if (chunk != 0 && left >= chunk) {
            const u16 want = static_cast<u16>(left - left % chunk);
            const u16 got = call_crt_read(stream_handle(stream), out, want);
            if (got == 0) {
                set_flag(stream, CRT_STREAM_EOF);
                break;
            }
            if (got == FAIL) {
                set_flag(stream, CRT_STREAM_ERROR);
                break;
            }
            out = static_cast<u16>(out + got);
            left = static_cast<u16>(left - got);
        } else {
            const u16 b = call_crt_filbuf(stream);
            if (b == FAIL) break;
            ds_write8(out, lo_byte(b));
            out = static_cast<u16>(out + 1);
            --left;
            chunk = stream_buffer_size(stream);
        }
    }
    if (left == 0) return count;
    // Only whole items count: size 10 with 23 bytes read gives 2, though the three extra bytes are
    // already in the caller's memory.
    return static_cast<u16>((total - left) / size);
}

// Works like crt_fread in reverse. A tail smaller than a chunk sends one byte through crt_flsbuf,
// which empties or attaches the buffer, and the rest is then copied into it.
u16 crt_fwrite(u16 buffer, u16 size, u16 count, u16 stream) {
    const u16 total = static_cast<u16>(size * count);
    if (total == 0) return 0;
    u16 chunk = stream_has_buffer(stream) ? stream_buffer_size(stream) : 512;
    u16 left = total;
    u16 in = buffer;
    while (left > 0) {
        const bool own = (stream_flags(stream) & CRT_STREAM_HEAP_BUFFER) ||
                         (stream_flags2(stream) & CRT_STREAM2_OWN_BUFFER);
        const i16 room = stream_count(stream);
        if (own && room > 0) {
            const u16 n = static_cast<u16>(room) < left ? static_cast<u16>(room) : left;
            mem_copy(DATA_SEGMENT, stream_next(stream), DATA_SEGMENT, in, n);
            stream_set_next(stream, static_cast<u16>(stream_next(stream) + n));
            stream_set_count(stream, static_cast<i16>(room - n));
            in = static_cast<u16>(in + n);
            left = static_cast<u16>(left - n);
        } else if (left >= chunk) {
            // Bytes already buffered come before those about to be written directly, so they must
            // go out first.
            if (stream_has_buffer(stream) && call_crt_fflush(stream) == FAIL) break;
            const u16 want = static_cast<u16>(left - left % chunk);
            const u16 wrote = call_crt_write(stream_handle(stream), in, want);
            if (wrote == FAIL) {
                set_flag(stream, CRT_STREAM_ERROR);
                break;
            }
            in = static_cast<u16>(in + wrote);
            left = static_cast<u16>(left - wrote);
            if (wrote != want) {
                set_flag(stream, CRT_STREAM_ERROR);
                break;
            }
        } else {
            const u16 b = ds_read8(in);
            u16 put;
            {
                // The byte as a word at entry SP - 18, the stream at entry SP - 16.
                crt_call_frame frame({b, stream}, 14);
                put = crt_flsbuf(b, stream);
            }
            if (put == FAIL) break;
            in = static_cast<u16>(in + 1);
            --left;
            chunk = stream_buffer_size(stream);
            // Size can still be 0 if crt_flsbuf attached no buffer. One keeps left % chunk defined
            // and sends the rest by direct writes.
            if (chunk == 0) chunk = 1;
        }
    }
    if (left == 0) return count;
    return static_cast<u16>((total - left) / size);
}

// While reading, the handle is ahead of the program by the unread bytes; while writing, it is
// behind by the waiting ones. A computed position also goes into AX (low word) and DX (high word).
u32 crt_ftell(u16 stream) {
    // crt_getc and crt_putc store -1 before asking for a refill; if that is refused, the -1
    // remains and must not enter the sums below.
    if (stream_count(stream) < 0) stream_set_count(stream, 0);
    const u8 handle = stream_handle(stream);
    const u32 pos = call_crt_lseek(handle, 0, 1);
    if (pos == 0xFFFFFFFFu) return pos;
    const i16 count = stream_count(stream);
    auto result = [](u32 v) {
        cpu.AX = static_cast<u16>(v);
        cpu.DX = static_cast<u16>(v >> 16);
        return v;
    };
    if (!(stream_flags(stream) & CRT_STREAM_HEAP_BUFFER) &&
        !(stream_flags2(stream) & CRT_STREAM2_OWN_BUFFER))
        return result(pos - static_cast<u32>(static_cast<i32>(count)));
    const u16 base = stream_base(stream), next = stream_next(stream);
    const bool text = is_text_handle(stream);
    const u16 used_raw = static_cast<u16>(next - base);
    u32 used = used_raw;
    if (text) used += count_lf(base, next);
    const u8 flags = stream_flags(stream);
    if (!(flags & (CRT_STREAM_READ | CRT_STREAM_WRITE))) {
        if (flags & CRT_STREAM_UPDATE) return result(used);
        crt_fail(CRT_EINVAL, crt_dos_error());
        return 0xFFFFFFFFu;
    }
    if (pos == 0) return result(used);
    if (flags & CRT_STREAM_WRITE) return result(pos + used);
    if (count == 0) return result(pos);
    if (!text) return result(pos - static_cast<u32>(static_cast<i32>(count)));
    u32 stands_for;
    // At the end of the file the last read may have been short, so its file bytes are counted,
    // with a CR for each LF. Nine bytes used and nine unread, each part with one LF, and pos 20:
    // stands_for is 9 + 9 + 2 = 20, and the result 20 + 10 - 20 = 10.
    if (call_crt_lseek(handle, 0, 2) == pos) {
        const u16 end = static_cast<u16>(next + count);
        stands_for = static_cast<u32>(used_raw) + static_cast<u16>(count) + count_lf(base, end);
        if (stream_flags2(stream) & CRT_STREAM2_CTRL_Z) ++stands_for;
    } else {
        // The probe moved the handle, so it is put back. The read is taken as a full buffer: pos
        // 1024, used 10 and size 512 give 522.
        call_crt_lseek(handle, pos, 0);
        stands_for = stream_buffer_size(stream);
        if (crt_handle_flags(handle) & CRT_HANDLE_LF_FIRST) ++stands_for;
    }
    return result(pos + used - stands_for);
}

u16 crt_fgetpos(u16 stream, u16 position) {
    const u32 pos = call_crt_ftell(stream);
    ds_write32(position, pos);
    return pos == 0xFFFFFFFFu ? FAIL : 0;
}

namespace {

// The flush comes first so that waiting bytes are written at the old position and unread ones are
// dropped. Clearing both direction flags lets the next get or put on an update stream choose
// either direction.
u16 seek_to(u16 stream, u32 offset, u16 origin) {
    call_crt_fflush(stream);
    if (stream_flags(stream) & CRT_STREAM_UPDATE)
        clear_flag(stream, CRT_STREAM_READ | CRT_STREAM_WRITE);
    return call_crt_lseek(stream_handle(stream), offset, origin) == 0xFFFFFFFFu ? FAIL : 0;
}

} // namespace

// A seek from the current position becomes an absolute one, since the handle's position differs
// from the program's. crt_ftell must run before seek_to, whose flush resets the count it uses. At
// position 12, offset -2 arrives as 0xFFFFFFFE and the 32-bit sum wraps to 10.
u16 crt_fseek(u16 stream, u32 offset, u16 origin) {
    const u16 offset_slot = static_cast<u16>(cpu.SP + 6),
              origin_slot = static_cast<u16>(cpu.SP + 10);
    if (origin > 2 || !stream_is_open(stream)) {
        crt_set_errno(CRT_EINVAL);
        return FAIL;
    }
    clear_flag(stream, CRT_STREAM_EOF);
    if (origin == 1) {
        offset += call_crt_ftell(stream);
        origin = 0;
        mem_write32(cpu.SS, offset_slot, offset);
        mem_write16(cpu.SS, origin_slot, origin);
    }
    return seek_to(stream, offset, origin);
}

u16 crt_fsetpos(u16 stream, u16 position) {
    if (!stream_is_open(stream)) {
        crt_set_errno(CRT_EINVAL);
        return FAIL;
    }
    clear_flag(stream, CRT_STREAM_EOF);
    return seek_to(stream, ds_read32(position), 0);
}

// Unlike crt_fseek, this also clears the error flag and the handle's own EOF flag. Clearing after
// the flush removes an error set by the flush itself.
void crt_rewind(u16 stream) {
    call_crt_fflush(stream);
    const u8 handle = stream_handle(stream);
    crt_set_handle_flags(handle, static_cast<u8>(crt_handle_flags(handle) & ~CRT_HANDLE_EOF));
    u8 clear = CRT_STREAM_EOF | CRT_STREAM_ERROR;
    if (stream_flags(stream) & CRT_STREAM_UPDATE) clear |= CRT_STREAM_READ | CRT_STREAM_WRITE;
    clear_flag(stream, clear);
    call_crt_lseek(handle, 0, 0);
}
