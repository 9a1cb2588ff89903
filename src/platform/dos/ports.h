// I/O port emulation: DMA, PIT, keyboard controller, game port, OPL, Sound Blaster, MPU, DAC,
// VGA status.
#pragma once

#include "machine.h"

#include <cstdio>

u8 port_in(u16 port);
void port_out(u16 port, u8 value);
// Boot: port log and trace, the PIT's channel-0 count 0.
void ports_boot();

// The first four channels of the DMA controller (8237).
struct dma_channel {
    u16 base_address, base_count, current_address, current_count;
    u8 page, mode, mask;
};
extern dma_channel dma_channels[4];
// 0: the low byte of an address or count comes next.
extern u8 dma_flip_flop;

// The 16-bit count last written to the timer's channel 0 (0 = the slowest rate).
extern u16 pit_channel0_count;
// What a read of port 60h returns.
extern u8 keyboard_data_latch;
// The value last written to port 61h.
extern u8 keyboard_port61;

// The VGA DAC: 256 colours x red, green, blue, six bits each. A write clears the up-to-date
// flag; the present sets it once it has converted the palette.
extern u8 vga_dac[768];
extern int vga_dac_up_to_date;
// The DAC's read and write positions (0 to 767).
extern u32 vga_dac_read_position, vga_dac_write_position;

// The MPU-401's input queue (the acknowledge byte FEh after a command).
extern u8 mpu_input_queue[16];
extern u8 mpu_input_count;

// Sound trace level (KESTU_TRACE_SOUND), read at boot.
// KESTU_TRACE_SOUND (defined with the sound chips).
extern int sound_trace_level;

// Port writes recorded for the verifier: entries of port x 100h + value.
struct port_write_log {
    u32 *entries;
    u32 count;
    u32 capacity;
};
// The log the verifier is filling (null when no comparison runs).
extern port_write_log *port_write_log_current;
// Set by the verifier while the x86 side of a comparison runs: its writes are not logged to
// the port log file.
extern int port_log_x86_running;
// The KESTU_PORT_LOG file, or null.
extern std::FILE *port_log_file;
// The port-side device state that the verifier keeps equal around a comparison: DMA, timer,
// port 61h, MPU-401 and the DAC positions (the sound chips keep their own).
struct ports_snapshot {
    dma_channel dma[4];
    u8 dma_flip_flop;
    u16 pit_count;
    u8 pit_pending_low, pit_flip_flop;
    u8 port61;
    u8 mpu_queue[16];
    u8 mpu_count;
    u32 dac_read_position, dac_write_position;
};
void ports_save(ports_snapshot &out);
void ports_restore(const ports_snapshot &in);

// Appends an entry to a log (growing it from 1024 entries by doubling; dropped when it cannot).
void port_write_log_append(port_write_log *log, u32 entry);
