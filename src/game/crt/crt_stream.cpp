/*
 * Keeps the table of stream records: finds a free one, opens a file on it, gives it a buffer,
 * flushes it and closes it. crt_fopen leads through crt_fsopen and crt_getstream to crt_openfile,
 * which leaves the stream without a buffer until the first transfer or an explicit call attaches
 * one. The heap-buffer flag records ownership: only a buffer carrying it is freed by crt_freebuf.
 * Flushing must come before freeing, because it writes from the buffer.
 */
#include "crt_stream.h"

#include "crt_data.h"
#include "crt_file.h"
#include "crt_heap.h"
#include "glue_crt_file.h"
#include "glue_crt_heap.h"
#include "glue_crt_stream.h"

namespace {

u16 last_stream() {
    return ds_read16(CRT_LAST_STREAM_PTR);
}

// Index of stdout, stderr or stdprn in crt_stbuf_buffers, -1 for any other stream.
int stbuf_slot(u16 stream) {
    if (stream == CRT_STDOUT) return 0;
    if (stream == CRT_STDERR) return 1;
    if (stream == CRT_STDPRN) return 2;
    return -1;
}

// Goes on past a failed stream so that the others are still flushed. Mode 1 returns how many
// succeeded, other modes 0 or 0xFFFF. The stored last-stream address is itself included.
u16 flush_every(u16 mode) {
    u16 flushed = 0;
    bool failed = false;
    for (u16 s = CRT_STREAMS; s <= last_stream(); s = static_cast<u16>(s + CRT_STREAM_SIZE)) {
        if (!stream_is_open(s)) continue;
        if (call_crt_fflush(s) == 0xFFFF)
            failed = true;
        else
            ++flushed;
    }
    if (mode == 1) return flushed;
    return failed ? 0xFFFF : 0;
}

} // namespace

// Returns 0 when the table is full. The record found is reset but not reserved: its flags stay 0,
// so another call returns the same one until crt_openfile sets them.
u16 crt_getstream() {
    for (u16 s = CRT_STREAMS; s <= last_stream(); s = static_cast<u16>(s + CRT_STREAM_SIZE)) {
        if (stream_is_open(s)) continue;
        stream_set_next(s, 0);
        stream_set_count(s, 0);
        stream_set_base(s, 0);
        stream_set_flags(s, 0);
        stream_set_handle(s, 0xFF);
        return s;
    }
    return 0;
}

// Turns the mode string into open flags and opens the file. '+' and one of 't' or 'b' are accepted
// once each in either order, and anything else ends the scan without an error. For "w+b", 0x0301
// becomes 0x0302 and then 0x8302, and the stream gets the update flag alone, so its first transfer
// picks the direction.
u16 crt_openfile(u16 name, u16 mode, u16 share, u16 stream) {
    const u16 mode_slot = static_cast<u16>(cpu.SP + 6);
    u16 oflag;
    u8 sflags;
    switch (ds_read8(mode)) {
    case 'r':
        oflag = 0;
        sflags = CRT_STREAM_READ;
        break;
    case 'w':
        oflag = 0x0301;
        sflags = CRT_STREAM_WRITE;
        break;
    case 'a':
        oflag = 0x0109;
        sflags = CRT_STREAM_WRITE;
        break;
    default: return 0;
    }
    mode = static_cast<u16>(mode + 1);
    bool plus = false, text_or_binary = false;
    for (;;) {
        const u8 c = ds_read8(mode);
        if (c == '+' && !plus) {
            plus = true;
            oflag = static_cast<u16>((oflag & ~3u) | 2);
            sflags = CRT_STREAM_UPDATE;
        } else if ((c == 't' || c == 'b') && !text_or_binary) {
            text_or_binary = true;
            oflag |= c == 't' ? 0x4000 : 0x8000;
        } else {
            break;
        }
        mode = static_cast<u16>(mode + 1);
    }
    mem_write16(cpu.SS, mode_slot, mode);
    const u16 handle = call_crt_sopen(name, oflag, share, 420);
    if (handle == 0xFFFF) return 0;
    ds_write16(CRT_STREAM_OPEN_COUNT, static_cast<u16>(ds_read16(CRT_STREAM_OPEN_COUNT) + 1));
    // The record is claimed only now, so a failed open leaves it free. crt_getstream does not
    // reset flags2; an old own-buffer bit left there would make the stream seem to have a buffer.
    stream_set_flags(stream, sflags);
    stream_set_flags2(stream, 0);
    stream_set_next(stream, 0);
    stream_set_count(stream, 0);
    stream_set_base(stream, 0);
    ds_write16(static_cast<u16>(stream + CRT_STREAM_EXTRA + 4), 0);
    stream_set_buffer_size(stream, 0);
    stream_set_handle(stream, lo_byte(handle));
    return stream;
}

