// Formatted output: one engine walking the format with the table-driven state machine of
// crt_format_class_table (DS:2A56h) and writing through a stream, and its front ends into a
// near buffer (string stream at DS:2D30h), stdout and any stream. The variable arguments lie on
// the emulated stack after the fixed ones, walked by a near pointer in SS.
#pragma once

#include "machine.h"

// args: near pointer (SS) to the first variable argument. Writes the advanced format and
// argument pointers back into their slots (SS:SP+6, SS:SP+8). AX = characters written or FFFFh.
u16 crt_output(u16 stream, u16 format, u16 args);
// Variable arguments from SS:SP+8, SS:SP+6 and SS:SP+8 of the entry stack respectively.
u16 crt_sprintf(u16 buffer, u16 format);
u16 crt_printf(u16 format);
u16 crt_fprintf(u16 stream, u16 format);
