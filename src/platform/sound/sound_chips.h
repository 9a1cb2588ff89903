// The emulated sound cards: the OPL2 FM chip and the Sound Blaster's DSP. The ports
// (ports.cpp) decode the I/O space and call in here; the machine poll's audio step reads the
// state to synthesise and mix.
//
// OPL2 register map (the bytes are kept exactly as written; accessors decode them):
//   01h        bit 5 waveform select enable
//   04h        timer control: bit 7 clears the status, bits 6/5 mask timers 1/2, bits 0/1 start
//   08h        bit 6 note select (which F-number bit counts for key-scale rate)
//   20h+slot   bit 7 tremolo, bit 6 vibrato, bit 5 hold at sustain, bit 4 key-scale rate,
//              bits 0-3 frequency multiple
//   40h+slot   bits 6-7 key-scale level, bits 0-5 total level (0.75 dB steps)
//   60h+slot   bits 4-7 attack rate, bits 0-3 decay rate
//   80h+slot   bits 4-7 sustain level, bits 0-3 release rate
//   A0h+ch     F-number bits 0-7
//   B0h+ch     bit 5 key on, bits 2-4 block, bits 0-1 F-number bits 8-9
//   BDh        bit 7 tremolo depth, bit 6 vibrato depth, bit 5 rhythm mode, bits 4-0 bass
//              drum, snare, tom-tom, cymbal, hi-hat
//   C0h+ch     bits 1-3 feedback, bit 0 connection (1 = additive)
//   E0h+slot   bits 0-1 waveform
// Operator slots of channel ch: modulator opl_slot_base[ch], carrier that + 3.
#pragma once

#include "machine.h"

#include <cstdint>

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
// The mix's low-frequency oscillators, in periods (never wrapped), and the rhythm noise seed
// (1 at boot); kept here with the chip so that the verifier saves them with it.
extern double opl_tremolo_phase;
extern double opl_vibrato_phase;
extern u32 opl_noise_seed;
// Output samples of a silent chip whose steps of the two oscillators are still to be added:
// nobody hears them, so they are added only when the chip sounds again (opl_settle_phases).
extern std::uint64_t opl_phase_steps_pending;
// Adds the pending steps to the oscillators one sample at a time, as the mix adds them.
void opl_settle_phases();

// Boot: registers and channels cleared, every operator silent at 96 dB, status 0, the
// oscillators at 0 and the noise seed 1.
void opl_reset();
// A write to the data port: stores the register, then key-on, rhythm and timer effects.
void opl_write(u8 reg, u8 value);
// One output sample of an operator at 22050 Hz; advances its envelope and phase.
double opl_operator_sample(int channel, int op, double phase_offset, double tremolo_db,
                           double vibrato_factor);

// Register slot of a channel's modulator (0 to 8 -> 0, 1, 2, 8, 9, 10, 16, 17, 18).
extern const u8 opl_slot_base[9];
// The register byte of an operator slot: opl_slot_register(0x20, ch, op).
inline u8 opl_slot_register(u8 group, int channel, int op) {
    return opl_registers[static_cast<u8>(group + opl_slot_base[channel] + 3 * op)];
}
// F-number (10 bits) and block (3 bits) of a channel.
inline u16 opl_fnumber(int channel) {
    return static_cast<u16>(opl_registers[0xA0 + channel] |
                            ((opl_registers[0xB0 + channel] & 3) << 8));
}
inline int opl_block(int channel) {
    return (opl_registers[0xB0 + channel] >> 2) & 7;
}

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
// Carries out the collected command with its arguments (at the machine clock).
void sb_dsp_command();
// Mixes one DMA block of `size` bytes into the mix ring and starts its timer; the block's
// length in ms (at the machine clock).
u32 sb_dma_block(u32 size);

// The same with the time given: the machine clock's value now, in ms. The plain forms read
// machine_clock(); tests and the poll pass the time themselves.
void sb_dsp_command_at(u32 now_ms);
u32 sb_dma_block_at(u32 size, u32 now_ms);

// The poll's block timer: when the running block or silence has ended by now_ms, clears the
// block end, marks the interrupt pending, starts the next auto-initialised block (or marks the
// transfer stopped) and returns 1: the caller then raises IRQ 7 (interrupt 0Fh). Else 0.
int sb_poll_block_end(u32 now_ms);

// The card's DSP ports for the port emulation (base 220h): 224h mixer index, 225h mixer data,
// 226h reset, 22Ah read data, 22Ch command/argument (write) and write status (read), 22Eh read
// status (the read clears the pending interrupt). Other ports of 220h-22Fh are not handled here.
void sb_port_write(u16 port, u8 value, u32 now_ms);
u8 sb_port_read(u16 port);
// Argument bytes that a DSP command takes before it runs.
int sb_dsp_arguments_for(u8 command);
// The line that command E3h answers (44 characters).
extern const char sb_dsp_copyright[];

// ---- Tracing --------------------------------------------------------------------------------

// KESTU_TRACE_SOUND: 0 off, 1 DSP commands and blocks on stderr ("sb: ..."), 2 also every
// port access of 220h-23Fh (printed by the port emulation).
extern int sound_trace_level;
// Reads KESTU_TRACE_SOUND (a number; unset = 0).
void sound_trace_read_env();
