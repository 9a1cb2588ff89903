// Text to number and back, the 32-bit helpers the game's 16-bit code calls for long
// multiplication and division, the magnitude of a long, and the run-time's generator (seed at
// DS:28EEh, shared with the game's own random routines).
#pragma once

#include "machine.h"

u16 crt_atoi(u16 s);
u32 crt_atol(u16 s);
u16 crt_itoa(u16 value, u16 buffer, u16 radix);
u16 crt_ltoa(u32 value, u16 buffer, u16 radix);
u32 crt_labs(u32 value);

// Own convention: DX:AX = result, and the helper removes its own stack arguments (8, 8 and 6
// bytes). crt_long_divide negates a negative operand in its own argument slot (SS:SP+4 for a,
// SS:SP+8 for b), as the game's code does.
u32 crt_long_multiply(u32 a, u32 b);
u32 crt_long_divide(u32 a, u32 b);
u32 crt_long_divide_assign(u16 p, u32 b);

u16 crt_rand();
u16 crt_srand(u16 seed);
