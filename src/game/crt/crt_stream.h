// The run-time's buffered streams: twenty 8-byte records at DS:290Eh (five pre-opened), each
// with a second record 160 bytes further on; buffers, opening and closing, flushing.
//
// crt_stream (8 bytes):
//   +0 u16 next byte (DS offset)   +2 i16 count (bytes left to read / room left to write)
//   +4 u16 buffer base             +6 u8 flags   +7 u8 DOS handle (FFh when free)
// flags: 01h reading 02h writing 04h unbuffered 08h heap buffer 10h EOF 20h error
//        40h string stream 80h update. Free when (flags & 83h) = 0.
// crt_stream_extra (at stream + 160):
//   +0 u8 flags2: 01h caller's or static buffer, 10h lent printf buffer, 20h text read met ^Z
//   +1 u8 the one-byte buffer   +2 u16 buffer size   +4 u16 cleared on open
#pragma once

#include "machine.h"

constexpr u16 CRT_STDIN = 0x290E;
constexpr u16 CRT_STDOUT = 0x2916;
constexpr u16 CRT_STDERR = 0x291E;
constexpr u16 CRT_STDAUX = 0x2926;
constexpr u16 CRT_STDPRN = 0x292E;
constexpr u16 CRT_STREAM_COUNT = 20;
constexpr u16 CRT_STREAM_SIZE = 8;
constexpr u16 CRT_STREAM_EXTRA = 160;

constexpr u8 CRT_STREAM_READ = 0x01;
constexpr u8 CRT_STREAM_WRITE = 0x02;
constexpr u8 CRT_STREAM_UNBUFFERED = 0x04;
constexpr u8 CRT_STREAM_HEAP_BUFFER = 0x08;
constexpr u8 CRT_STREAM_EOF = 0x10;
constexpr u8 CRT_STREAM_ERROR = 0x20;
constexpr u8 CRT_STREAM_STRING = 0x40;
constexpr u8 CRT_STREAM_UPDATE = 0x80;

constexpr u8 CRT_STREAM2_OWN_BUFFER = 0x01;
constexpr u8 CRT_STREAM2_LENT = 0x10;
constexpr u8 CRT_STREAM2_CTRL_Z = 0x20;

inline u16 stream_next(u16 s) {
    return ds_read16(s);
}
inline void stream_set_next(u16 s, u16 v) {
    ds_write16(s, v);
}
inline i16 stream_count(u16 s) {
    return static_cast<i16>(ds_read16(static_cast<u16>(s + 2)));
}
inline void stream_set_count(u16 s, i16 v) {
    ds_write16(static_cast<u16>(s + 2), static_cast<u16>(v));
}
inline u16 stream_base(u16 s) {
    return ds_read16(static_cast<u16>(s + 4));
}
inline void stream_set_base(u16 s, u16 v) {
    ds_write16(static_cast<u16>(s + 4), v);
}
inline u8 stream_flags(u16 s) {
    return ds_read8(static_cast<u16>(s + 6));
}
inline void stream_set_flags(u16 s, u8 v) {
    ds_write8(static_cast<u16>(s + 6), v);
}
inline u8 stream_handle(u16 s) {
    return ds_read8(static_cast<u16>(s + 7));
}
inline void stream_set_handle(u16 s, u8 v) {
    ds_write8(static_cast<u16>(s + 7), v);
}
inline u8 stream_flags2(u16 s) {
    return ds_read8(static_cast<u16>(s + CRT_STREAM_EXTRA));
}
inline void stream_set_flags2(u16 s, u8 v) {
    ds_write8(static_cast<u16>(s + CRT_STREAM_EXTRA), v);
}
inline u16 stream_one_byte_buffer(u16 s) {
    return static_cast<u16>(s + CRT_STREAM_EXTRA + 1);
}
inline u16 stream_buffer_size(u16 s) {
    return ds_read16(static_cast<u16>(s + CRT_STREAM_EXTRA + 2));
}
inline void stream_set_buffer_size(u16 s, u16 v) {
    ds_write16(static_cast<u16>(s + CRT_STREAM_EXTRA + 2), v);
}
inline bool stream_is_open(u16 s) {
    return (stream_flags(s) & 0x83) != 0;
}
// A buffer of the library (08h), a caller's or a static one (flags2 01h) or the one-byte one.
inline bool stream_has_buffer(u16 s) {
    return (stream_flags(s) & (CRT_STREAM_UNBUFFERED | CRT_STREAM_HEAP_BUFFER)) ||
           (stream_flags2(s) & CRT_STREAM2_OWN_BUFFER);
}

u16 crt_fopen(u16 name, u16 mode);
u16 crt_fsopen(u16 name, u16 mode, u16 share);
u16 crt_getstream();
u16 crt_openfile(u16 name, u16 mode, u16 share, u16 stream);
u16 crt_fclose(u16 stream);
u16 crt_fflush(u16 stream);
u16 crt_flushall();
u16 crt_flush_all(u16 mode);
u16 crt_setbuf(u16 stream, u16 buffer);
u16 crt_setvbuf(u16 stream, u16 buffer, u16 mode, u16 size);
u16 crt_getbuf(u16 stream);
void crt_freebuf(u16 stream);
u16 crt_stbuf(u16 stream);
void crt_ftbuf(u16 flag, u16 stream);
