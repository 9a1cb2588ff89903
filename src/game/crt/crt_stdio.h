// Data transfer through the streams of crt_stream.h: the buffer refill and the buffer-full put
// that every get and put falls back on, bytes, lines, blocks, and the stream position with its
// text-mode correction.
#pragma once

#include "machine.h"

u16 crt_getc(u16 stream);
u16 crt_putc(u16 c, u16 stream);
u16 crt_putchar(u16 c);
u16 crt_filbuf(u16 stream);
u16 crt_flsbuf(u16 c, u16 stream);
u16 crt_fgets(u16 buffer, u16 n, u16 stream);
u16 crt_fread(u16 buffer, u16 size, u16 count, u16 stream);
u16 crt_fwrite(u16 buffer, u16 size, u16 count, u16 stream);
u32 crt_ftell(u16 stream);
u16 crt_fgetpos(u16 stream, u16 position);
u16 crt_fseek(u16 stream, u32 offset, u16 origin);
u16 crt_fsetpos(u16 stream, u16 position);
void crt_rewind(u16 stream);