u16 crt_fsopen(u16 name, u16 mode, u16 share) {
    const u16 stream = call_crt_getstream();
    if (stream == 0) return 0;
    return call_crt_openfile(name, mode, share, stream);
}

u16 crt_fopen(u16 name, u16 mode) {
    return call_crt_fsopen(name, mode, 0);
}

// Writes only for a stream that is writing through a heap, caller's or static buffer. Next and
// count are reset in every case: unread input is dropped, bytes of a failed write are not kept,
// and count 0 sends the next put to crt_flsbuf. Stream 0 means all open streams.
u16 crt_fflush(u16 stream) {
    if (stream == 0) return flush_every(0);
    u16 result = 0;
    if ((stream_flags(stream) & 0x03) == CRT_STREAM_WRITE &&
        ((stream_flags(stream) & CRT_STREAM_HEAP_BUFFER) ||
         (stream_flags2(stream) & CRT_STREAM2_OWN_BUFFER))) {
        const u16 pending = static_cast<u16>(stream_next(stream) - stream_base(stream));
        if (static_cast<i16>(pending) > 0) {
            const u16 wrote = call_crt_write(stream_handle(stream), stream_base(stream), pending);
            if (wrote != pending) {
                stream_set_flags(stream, stream_flags(stream) | CRT_STREAM_ERROR);
                result = 0xFFFF;
            }
        }
    }
    stream_set_next(stream, stream_base(stream));
    stream_set_count(stream, 0);
    return result;
}

// The handle is closed even if the flush failed, and either failure gives 0xFFFF. A closed or
// string stream also gives 0xFFFF, but its flags are still cleared, which frees the record.
u16 crt_fclose(u16 stream) {
    u16 result = 0xFFFF;
    if (stream_is_open(stream) && !(stream_flags(stream) & CRT_STREAM_STRING)) {
        const u16 flushed = call_crt_fflush(stream);
        call_crt_freebuf(stream);
        const u16 closed = call_crt_close(stream_handle(stream));
        result = (flushed == 0xFFFF || closed == 0xFFFF) ? 0xFFFF : 0;
    }
    stream_set_flags(stream, 0);
    return result;
}

u16 crt_flushall() {
    return flush_every(1);
}

u16 crt_flush_all(u16 mode) {
    return flush_every(mode);
}

void crt_freebuf(u16 stream) {
    if (!stream_is_open(stream) || !(stream_flags(stream) & CRT_STREAM_HEAP_BUFFER)) return;
    call_crt_nfree(stream_base(stream));
    stream_set_flags(stream, stream_flags(stream) & ~CRT_STREAM_HEAP_BUFFER);
    stream_set_base(stream, 0);
    stream_set_next(stream, 0);
    stream_set_count(stream, 0);
}

// Without heap space the stream falls back on the one-byte buffer inside its own record and
// becomes unbuffered. Count 0 makes the next transfer go through a refill or crt_flsbuf.
u16 crt_getbuf(u16 stream) {
    const u16 buffer = call_crt_nmalloc(512);
    if (buffer != 0) {
        stream_set_flags(stream, stream_flags(stream) | CRT_STREAM_HEAP_BUFFER);
        stream_set_base(stream, buffer);
        stream_set_buffer_size(stream, 512);
    } else {
        stream_set_flags(stream, stream_flags(stream) | CRT_STREAM_UNBUFFERED);
        stream_set_base(stream, stream_one_byte_buffer(stream));
        stream_set_buffer_size(stream, 1);
    }
    stream_set_next(stream, stream_base(stream));
    stream_set_count(stream, 0);
    return stream_base(stream);
}

