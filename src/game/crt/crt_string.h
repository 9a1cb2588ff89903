// The run-time's string and memory routines. Near pointers are offsets in the data segment
// (every address wraps within its 64 KB); far pointers address any part of dos_memory and wrap
// within their segment, except crt_far_memcpy and crt_far_memset, which carry into the next
// 64 KB. Comparisons return -1, 0 or 1 over unsigned bytes; case folding covers only 'A'-'Z'
// and 'a'-'z'.
#pragma once

#include "machine.h"

// The shared block copy: one leading byte when bit 0 of parity is set, then words (each read
// whole before it is written), then a last odd byte.
void crt_block_copy(far_pointer dst, far_pointer src, u16 n, u16 parity); // not a game function

u16 crt_strcpy(u16 dst, u16 src);
u16 crt_strcat(u16 dst, u16 src);
u16 crt_strncpy(u16 dst, u16 src, u16 n);
u16 crt_strncat(u16 dst, u16 src, u16 n);
u16 crt_strlen(u16 s);
u16 crt_strcmp(u16 a, u16 b);
u16 crt_stricmp(u16 a, u16 b);
u16 crt_strncmp(u16 a, u16 b, u16 n);
u16 crt_strnicmp(u16 a, u16 b, u16 n);
u16 crt_strchr(u16 s, u16 c);
u16 crt_strrchr(u16 s, u16 c);
u16 crt_strlwr(u16 s);
u16 crt_strupr(u16 s);
u16 crt_memcpy(u16 dst, u16 src, u16 n);
u16 crt_memset(u16 dst, u16 c, u16 n);
u16 crt_toupper(u16 c);

far_pointer crt_far_strcpy(far_pointer dst, far_pointer src);
far_pointer crt_far_strcat(far_pointer dst, far_pointer src);
far_pointer crt_far_strncpy(far_pointer dst, far_pointer src, u16 n);
u16 crt_far_strlen(far_pointer s);
u16 crt_far_strcmp(far_pointer a, far_pointer b);
u16 crt_far_stricmp(far_pointer a, far_pointer b);
u16 crt_far_strncmp(far_pointer a, far_pointer b, u16 n);
far_pointer crt_far_strchr(far_pointer s, u16 c);
far_pointer crt_far_strrchr(far_pointer s, u16 c);
far_pointer crt_far_strupr(far_pointer s);
far_pointer crt_far_memcpy(far_pointer dst, far_pointer src, u16 n);
far_pointer crt_far_memset(far_pointer dst, u16 c, u16 n);
