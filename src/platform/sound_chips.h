// The emulated sound cards: the OPL2 FM chip and the Sound Blaster's DSP. The ports
// (ports.cpp) decode the I/O space and call in here; the machine poll's audio step reads the
// state to synthesise and mix.
#pragma once

#include "machine.h"

// ---- OPL2 ----------------------------------------------------------------------------------

enum opl_envelope_state : i32 {
    OPL_OFF = 0,
    OPL_ATTACK = 1,
    OPL_DECAY = 2,
    OPL_SUSTAIN = 3,
    OPL_RELEASE = 4,
};

struct opl_operator {
    double phase;  // in cycles
    double level;  // envelope attenuation in dB, 0 full, 96 silent
    i32 state;     // opl_envelope_state
    double out[2]; // last two outputs, kept for the modulator's feedback
};

struct opl_channel {
    opl_operator op[2]; // modulator, carrier
};

// The register file exactly as written through the data ports.
extern u8 opl_registers[256];
extern u8 opl_index;
extern u8 opl_status;
extern opl_channel opl_channels[9];

// Boot: registers and channels cleared, every operator silent at 96 dB, status 0.
void opl_reset();
// A write to the data port: stores the register, then key-on, rhythm and timer effects.
void opl_write(u8 reg, u8 value);
// One output sample of an operator at 22050 Hz; advances its envelope and phase.
double opl_operator_sample(int channel, int op, double phase_offset, double tremolo_db,
                           double vibrato_factor);

// ---- Sound Blaster DSP ----------------------------------------------------------------------

struct sb_dsp_state {
    u8 command;      // the command byte being collected
    u8 arguments[3]; // its argument bytes in order of arrival
    u8 arguments_received;
    u8 arguments_needed;
    u8 resetting;   // 1 between a write of 1 and a write of 0 to 226h
    i32 rate;       // Hz; 0 or less counts as 11025
    u32 block_size; // bytes per auto-initialised / high-speed block
    u8 auto_init;
    u8 block_running;
    u8 paused;
    u8 speaker;
    u32 block_end_ms;     // machine clock at which the block or silence ends, 0 none
    u8 interrupt_pending; // cleared by a read of 22Eh
    u8 test_byte;         // command E4h
    u8 mixer_index;
    u8 reply[16]; // bytes the DSP answers on 22Ah
    u8 reply_count;
};
extern sb_dsp_state sb_dsp;

// Boot: command, data and DMA state cleared, speaker on, block size 2048.
void sb_dsp_reset();
// Carries out the collected command with its arguments.
void sb_dsp_command();
// Mixes one DMA block of `size` bytes into the mix ring and starts its timer; the block's
// length in ms.
u32 sb_dma_block(u32 size);