// Size is tested as a signed word, so 0 and values from 0x8000 up are refused unless mode is 4,
// which ignores it.
u16 crt_setvbuf(u16 stream, u16 buffer, u16 mode, u16 size) {
    const u16 buffer_slot = static_cast<u16>(cpu.SP + 6), size_slot = static_cast<u16>(cpu.SP + 10);
    if (mode != 0 && mode != 0x40 && mode != 4) return 0xFFFF;
    if (mode != 4 && static_cast<i16>(size) < 1) return 0xFFFF;
    call_crt_fflush(stream);
    call_crt_freebuf(stream);
    // Read only after crt_freebuf, which clears the heap-buffer bit; an earlier copy would bring
    // that bit back.
    u8 flags = stream_flags(stream);
    if (mode == 4) {
        flags |= CRT_STREAM_UNBUFFERED;
        size = 1;
        buffer = stream_one_byte_buffer(stream);
        stream_set_flags2(stream, 0);
    } else if (buffer != 0) {
        ds_write16(CRT_STREAM_OPEN_COUNT, static_cast<u16>(ds_read16(CRT_STREAM_OPEN_COUNT) + 1));
        flags &= ~(CRT_STREAM_UNBUFFERED | CRT_STREAM_HEAP_BUFFER);
        stream_set_flags2(stream, CRT_STREAM2_OWN_BUFFER);
    } else {
        buffer = call_crt_nmalloc(size);
        mem_write16(cpu.SS, buffer_slot, buffer);
        // The old buffer has already been flushed and released when this failure is returned.
        if (buffer == 0) return 0xFFFF;
        flags = static_cast<u8>((flags & ~CRT_STREAM_UNBUFFERED) | CRT_STREAM_HEAP_BUFFER);
        stream_set_flags2(stream, 0);
    }
    stream_set_flags(stream, flags);
    mem_write16(cpu.SS, buffer_slot, buffer);
    mem_write16(cpu.SS, size_slot, size);
    stream_set_buffer_size(stream, size);
    stream_set_base(stream, buffer);
    stream_set_next(stream, buffer);
    stream_set_count(stream, 0);
    return 0;
}

// A caller's buffer must hold at least 512 bytes, since that size is passed on.
u16 crt_setbuf(u16 stream, u16 buffer) {
    if (buffer != 0) {
        // crt_setvbuf writes back into its own argument slots: the wrapper gives it a frame.
        call_crt_setvbuf(stream, buffer, 0, 512);
        return 0;
    }
    call_crt_fflush(stream);
    call_crt_freebuf(stream);
    stream_set_flags(stream, stream_flags(stream) | CRT_STREAM_UNBUFFERED);
    stream_set_flags2(stream, 0);
    stream_set_buffer_size(stream, 1);
    stream_set_base(stream, stream_one_byte_buffer(stream));
    stream_set_next(stream, stream_one_byte_buffer(stream));
    stream_set_count(stream, 0);
    return 0;
}

// Lends a 512-byte buffer to stdout, stderr or stdprn if it has none, and returns 1 when it did.
// The buffer is allocated once and its address kept in the table for reuse. Leaving the
// heap-buffer flag unset keeps crt_freebuf from releasing it, and count 512 lets puts store
// directly.
u16 crt_stbuf(u16 stream) {
    const int slot = stbuf_slot(stream);
    if (slot < 0) return 0;
    if (stream_has_buffer(stream)) return 0;
    const u16 at = static_cast<u16>(CRT_STBUF_BUFFERS + 2 * slot);
    u16 buffer = ds_read16(at);
    if (buffer == 0) {
        buffer = call_crt_nmalloc(512);
        if (buffer == 0) return 0;
        ds_write16(at, buffer);
    }
    stream_set_base(stream, buffer);
    stream_set_next(stream, buffer);
    stream_set_count(stream, 512);
    stream_set_buffer_size(stream, 512);
    stream_set_flags(stream, stream_flags(stream) | CRT_STREAM_WRITE);
    stream_set_flags2(stream, CRT_STREAM2_LENT | CRT_STREAM2_OWN_BUFFER);
    return 1;
}

// Counterpart of crt_stbuf: a flag of 0 flushes and leaves the buffer lent, any other value also
// detaches it. The flush has set count to 0, so no put can store through the cleared next.
void crt_ftbuf(u16 flag, u16 stream) {
    if (!(stream_flags2(stream) & CRT_STREAM2_LENT)) return;
    if (!(ds_read8(static_cast<u16>(CRT_HANDLE_FLAGS + stream_handle(stream))) & 0x40)) return;
    call_crt_fflush(stream);
    if (flag == 0) return;
    stream_set_flags2(stream, 0);
    stream_set_buffer_size(stream, 0);
    stream_set_next(stream, 0);
    stream_set_base(stream, 0);
}
