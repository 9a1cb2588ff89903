; doskeys.asm reading its keys more slowly than a script types them: after each key it waits for
; the next timer tick (about 55 ms) before it reads another, so that typed keys pile up in the
; keyboard buffer. Exit code 7 when the buffer is empty at Escape, 1 when a key is left over.
%define WAIT_A_TICK
%include "doskeys.asm"
