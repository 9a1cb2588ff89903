// Placeholders until the module behind sound_chips.h is built; delete this file with that change.
#include "sound_chips.h"

#include "placeholder.h"

u8 opl_registers[256];
u8 opl_index = 0;
u8 opl_status = 0;
opl_channel opl_channels[9];
sb_dsp_state sb_dsp;

void opl_reset() {
    placeholder_stop("opl_reset"); // has no C function yet
}

void sb_dsp_reset() {
    placeholder_stop("sb_dsp_reset"); // has no C function yet
}

void opl_write(u8 reg, u8 value) {
    (void)reg;
    (void)value;
    placeholder_stop("opl_write"); // has no C function yet
}

double opl_operator_sample(int channel, int op, double phase_offset, double tremolo_db,
                           double vibrato_factor) {
    (void)channel;
    (void)op;
    (void)phase_offset;
    (void)tremolo_db;
    (void)vibrato_factor;
    placeholder_stop("opl_operator_sample"); // has no C function yet
}

void sb_dsp_command() {
    placeholder_stop("sb_dsp_command"); // has no C function yet
}

u32 sb_dma_block(u32 size) {
    (void)size;
    placeholder_stop("sb_dma_block"); // has no C function yet
}
